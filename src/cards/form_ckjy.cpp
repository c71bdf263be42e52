/*
 * Runs the disable window, which sets a card's state to a reason and so takes the card out of use.
 * An opener creates it either on the register's current card, locking the main window, or on a
 * card number from the gate. It fills 卡号, holder and balance, then clears the reason box and
 * focuses it. Save, from the button or from Enter in the reason box, refuses a blank reason or
 * "正常". It then posts through writeDisable with the operator's name, refreshes the register,
 * confirms and closes. A refusal from the writer shows its notice and keeps the window open.
 */
#include "cards/form_ckjy.h"
#include "ui_form_ckjy.h"

#include "cards/form_dorv_rl.h"
#include "cards/ledger.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace cards {

const QString Tform_ckjy::RegisterMode = QStringLiteral("磁卡禁用");
const QString Tform_ckjy::GateMode = QStringLiteral("磁卡禁用管理");

namespace {

// The column limit in the constructor, the card read and the disable write all use this shared
// connection.
platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

} // namespace

Tform_ckjy *Tform_ckjy::openFromRegister(Tform_dorv_rl &cardRegister)
{
    auto *window = new Tform_ckjy(cardRegister.services());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Only this opener sets m_register, so only here does a save refresh a card list.
    window->m_register = &cardRegister;
    core::CaptionMode::set(window, RegisterMode);
    window->ActdisplayExecute();
    core::kit::showCentred(window);
    window->prepareReason();
    // Only the register path attaches the owner lock.
    core::OwnerWindowLock::attach(window);
    return window;
}

Tform_ckjy *Tform_ckjy::openFromGate(core::Services &services, const QString &cardNumber)
{
    auto *window = new Tform_ckjy(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::CaptionMode::set(window, GateMode);
    // Actdisplay1Execute reads the card by the number in 卡号, so the number is written first.
    window->ui->Edit1->setText(cardNumber);
    window->Actdisplay1Execute();
    core::kit::showCentred(window);
    window->prepareReason();
    return window;
}

void Tform_ckjy::installRegisterCommand(core::Services &services)
{
    Tform_dorv_rl::setHandler(services, Tform_dorv_rl::Command::Disable,
                              [](Tform_dorv_rl &r) { openFromRegister(r); });
}

Tform_ckjy::Tform_ckjy(core::Services &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_ckjy>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_ckjy"));
    setWindowFlags(platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                               platform::look::BorderIcon::SystemMenu));
    core::kit::prepareOperationWindow(this, {});
    // The reason is stored as the card's state.
    core::kit::limitToColumns(connection(), QStringLiteral("card"), {{ui->ComboBox1, QStringLiteral("zt")}});
    // NoInsert stops Enter from adding a typed reason to the list; a typed reason is still read
    // through currentText.
    ui->ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ui->ComboBox1->installEventFilter(this); // its keys arrive at the combo box
    core::kit::connectButtons<Tform_ckjy>(this, {
        {ui->BitBtn1, &Tform_ckjy::BitBtn1Click},
        {ui->BitBtn2, &Tform_ckjy::BitBtn2Click},
    });
}

Tform_ckjy::~Tform_ckjy() = default;

QString Tform_ckjy::mode() const
{
    return core::CaptionMode::of(this);
}

void Tform_ckjy::prepareReason()
{
    // No reason is preselected, so the operator must choose or type one before Save accepts it.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());
    ui->ComboBox1->setFocus();
}

void Tform_ckjy::ActdisplayExecute()
{
    // With no register, or an empty grid, the boxes stay empty.
    if (!m_register || m_register->grid()->isEmpty())
        return;
    ui->Edit1->setText(m_register->currentCardNumber());
    ui->Edit2->setText(platform::db::textOf(m_register->currentValue(QStringLiteral("ckr"))));
    ui->Edit3->setText(platform::db::moneyOf(m_register->currentValue(QStringLiteral("je"))).toText2());
}

void Tform_ckjy::Actdisplay1Execute()
{
    QVariantMap card;
    try {
        // An unknown number ends the fill without a notice, and the boxes keep what they had.
        card = readCard(connection(), ui->Edit1->text());
    } catch (const CardRefused &) {
        return;
    }
    ui->Edit1->setText(platform::db::textOf(card.value(QStringLiteral("kh"))));
    ui->Edit2->setText(platform::db::textOf(card.value(QStringLiteral("ckr"))));
    ui->Edit3->setText(platform::db::moneyOf(card.value(QStringLiteral("je"))).toText2());
}

bool Tform_ckjy::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter saves directly, and returning true keeps the dialog's default button from acting
        // on it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            platform::guarded([this] { BitBtn1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tform_ckjy::BitBtn1Click()
{
    // The reason is stored as typed; a blank one is no reason, and "正常"
    // would leave the card usable while the log reports it disabled.
    const QString reason = ui->ComboBox1->currentText();
    if (reason.trimmed().isEmpty()) {
        platform::dialogs().appMessage(QStringLiteral("请选择禁用的原因！"));
        ui->ComboBox1->setFocus();
        return;
    }
    // The check uses the trimmed text, so " 正常 " is refused too.
    if (reason.trimmed() == QStringLiteral("正常")) {
        platform::dialogs().appMessage(QStringLiteral("禁用原因不可以为【正常】，请重新选择！"));
        ui->ComboBox1->setFocus();
        return;
    }
    const QString kh = ui->Edit1->text();
    try {
        // A CardRefused from the writer shows its notice and leaves the window open for another
        // try.
        writeDisable(connection(), kh, reason, core::currentOperatorName());
    } catch (const CardRefused &refused) {
        platform::dialogs().appMessage(refused.notice());
        return;
    }
    // A window opened from the gate has no register to refresh.
    if (m_register)
        m_register->refreshList();
    platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】磁卡已被禁用！").arg(kh));
    // Closing frees the window because of WA_DeleteOnClose.
    close();
}

void Tform_ckjy::BitBtn2Click()
{
    close();
}

void Tform_ckjy::reject()
{
    // Esc closes the window as "退出&X" does.
    close();
}

void Tform_ckjy::closeEvent(QCloseEvent *event)
{
    // Closing is never refused, whatever the reason box holds.
    event->accept();
}

} // namespace cards
