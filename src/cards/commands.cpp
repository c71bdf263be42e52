/*
 * Wires the card windows into the main window. It registers the card register as query window "N3"
 * and lets each card window install its register commands. It also provides the register's print
 * handler, the unlock function used by the automatic unlock, and the card-sale command "N33".
 */
#include "cards/commands.h"

#include "cards/form_ckck.h"
#include "cards/form_ckck_cc.h"
#include "cards/form_ckjy.h"
#include "cards/form_dorv_plsk.h"
#include "cards/form_khmm.h"
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "core/timingreminder.h"
#include "cards/ledger.h"
#include "core/form_data.h"
#include "ui_form_dorv_rl.h"

namespace cards {

void installCommands(core::Services &services)
{
    core::Tform_main &mainWindow = *services.mainWindow();
    mainWindow.registerQueryWindow<Tform_dorv_rl>(QStringLiteral("N3"), QStringLiteral("磁卡综合管理"));
    Tform_ckck::installRegisterCommands(services);
    Tform_ckjy::installRegisterCommand(services);
    Tform_ckck_cc::installRegisterCommand(services);
    Tform_dorv_plsk::installRegisterCommand(services);

    // The register prints the cards it lists, with the ranges of its four
    // date filters: sale, expiry, last consumption, last deposit.
    Tform_dorv_rl::setHandler(services, Tform_dorv_rl::Command::Print, [](Tform_dorv_rl &w) {
        Ui::Tform_dorv_rl *f = w.form();
        w.services().openReportManager(QStringLiteral("会员资料报表打印"), [f] {
            core::writeReportDateRanges({
                {f->CheckBox6->isChecked(), f->DateTimePicker1->date(), f->DateTimePicker2->date()},
                {f->CheckBox7->isChecked(), f->DateTimePicker3->date(), f->DateTimePicker4->date()},
                {f->CheckBox8->isChecked(), f->DateTimePicker5->date(), f->DateTimePicker6->date()},
                {f->CheckBox9->isChecked(), f->DateTimePicker7->date(), f->DateTimePicker8->date()},
            });
        });
    });
    registerCardSaleWindow(services);

    // The main window's automatic unlock goes through the ledger.
    services.provide<core::UnlockCardsFunction>(core::kUnlockCards, [](const QStringList &khs) {
        return unlockCards(core::dataModule().conn, khs);
    });

    // The command lambda captures raw pointers, so the main window and the services must outlive
    // the registered command.
    core::Tform_main *m = &mainWindow;
    core::Services *s = &services;
    mainWindow.registerCommand(QStringLiteral("N33"), [m, s] {
        // openCardSale may return null; the use is recorded either way, and only an opened window
        // is activated.
        Tform_dorv_sk *window = openCardSale(*s);
        m->recordUse(QStringLiteral("N33"));
        if (window)
            window->activateWindow();
    });
    installGateCommands(services);
}

} // namespace cards
