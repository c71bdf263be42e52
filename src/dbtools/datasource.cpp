/*
 * Registers the ODBC system data source named by dataSourceName(), giving it the SQLite 3 driver
 * and data/dorvxt.dll under programFolder, with NoCreat set to 1. Returns true on success; an
 * OdbcError from the installer becomes false with its message.
 */
#include "dbtools/datasource.h"

#include "platform/odbc/installer.h"

#include <QDir>

namespace dbtools {

bool registerDataSource(const QString &programFolder, QString *error)
{
    try {
        const QString driver = platform::odbc::sqlite3Driver();
        // The path is cleaned after being made absolute, so "dir/../x" and "dir/x" give the same
        // Database entry.
        const QString database = QDir(programFolder).absoluteFilePath(QStringLiteral("data/dorvxt.dll"));
        platform::odbc::writeSystemDataSource(dataSourceName(), driver,
                                              {{QStringLiteral("Driver"), driver},
                                               {QStringLiteral("Database"), QDir::cleanPath(database)},
                                               {QStringLiteral("NoCreat"), QStringLiteral("1")}});
        return true;
    } catch (const platform::odbc::OdbcError &e) {
        // Only OdbcError is caught. A null error pointer just drops the message.
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace dbtools
