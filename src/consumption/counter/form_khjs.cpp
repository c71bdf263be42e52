/*
 * A dialog that unlocks a card. The operator swipes or types the card number, and Enter moves
 * focus to the confirm button. Confirming unlocks the card through the card ledger on the data
 * module's connection and reports the outcome in a message. The dialog stays open for another card
 * until it is cancelled.
 */
#include "consumption/counter/form_khjs.h"
#include "ui_form_khjs.h"

#include "cards/ledger.h"
#include "core/form_data.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace consumption {

TForm_khjs::TForm_khjs(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm_khjs>())
{
    ui->setupUi(this);
    platform::look::acceptNumberKeys(ui->Edit1);
    ui->Edit1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
}

TForm_khjs::~TForm_khjs() = default;

void TForm_khjs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, such as the system restoring the window, skip FormShow, so focus
    // returns to the card box only when the program shows the dialog.
    if (!event->spontaneous())
        FormShow();
}

void TForm_khjs::FormShow()
{
    ui->Edit1->setFocus();
}

bool TForm_khjs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter only moves focus to the confirm button. Returning true consumes the key, so it
        // never reaches the box or the dialog's own Enter handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui->BitBtn1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_khjs::BitBtn1Click()
{
    const QString card = ui->Edit1->text();
    if (card.isEmpty()) {
        platform::dialogs().appMessage(QStringLiteral("卡号不可以为空，请刷卡或录入！"));
        ui->Edit1->setFocus();
        return;
    }
    // Any false result from unlockCard is reported as a card that does not exist.
    if (cards::unlockCard(core::dataModule().conn, card))
        platform::dialogs().appMessage(QStringLiteral("卡号为：【") + card + QStringLiteral("】的卡解锁成功！"));
    else
        platform::dialogs().appMessage(QStringLiteral("卡号为：【") + card + QStringLiteral("】的卡不存在，无法解锁！"));
}

void TForm_khjs::BitBtn2Click()
{
    reject();
}

} // namespace consumption
