#pragma once
#include <QString>

class QWidget;

namespace backup {

// Backs the database file up into `target`, which must not exist: the file is
// copied byte for byte with the window's progress bar while a read
// transaction keeps every commit out, into a temporary file beside the
// target; the copy must pass the database check before it is renamed to
// `target` (never over an existing file). Throws platform::FileError; then
// no file of the backup is left and the database was only read.
void backupDatabase(QWidget *window, const QString &database, const QString &target);

// Stages a restore from `backupFile`: it is copied beside the main database
// of `programFolder` with the window's progress bar, checked (the database
// check and the tables of the main database) and left under the staged name
// for the main program to put in place when it closes or next starts.
// Returns an empty text when staged, otherwise why the file is no backup of
// the main database (nothing is staged then). A failed copy throws
// platform::FileError; nothing is staged and the database is not touched.
QString stageRestore(QWidget *window, const QString &backupFile, const QString &programFolder);

} // namespace backup
