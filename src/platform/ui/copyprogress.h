#pragma once
#include <QString>

class QWidget;

namespace platform::ui {

// The block copy that the operator watches: copies `from` to `to` with
// platform::files::copyFile (a temporary file beside `to`, then a rename, so
// `to` is either the old file or the whole copy, keeping the mode of the file
// it replaces) and moves the window's progress bar "ProgressBar1" by bytes.
// The bar is made visible, starts empty and stays visible at its final
// position; hiding it is the caller's step. Errors throw platform::FileError
// with the system's error text; `to` is then unchanged.
void copy(QWidget *window, const QString &from, const QString &to);

} // namespace platform::ui
