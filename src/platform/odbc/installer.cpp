#include "platform/odbc/installer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <odbcinst.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Exported by libodbcinst (declared only in its private header): the folder
// of the system files, $ODBCSYSINI or the folder the library was built with.
extern "C" char *odbcinst_system_file_path(char *buffer);

namespace platform::odbc {

OdbcError::OdbcError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace {

const char kOdbcIni[] = "odbc.ini";
const char kOdbcInstIni[] = "odbcinst.ini";

// The installer's last errors, joined.
QString installerError()
{
    QStringList texts;
    for (WORD i = 1; i <= 8; ++i) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        WORD length = 0;
        if (SQLInstallerError(i, &code, message, sizeof message - 1, &length) != SQL_SUCCESS)
            break;
        texts.append(QString::fromLocal8Bit(message).trimmed());
    }
    return texts.isEmpty() ? QStringLiteral("未知错误") : texts.join(QStringLiteral("；"));
}

// The system mode for the duration of a write, the usual one afterwards.
class SystemMode {
public:
    SystemMode()
    {
        if (!SQLSetConfigMode(ODBC_SYSTEM_DSN))
            throw OdbcError(QStringLiteral("无法切换到系统数据源：") + installerError());
    }
    ~SystemMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
    SystemMode(const SystemMode &) = delete;
    SystemMode &operator=(const SystemMode &) = delete;
};

void write(const QByteArray &section, const QByteArray *key, const QByteArray *value, const QString &file)
{
    if (!SQLWritePrivateProfileString(section.constData(), key ? key->constData() : nullptr,
                                      value ? value->constData() : nullptr, kOdbcIni))
        throw OdbcError(QStringLiteral("无法写入数据源 ") + file + QStringLiteral("：") + installerError());
}

} // namespace

QList<Driver> installedDrivers()
{
    QList<Driver> drivers;
    QByteArray names(65536, '\0');
    WORD length = 0;
    if (!SQLGetInstalledDrivers(names.data(), WORD(names.size() - 2), &length))
        return drivers;
    for (const char *p = names.constData(); *p; p += std::strlen(p) + 1) {
        char library[4096] = {};
        SQLGetPrivateProfileString(p, "Driver", "", library, sizeof library - 1, kOdbcInstIni);
        drivers.append({QString::fromLocal8Bit(p), QString::fromLocal8Bit(library)});
    }
    return drivers;
}

QString sqlite3Driver()
{
    for (const Driver &driver : installedDrivers()) {
        if (QFileInfo(driver.library).fileName().startsWith(QLatin1String("libsqlite3odbc")))
            return driver.name;
    }
    return QStringLiteral(KORVANTA_SQLITE3_ODBC_LIBRARY);
}

QString systemDataSourceFile()
{
    char folder[FILENAME_MAX + 2] = {};
    const char *path = odbcinst_system_file_path(folder);
    return QString::fromLocal8Bit(path ? path : folder) + QLatin1Char('/') + QLatin1String(kOdbcIni);
}

void writeSystemDataSource(const QString &name, const QString &driverName,
                           const QList<QPair<QString, QString>> &keys)
{
    const QString file = systemDataSourceFile();
    // odbcinst refuses to write into a file that does not exist yet.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw OdbcError(QStringLiteral("无法写入数据源 ") + file + QStringLiteral("：")
                        + QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);

    SystemMode mode;
    const QByteArray section = name.toUtf8();
    const QByteArray list = QByteArrayLiteral("ODBC Data Sources");
    const QByteArray driver = driverName.toUtf8();
    write(list, &section, &driver, file);
    // The section as a whole: what an earlier registration or a hand left
    // there goes, so that every run leaves the same section.
    if (!SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kOdbcIni)) {
        // A section that is not there yet cannot be removed: nothing to do.
    }
    for (const auto &[key, value] : keys) {
        const QByteArray k = key.toUtf8();
        const QByteArray v = value.toUtf8();
        write(section, &k, &v, file);
    }
}

} // namespace platform::odbc
