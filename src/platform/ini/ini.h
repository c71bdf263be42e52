#pragma once
#include <QString>
#include <QList>
#include <QStringList>
#include <stdexcept>

namespace platform {

// A failure to write an ini file; what() is UTF-8 text for the operator.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An ini file with the semantics of Windows private profiles:
// - sections and keys are compared without regard to case (Chinese names are
//   plain text);
// - one key per line, "key=value"; blanks and tabs around the key, around '='
//   and at both ends of the value are dropped, blanks inside the value kept;
// - a missing file, section or key yields the caller's fallback; a key that is
//   present with an empty value reads as empty;
// - only the first of duplicate sections, and the first of duplicate keys
//   within it, is seen; lines starting with ';' are comments;
// - everything that a write does not touch (comments, blank lines, other
//   sections, duplicates, the file's line endings) is kept as it was.
//
// Every call reads the file afresh; every write rewrites it whole, in UTF-8,
// through a temporary file in the same folder that is synced and renamed over
// the old one, so a reader sees either the old or the new file. A file that is
// not valid UTF-8 is read as GB18030 (the files the system delivered were
// written in the Chinese code page).
//
// File names: a name without a folder ("path_dorvxtV6.ini") means the
// configuration folder, Paths::configFolder(), which stands in for the Windows
// folder; it is created when a write needs it. Files in the program folder
// are named by their full path (Paths::inProgram("card_cssz.ini")). Any other
// path is used as given.
// One key of a write of several keys.
struct IniEntry {
    QString section;
    QString key;
    QString value;
};

class IniFile {
public:
    explicit IniFile(const QString &fileName);

    // The file this object reads and writes.
    QString path() const { return m_path; }

    // Reads never fail: anything that cannot be read yields the fallback.
    QString readString(const QString &section, const QString &key,
                       const QString &fallback = QString()) const;
    // A decimal number (or 0x hexadecimal); anything else yields the fallback.
    int readInteger(const QString &section, const QString &key, int fallback) const;
    bool hasKey(const QString &section, const QString &key) const;
    // Sections and keys in file order, each once, spelled as in the file.
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Writes throw IniError when the file cannot be read or written; the old
    // file then stays as it was. Line breaks in names or values are refused.
    // A new key goes after the last line of its section, a new section at the
    // end of the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Several keys in one write of the file: all of them or, when anything
    // fails (an invalid name included), none.
    void writeStrings(const QList<IniEntry> &entries);
    // Removes the key from its section; nothing happens when it is missing.
    void deleteKey(const QString &section, const QString &key);

private:
    QString m_path;
    bool m_inConfigFolder = false;
};

} // namespace platform
