/*
 * Routes each modal window of the report layer through one process-wide hook when one is set, else
 * through the dialog's own exec loop.
 */
#include "report/report_modal.h"

#include <QDialog>

namespace platform::report {

namespace {
ModalHook &modalHook()
{
    static ModalHook hook;
    return hook;
}
} // namespace

void setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

int execModal(QDialog &dialog)
{
    if (modalHook())
        return modalHook()(dialog);
    return dialog.exec();
}

} // namespace platform::report
