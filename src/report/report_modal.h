#pragma once
// How the report layer shows its modal windows (preview, designer and their
// questions): through a hook that tests set to look at a window and answer it
// instead of running its loop.

#include <functional>

class QDialog;

namespace platform::report {

// The default (no hook) runs dialog.exec().
using ModalHook = std::function<int(QDialog &)>;
void setModalHook(ModalHook hook);
int execModal(QDialog &dialog);

} // namespace platform::report
