#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

class QLineEdit;

namespace platform::db { class Connection; }

// The operator records (yhzl) and their rights (yhqxb): the writers of the
// add-operator, password and rights windows, each in one transaction.
namespace core::operators {

// The name of the built-in operator, which holds every right and is never
// changed or deleted.
inline const QString SuperOperator = QStringLiteral("超级管理员");
// The width of an operator name (yhqxb.yhmc and the operator columns).
constexpr int NameWidth = 20;

// The 110 right codes of a new operator, in order: n1..n100, n001..n009, n0010.
QStringList newOperatorCodes();

// Whether a yhzl row with that name exists (compared without case).
bool exists(platform::db::Connection &conn, const QString &name);
// Appends the yhzl row (the password's hash) and the 110 rights, all
// "false", in one transaction. Throws on failure; nothing is then written.
void add(platform::db::Connection &conn, const QString &name, const QString &password);
// Whether the typed password matches the stored password of `name`; false
// when the operator has no row.
bool passwordMatches(platform::db::Connection &conn, const QString &name, const QString &typed);
// Stores the hash of the new password; false (nothing written) when the
// operator has no row.
bool changePassword(platform::db::Connection &conn, const QString &name, const QString &password);
// Sets pd of the operator's existing rows of the given codes to "true" or
// "false", in one transaction; other codes and missing rows stay as they are.
void grant(platform::db::Connection &conn, const QString &name, const QHash<QString, bool> &rights);
// The codes among `codes` that the operator holds (pd "true").
QStringList heldCodes(platform::db::Connection &conn, const QString &name, const QStringList &codes);
// Deletes the operator's yhzl and yhqxb rows in one transaction.
void remove(platform::db::Connection &conn, const QString &name);
// Every operator name in table order.
QStringList names(platform::db::Connection &conn);

// The number rule of the password boxes: a non-empty text must read as a
// 32-bit whole number and is rewritten in plain form; anything else beeps,
// shows "口令必须录入3-9位的数字！", empties the box and keeps the focus there.
void applyNumberRule(QLineEdit *box);

} // namespace core::operators
