#pragma once
#include <QString>

namespace dbtools {

// The name of the system data source over the main database.
inline QString dataSourceName() { return QStringLiteral("veltranox"); }

// Registers the system data source veltranox with unixODBC: the SQLite 3
// driver, the main database data/dorvxt.dll of programFolder, and NoCreat=1,
// so that the source never creates an empty database (beside one resting
// compressed). Every run leaves the same section. False with *error when the
// source could not be written.
bool registerDataSource(const QString &programFolder, QString *error = nullptr);

} // namespace dbtools
