#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A temporary program folder laid out from the build's program folder: fresh
// copies of the delivered databases, ini files, txt/ lists, sounds, pictures
// and report templates, plus the programs (hard-linked, or copied where the file
// system cannot link), and
// a configuration folder of its own (XDG_CONFIG_HOME). While it lives,
// Paths::programFolder() points at it.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const;                       // with trailing '/'
    QString file(const QString &relative) const;// path() + relative
    QString configFolder() const;               // with trailing '/'
    // A program of the build (Zipmorn, Compavo, ...) inside this folder.
    QString program(const QString &name) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
    bool m_valid = false;
};

// The build's program folder, its pristine delivered files and the source tree.
QString distFolder();
QString deliveredFolder();
QString sourceFolder();

} // namespace testsupport
