/*
 * Runs the card-password step of a card consumption. On show it clears the password box and may
 * play a voice prompt. Enter in the box or OK compares the typed password with the password stored
 * for the consumption window's card. A match, or a card that needs no password, hands control to
 * the window's PostCardConsumption, with a flag saying whether the password was checked. A wrong
 * password plays another prompt, shows a message and clears the box for another try. Closing stops
 * the player and re-enables the consumption window. The window is held by a QPointer, so once it
 * is deleted, OK does nothing and closing skips it.
 */
#include "consumption/counter/form_mmxz.h"

#include "cards/form_khmm.h"
#include "ui_form_mmxz.h"

#include "consumption/counter/form_ckywcl.h"
#include "ui_form_ckywcl.h"
#include "core/form_data.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/media/media.h"
#include "platform/values/password.h"
#include "platform/files/paths.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace consumption {

// Qt::Dialog makes this QWidget its own top-level dialog window while the parent still owns it.
// The player is parented to this dialog, so it is freed with it.
TForm_mmxz::TForm_mmxz(TForm_ckywcl *consumptionWindow, QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , ui(std::make_unique<Ui::TForm_mmxz>())
    , m_window(consumptionWindow)
    , m_player(new platform::SoundPlayer(this))
{
    ui->setupUi(this);
    ui->Edit1->installEventFilter(this);
    // Clicks run through platform::guarded, as the Enter path in eventFilter does, so both routes
    // reach BitBtn1Click the same way.
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
}

TForm_mmxz::~TForm_mmxz() = default;

void TForm_mmxz::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only show events the application sends, not spontaneous ones from the window system such as
    // restoring a minimised window, reset the box. Without this check, a restore would wipe a
    // half-typed password.
    if (!event->spontaneous())
        FormShow();
}

void TForm_mmxz::FormShow()
{
    ui->Edit1->clear();
    ui->Edit1->setFocus();
    // Any failure to play the prompt is swallowed, so a missing sound never blocks password entry.
    try {
        if (cards::voicePromptsOn())
            m_player->play(cards::voicePromptFile("enterpwd.wav"));
    } catch (...) {
    }
}

bool TForm_mmxz::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Edit1KeyPress
            platform::guarded([this] { BitBtn1Click(); });
            // Returning true consumes the Enter key, so the line edit does not also handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm_mmxz::wrongPassword()
{
    try {
        if (cards::voicePromptsOn())
            m_player->play(cards::voicePromptFile("sorry.wav"));
    } catch (...) {
    }
    platform::dialogs().appMessage(QStringLiteral("密码错误，请重新录入！"));
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

void TForm_mmxz::BitBtn1Click()
{
    if (!m_window)
        return;
    // When PasswordRequired is false, OK confirms at once without reading the card.
    if (PasswordRequired) {
        // The card row is read again by its number before the comparison.
        bool match = false;
        try {
            platform::db::Query q(core::dataModule().conn);
            q.setSql(QStringLiteral("select mm from card where kh = :kh"));
            q.bind(QStringLiteral(":kh"), m_window->form()->Edit1->text());
            q.open();
            // An empty result (no card with that number) counts as a mismatch, and so does a query
            // that throws (see the catch).
            match = !q.isEmpty() && platform::password::verify(q.asString(QStringLiteral("mm")), ui->Edit1->text());
        } catch (...) {
            match = false;
        }
        if (!match) {
            wrongPassword();
            return;
        }
        // True tells the consumption window that the password was verified. This dialog is passed
        // along and is not closed here.
        m_window->PostCardConsumption(this, true);
    } else {
        m_window->PostCardConsumption(this, false);
    }
}

void TForm_mmxz::BitBtn2Click()
{
    close();
}

void TForm_mmxz::closeEvent(QCloseEvent *event)
{
    // FormClose: the player stops and the consumption window is usable again;
    // nothing is written.
    m_player->stop();
    // The consumption window is kept disabled while this dialog is open. Every close re-enables
    // it, whether it comes from cancel, the window frame or elsewhere.
    if (m_window)
        m_window->setEnabled(true);
    QWidget::closeEvent(event);
}

} // namespace consumption
