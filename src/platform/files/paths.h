#pragma once
#include <QString>

namespace platform {

// Where a program finds its files. The program folder is the folder of the
// running executable unless a test has set another one; the configuration
// folder stands in for the "Windows folder" that bare ini file names refer to.
class Paths {
public:
    // Program folder, always with a trailing '/'.
    static QString programFolder();
    static void setProgramFolder(const QString &folder);

    // Configuration folder: $XDG_CONFIG_HOME, else ~/.config; trailing '/'.
    static QString configFolder();

    // A path below the program folder, for example inProgram("data/dorvxt.dll").
    static QString inProgram(const QString &relative);

    // The main database, its compressed form and its lock file.
    static QString mainDatabase();        // data/dorvxt.dll
    static QString compressedDatabase();  // data/dorvxt.dlll
    static QString databaseLock();        // data/dorvxt.lock
    static QString reportDatabase();      // data/report.mdb
    static QString reportBufferDatabase();// data/report_one.mdb
};

} // namespace platform
