/*
 * Offers the choice shown when a stored-value consumption's balance falls short: deposit,
 * overdraft or cancel. On each show, the overdraft button is enabled only when the card in the
 * consumption window's card box has pz3 set to the allowing value. Deposit closes this prompt and
 * opens the deposit window with hand-over callbacks into the consumption window. Overdraft closes
 * it and runs the window's Action_xfbcExecute. Every close re-enables the consumption window.
 */
#include "consumption/counter/form_xtds.h"
#include "ui_form_xtds.h"

#include "cards/form_ckck.h"
#include "consumption/counter/form_ckywcl.h"
#include "ui_form_ckywcl.h"
#include "core/form_data.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace consumption {

Tform_xtds::Tform_xtds(TForm_ckywcl *consumptionWindow, QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , ui(std::make_unique<Ui::Tform_xtds>())
    , m_window(consumptionWindow)
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn3Click(); }); });
}

Tform_xtds::~Tform_xtds() = default;

void Tform_xtds::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tform_xtds::FormShow()
{
    ui->BitBtn1->setFocus();
    // The button is disabled first, so an empty result or a thrown query leaves overdraft
    // unavailable.
    ui->BitBtn2->setEnabled(false);
    try {
        // The overdraft only where the card allows it.
        platform::db::Query q(core::dataModule().conn);
        q.setSql(QStringLiteral("select pz3 from card where kh = :kh"));
        // Without a consumption window an empty card number is bound, no card matches, and
        // overdraft stays off.
        q.bind(QStringLiteral(":kh"), m_window ? m_window->form()->Edit1->text() : QString());
        q.open();
        ui->BitBtn2->setEnabled(!q.isEmpty() && q.asString(QStringLiteral("pz3")) == QStringLiteral("是"));
    } catch (...) {
    }
}

void Tform_xtds::BitBtn1Click()
{
    core::TForm_data *data = core::Form_data();
    // A deposit needs the data module's ADOty1 open and holding rows. Otherwise only the message
    // is shown.
    if (!data || !data->ADOty1.isOpen() || data->ADOty1.isEmpty()) {
        platform::dialogs().information(QStringLiteral("暂时没有磁卡记录可以存款！"));
        return;
    }
    // The callbacks capture this local QPointer and check it each time they run. They may run
    // after this prompt has closed, and they skip their call if the consumption window has been
    // deleted.
    QPointer<TForm_ckywcl> window = m_window;
    if (!window)
        return;
    Ui::TForm_ckywcl *w = window->form();
    // The hand-over carries the window, its boxes Edit3 to Edit7, and a callback that reruns the
    // window's BitBtn2Click.
    cards::ConsumptionHandOver handOver{QPointer<QWidget>(window.data()), w->Edit3, w->Edit4, w->Edit5, w->Edit6, w->Edit7,
                                        [window] {
                                            if (window)
                                                window->BitBtn2Click();
                                        }};
    // The consumption window's own amount rule recomputes its boxes.
    handOver.showBalance = [window](platform::Money newBalance) {
        if (window)
            window->showDepositedBalance(newBalance);
    };
    // The prompt goes first (its close enables the consumption window); the
    // deposit window then holds the consumption window disabled until it
    // closes.
    close();
    cards::Tform_ckck::openForConsumption(window->services(), handOver);
}

void Tform_xtds::BitBtn2Click()
{
    // Checked again here: the button is only the first gate.
    if (!ui->BitBtn2->isEnabled())
        return;
    // The pointer is copied before close(), whose closeEvent re-enables the window. After that,
    // only the local copy is used to run the overdraft step.
    QPointer<TForm_ckywcl> window = m_window;
    close();
    if (window)
        window->Action_xfbcExecute();
}

void Tform_xtds::BitBtn3Click()
{
    close();
}

void Tform_xtds::closeEvent(QCloseEvent *event)
{
    // Deposit, overdraft and cancel all go through close(), so every choice lands here.
    if (m_window)
        m_window->setEnabled(true);
    QWidget::closeEvent(event);
}

} // namespace consumption
