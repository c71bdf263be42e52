/*
 * The card password change dialog: the card number in Edit1, the old password in Edit2, and the
 * new one and its confirmation in Edit3 and Edit4. Enter in the card box only checks that the card
 * exists and moves on. Enter in the confirmation box and 确定&A both run BitBtn1Click, which checks,
 * in order, the number, the card row, the old password of a protected card and the agreement of
 * the new ones, and then lets writeCardPassword store it. Every refusal shows a notice and keeps
 * the dialog open; only success closes it.
 */
#include "cards/form_xgczmm.h"
#include "ui_form_xgczmm.h"

#include "cards/ledger.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace cards {

namespace {

platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

// The same text that readCard's CardRefused carries for a missing card.
QString missingNotice(const QString &kh)
{
    return QStringLiteral("卡号为：【%1】的卡记录不存在！").arg(kh);
}

} // namespace

// The caption is fixed, unlike the gate, which takes its mode.
TForm_xgczmm *TForm_xgczmm::open(core::Services &services)
{
    auto *window = new TForm_xgczmm(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::kit::showCentred(window);
    core::CaptionMode::set(window, QStringLiteral("修改磁卡密码"));
    core::OwnerWindowLock::attach(window);
    window->activateWindow();
    window->ui->Edit1->setFocus();
    return window;
}

TForm_xgczmm::TForm_xgczmm(core::Services &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_xgczmm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_xgczmm"));
    setWindowFlags(platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                               platform::look::BorderIcon::SystemMenu));
    // Enter: 原密码 to 新密码, 新密码 to 确认密码, 确认密码 presses 确定&A.
    core::kit::prepareOperationWindow(this, {{ui->Edit1},
                                             {ui->Edit2, ui->Edit3, ui->Edit4},
                                             {ui->Edit2, ui->Edit3, ui->Edit4}});
    ui->Edit1->installEventFilter(this);
    ui->Edit4->installEventFilter(this);
    core::kit::connectButtons<TForm_xgczmm>(this, {
        {ui->BitBtn1, &TForm_xgczmm::BitBtn1Click},
        {ui->BitBtn2, &TForm_xgczmm::BitBtn2Click},
    });
}

TForm_xgczmm::~TForm_xgczmm() = default;

bool TForm_xgczmm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit1 || watched == ui->Edit4)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->Edit1)
                platform::guarded([this] { Edit1KeyPress(); });
            else
                platform::guarded([this] { BitBtn1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// readCard throws CardRefused for a missing card. An empty number and a missing card both clear
// the box silently, ready for another try. Other exceptions reach platform::guarded in
// eventFilter.
void TForm_xgczmm::Edit1KeyPress()
{
    const QString kh = ui->Edit1->text();
    try {
        if (!kh.isEmpty()) {
            readCard(connection(), kh);
            ui->Edit2->setFocus();
            return;
        }
    } catch (const CardRefused &) {
    }
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

// Reads the card first, so a number deleted since Enter in the card box is still refused before
// any password is compared.
void TForm_xgczmm::BitBtn1Click()
{
    const QString kh = ui->Edit1->text();
    if (kh.isEmpty()) {
        platform::dialogs().appMessage(QStringLiteral("卡号不可以为空，请录入卡号！"));
        return;
    }
    QVariantMap card;
    try {
        card = readCard(connection(), kh);
    } catch (const CardRefused &) {
        platform::dialogs().appMessage(missingNotice(kh));
        return;
    }
    // For an unprotected card the old-password box is ignored, whatever it holds.
    if (isPasswordProtected(card) && !cardPasswordMatches(connection(), kh, ui->Edit2->text())) {
        platform::dialogs().appMessage(QStringLiteral("对不起，卡号【%1】原密码不正确，请重新录入！").arg(kh));
        ui->Edit2->clear();
        ui->Edit2->setFocus();
        return;
    }
    // Compared for every card: a typing error would otherwise set a password
    // that nobody knows.
    if (ui->Edit3->text() != ui->Edit4->text()) {
        platform::dialogs().appMessage(QStringLiteral("对不起，新密码和确认密码不一样,请重新录入！"));
        ui->Edit3->clear();
        ui->Edit4->clear();
        ui->Edit3->setFocus();
        return;
    }
    // CardRefused here means the row was gone when the update ran, so the same missing-card notice
    // is shown.
    try {
        writeCardPassword(connection(), kh, ui->Edit3->text());
    } catch (const CardRefused &) {
        platform::dialogs().appMessage(missingNotice(kh));
        return;
    }
    platform::dialogs().appMessage(QStringLiteral("卡号【%1】的密码修改成功！").arg(kh));
    close();
}

void TForm_xgczmm::BitBtn2Click()
{
    close();
}

void TForm_xgczmm::reject()
{
    // Esc closes the window as "退出&X" does.
    close();
}

void TForm_xgczmm::closeEvent(QCloseEvent *event)
{
    event->accept();
}

} // namespace cards
