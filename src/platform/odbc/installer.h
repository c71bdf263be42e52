#pragma once
#include <QList>
#include <QPair>
#include <QString>

#include <stdexcept>

namespace platform::odbc {

// A data source that could not be registered; the message carries the
// installer library's error text.
class OdbcError : public std::runtime_error {
public:
    explicit OdbcError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A driver registered with unixODBC (odbcinst.ini): its name and the Driver
// key (a library path or name).
struct Driver {
    QString name;
    QString library;
};

// The registered drivers, in the order of odbcinst.ini; empty when none can
// be read.
QList<Driver> installedDrivers();

// The SQLite 3 driver for a data source's Driver key: the name under which
// unixODBC has it registered (the first driver whose library is
// libsqlite3odbc*), else the full path of the Debian driver library, which is
// then not tested.
QString sqlite3Driver();

// The file of the system data sources (odbc.ini in the folder that odbcinst
// uses: $ODBCSYSINI, else the system's folder).
QString systemDataSourceFile();

// Writes the system data source `name` through odbcinst: its line in
// [ODBC Data Sources] with `driverName`, and its own section, replaced as a
// whole by `keys` in the order given. Throws OdbcError when a value cannot be
// written.
void writeSystemDataSource(const QString &name, const QString &driverName,
                           const QList<QPair<QString, QString>> &keys);

} // namespace platform::odbc
