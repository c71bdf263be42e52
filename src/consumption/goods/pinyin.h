#pragma once
#include <QChar>
#include <QString>

namespace consumption {

// The pinyin initial of one GB2312 character given by its two bytes: the
// letter of the range holding b1 * 256 + b2, or a null QChar for a code
// without a letter (symbols, Latin letters, the characters beyond the
// table).
QChar GetPyInitial(unsigned char b1, unsigned char b2);

// The initials of a text, character by character: every Chinese character
// with a letter gives it, every other character (Latin letters, digits,
// signs) gives nothing. The result is cut to the 15 characters that the
// goods table keeps ("美容券" gives "MRQ").
QString GetPyInitials(const QString &text);

// How many initials the goods table keeps.
inline constexpr int kPyInitialsLength = 15;

} // namespace consumption
