#include "consumption/rooms/roomwindows.h"

#include "consumption/counter/form_ckywcl.h"
#include "consumption/rooms/form_hplb.h"
#include "consumption/rooms/form_ssjs.h"
#include "consumption/rooms/form_ssjs_js.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "ui_form_ckywcl.h"

namespace consumption {

namespace {
template <class W> W *keep(core::Services &services)
{
    if (W *kept = services.keptWindow<W>())
        return kept;
    auto *window = new W(services);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    services.keepWindow(window);
    // Gone with the services, while the main window still takes back a lock
    // the window may hold on it.
    QObject::connect(&services, &QObject::destroyed, window, [window] { delete window; });
    return window;
}
} // namespace

void installRoomWindows(core::Services &services)
{
    Tform_hplb *rooms = keep<Tform_hplb>(services);
    keep<TForm_ssjs>(services);
    keep<TForm_ssjs_js>(services);
    if (core::Tform_main *m = services.mainWindow())
        m->registerCommand(QStringLiteral("N48"), [rooms] { rooms->openSettings(); });
    // The consumption window offers its room picks and timing buttons now.
    emit services.changed();
}

// ---------------------------------------------------------------- the consumption window's side

void TForm_ckywcl::offerRoomsAndTiming()
{
    const bool rooms = m_services.keptWindow<Tform_hplb>() != nullptr;
    ui->SpeedButton1->setEnabled(rooms);
    ui->SpeedButton6->setEnabled(rooms);
    // A real-time timing taken over from the end dialog keeps both off.
    const bool takenOver = ui->CheckBox6->isChecked() && !ui->CheckBox6->isEnabled();
    ui->BitBtn5->setEnabled(!takenOver && ui->CheckBox6->isChecked() && m_services.keptWindow<TForm_ssjs>());
    ui->BitBtn6->setEnabled(!takenOver && m_services.keptWindow<TForm_ssjs_js>());
}

void TForm_ckywcl::SpeedButton1Click()
{
    if (Tform_hplb *rooms = m_services.keptWindow<Tform_hplb>())
        rooms->openPick(*this, Tform_hplb::kPrepaidPick);
}

void TForm_ckywcl::SpeedButton6Click()
{
    if (Tform_hplb *rooms = m_services.keptWindow<Tform_hplb>())
        rooms->openPick(*this, Tform_hplb::kRealTimePick);
}

void TForm_ckywcl::BitBtn5Click()
{
    if (TForm_ssjs *start = m_services.keptWindow<TForm_ssjs>())
        start->openFrom(*this);
}

void TForm_ckywcl::BitBtn6Click()
{
    if (TForm_ssjs_js *end = m_services.keptWindow<TForm_ssjs_js>())
        end->openFrom(*this);
}

} // namespace consumption
