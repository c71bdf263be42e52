/*
 * Builds the Uptrin window and its one step: the downloaded bak/Updrell is checked again against
 * the publisher's signature before it is copied over the program folder's Updrell. The window
 * closes however the step ends.
 */
#include "upgrade/form_uptrin.h"

#include "ui_form_uptrin.h"

#include "platform/files/paths.h"
#include "platform/ui/copyprogress.h"
#include "upgrade/form_updrell.h"
#include "upgrade/signature.h"
#include "platform/ui/bordericons.h"

#include <stdexcept>

namespace upgrade {

Tform_uptrin::Tform_uptrin(QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window | Qt::WindowStaysOnTopHint, {}))
    , ui(std::make_unique<Ui::Tform_uptrin>())
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("升级补丁"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

Tform_uptrin::~Tform_uptrin() = default;

void Tform_uptrin::BitBtn1Click()
{
    const QString name = Tform_updrell::ownProgramName();
    const QString from = platform::Paths::inProgram(QStringLiteral("bak/") + name);
    try {
        // A failed check throws, so the copy is skipped, and the same catch that takes copy errors
        // handles it.
        if (!signature::verifyBeside(Tform_updrell::publicKeyFile(), name, from))
            throw std::runtime_error("signature");
        platform::ui::copy(this, from, platform::Paths::inProgram(name));
    } catch (...) {
        // An error just closes the window.
    }
    close();
}

} // namespace upgrade
