#pragma once
#include <QString>

class QWidget;

namespace platform::ui {

// The block copy that the operator watches: copies `from` to `to` byte for
// byte (platform::files::copyFile: large blocks, a temporary file beside `to`
// renamed over it when complete) and moves the window's progress bar, the
// QProgressBar child named "ProgressBar1", with the bytes copied (in
// thousandths for a file above 2 GiB). The bar is made visible, starts empty
// and is left visible at its last position; hiding it is the caller's step.
// A failure throws platform::FileError with the system's error text; `to` is
// then as it was.
void copy(QWidget *window, const QString &from, const QString &to);

} // namespace platform::ui
