/*
 * The modal record dialog for one locker operation keeps its mode in the window title, which
 * prepare sets along with the boxes that mode uses. Clicking 保存&S runs BitBtn1Click under
 * platform::guarded and then accepts the dialog. BitBtn1Click clears m_saved and calls save, which
 * checks the boxes and calls the matching lockers operation. A LockerRefused is shown in a plain
 * box or an information box. The opener reads saved() afterwards to decide whether to refresh its
 * list.
 */
#include "consumption/lockers/form_cwggl.h"
#include "ui_form_cwggl.h"

#include "core/form_data.h"
#include "core/windowkit.h"
#include "platform/system/clock.h"
#include "platform/ui/look.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/values/money.h"
#include "platform/ui/bordericons.h"

namespace consumption {

using platform::dialogs;
using platform::Money;

// These texts are also the captions; mode() reads the title back, so prepare must run before 保存&S.
const QString TForm_cwggl::AddMode = QStringLiteral("添加储物柜");
const QString TForm_cwggl::ModifyMode = QStringLiteral("修改储物柜");
const QString TForm_cwggl::RentMode = QStringLiteral("出租储物柜");
const QString TForm_cwggl::ReleaseMode = QStringLiteral("解租储物柜");

TForm_cwggl::TForm_cwggl(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm_cwggl>())
{
    ui->setupUi(this);
    setWindowFlags(platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu));
    // Edit3 (rent) and Edit5 (card) are number boxes, and Enter moves along the chain from code to
    // 保存&S.
    platform::look::EnterChain *chain = core::kit::prepareOperationWindow(this, {
        .numberBoxes = {ui->Edit3, ui->Edit5},
        .passwordBoxes = {},
        .enterChain = {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->BitBtn1},
    });
    // A rental's card box (the only box open then) moves on to 保存&S.
    chain->link(ui->Edit5, ui->BitBtn1);
    // 保存&S closes the dialog after its handler, whatever the handler did.
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        platform::guarded([this] { BitBtn1Click(); });
        // Accepting even after a refusal or a cancelled question leaves m_saved false, so the
        // opener skips the refresh.
        accept();
    });
    core::kit::connectButtons<TForm_cwggl>(this, {{ui->BitBtn2, &TForm_cwggl::BitBtn2Click}});
}

TForm_cwggl::~TForm_cwggl() = default;

void TForm_cwggl::prepare(const QString &mode, const lockers::Locker &current)
{
    // Every box is cleared and disabled first, so a mode enables only its own boxes and no text
    // from an earlier use survives.
    QLineEdit *boxes[] = {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5};
    for (QLineEdit *box : boxes) {
        box->clear();
        box->setEnabled(false);
    }
    const bool rental = mode == RentMode || mode == ReleaseMode;
    ui->Label5->setVisible(rental);
    ui->Edit5->setVisible(rental);

    core::kit::limitToColumns(core::dataModule().conn, QStringLiteral("cwg"),
                              {{ui->Edit1, QStringLiteral("bm")},
                               {ui->Edit2, QStringLiteral("mc")},
                               {ui->Edit4, QStringLiteral("bz")},
                               {ui->Edit5, QStringLiteral("kh")}});
    // Add works on no existing row; the other modes pass this id to the lockers operations, which
    // read the row again.
    m_id = mode == AddMode ? 0 : current.id;
    if (mode != AddMode) {
        ui->Edit1->setText(current.bm);
        ui->Edit2->setText(current.mc);
        ui->Edit3->setText(current.zjje.toPlainText());
        ui->Edit4->setText(current.bz);
        if (rental)
            ui->Edit5->setText(current.kh);
    }
    // The code is editable only when adding; modify never writes bm. In the release mode every box
    // stays disabled and the dialog only confirms.
    if (mode == AddMode || mode == ModifyMode) {
        ui->Edit1->setEnabled(mode == AddMode);
        for (QLineEdit *box : {ui->Edit2, ui->Edit3, ui->Edit4})
            box->setEnabled(true);
        (mode == AddMode ? ui->Edit1 : ui->Edit2)->setFocus();
    } else if (mode == RentMode) {
        ui->Edit5->setEnabled(true);
        ui->Edit5->setFocus();
    }
    setWindowTitle(mode);
}

bool TForm_cwggl::checkCodeAndName()
{
    // Code and name are checked in every mode; in rent and release they come filled from the
    // current locker.
    if (ui->Edit1->text().isEmpty()) {
        dialogs().appMessage(QStringLiteral("储物柜编码不可以为空！"));
        ui->Edit1->setFocus();
        return false;
    }
    if (ui->Edit2->text().isEmpty()) {
        dialogs().appMessage(QStringLiteral("储物柜名称不可以为空！"));
        ui->Edit2->setFocus();
        return false;
    }
    return true;
}

void TForm_cwggl::BitBtn1Click()
{
    // Reset first so that a success from an earlier click is not reported after a refusal.
    m_saved = false;
    try {
        save();
    } catch (const lockers::LockerRefused &refused) {
        // Only a refusal flagged plain, such as a duplicate code, uses the plain message box.
        if (refused.plain())
            dialogs().appMessage(refused.notice());
        else
            dialogs().information(refused.notice());
    }
}

void TForm_cwggl::save()
{
    const QString mode = this->mode();
    if (!checkCodeAndName())
        return;
    auto &conn = core::dataModule().conn;
    const QString code = ui->Edit1->text();
    if (mode == AddMode || mode == ModifyMode) {
        // An empty rent box gives a default Money rather than a parse of empty text.
        const QString amountText = ui->Edit3->text().trimmed();
        const Money amount = amountText.isEmpty() ? Money() : Money::fromText(amountText);
        if (mode == AddMode) {
            // m_saved is set only after the operation returns; a refusal throws past it.
            lockers::addLocker(conn, code, ui->Edit2->text(), amount, ui->Edit4->text());
            m_saved = true;
            dialogs().appMessage(QStringLiteral("编号为：") + code + QStringLiteral("储物柜添加成功！"));
        } else {
            lockers::modifyLocker(conn, m_id, ui->Edit2->text(), amount, ui->Edit4->text());
            m_saved = true;
            dialogs().appMessage(QStringLiteral("编号为：") + code + QStringLiteral("储物柜修改成功！"));
        }
    } else if (mode == RentMode) {
        const QString card = ui->Edit5->text();
        if (card.isEmpty()) {
            dialogs().appMessage(QStringLiteral("出租储物柜的卡号不可以为空！"));
            ui->Edit5->setFocus();
            return;
        }
        // The rental is stamped with today's date.
        lockers::rentLocker(conn, m_id, card, platform::Clock::today());
        m_saved = true;
        dialogs().appMessage(QStringLiteral("编号为：") + code + QStringLiteral("储物柜已成功出租给卡号为：") + card
                             + QStringLiteral("的客户！"));
    } else if (mode == ReleaseMode) {
        // Declining returns with nothing written; the dialog still closes afterwards.
        if (!dialogs().question(QStringLiteral("你确定要将当前储物柜解租吗？")))
            return;
        lockers::releaseLocker(conn, m_id);
        m_saved = true;
        dialogs().appMessage(QStringLiteral("编号为：") + code + QStringLiteral("储物柜已解租成功！"));
    }
}

void TForm_cwggl::BitBtn2Click()
{
    reject();
}

} // namespace consumption
