#pragma once
#include <QHash>
#include <QString>

namespace platform::db {

class Connection;

// The longest text each column of a table takes, as its schema limits it
// with CHECK(length(col) <= n), by column name in lower case; a column
// without such a limit is missing. Read from the schema once per connection
// (dropped at close, like the table's columns); a missing table gives none.
QHash<QString, int> columnWidths(Connection &connection, const QString &table);

} // namespace platform::db
