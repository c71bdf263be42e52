#pragma once
#include <QString>

// Operator and card passwords. A password is trimmed when it is set and when
// it is compared. What is stored is a salted Argon2id hash in a text form of
// 49 characters:
//     "$a2$" + base64url(16-byte salt) + "$" + base64url(16-byte hash)
// (no padding; the prefix fixes the algorithm and its cost). A stored value
// without the prefix is a plain-text password from a delivered database and is
// compared as plain text until the password is next written. Every comparison
// takes the same time whatever the texts hold.
namespace platform::password {

// The stored form of a password (the empty password included). Throws
// std::runtime_error when the hash cannot be computed (out of memory).
QString hash(const QString &plain);

// Whether the typed password matches the stored value. A stored hash that is
// damaged matches nothing.
bool verify(const QString &stored, const QString &typed);

// Whether the stored value is a hash (rather than legacy plain text).
bool isHashed(const QString &stored);

} // namespace platform::password
