#include "upgrade/sitesettings.h"

#include "platform/files/paths.h"
#include "platform/ini/ini.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace upgrade {

namespace {

const QString kPrefix = QStringLiteral("sealed:");

const QString kHost = QStringLiteral("主机");
const QString kPort = QStringLiteral("端口");
const QString kUser = QStringLiteral("用户");
const QString kPassword = QStringLiteral("密码");

// Reads the key, making it (owner read and write only) when there is none.
QByteArray secretKey()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium 初始化失败");
    const QByteArray path = QFile::encodeName(SiteSettings::keyFile());
    QDir().mkpath(platform::Paths::configFolder());
    QByteArray key(crypto_secretbox_KEYBYTES, 0);
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // A new key, written whole before it is put in place.
        const QByteArray temp = path + ".new";
        ::unlink(temp.constData());
        const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0)
            throw std::runtime_error("无法创建密钥文件");
        ::fchmod(out, 0600);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
        const bool written = ::write(out, key.constData(), size_t(key.size())) == key.size()
                             && ::fsync(out) == 0;
        ::close(out);
        // link() does not replace a key that another start made meanwhile.
        if (!written || (::link(temp.constData(), path.constData()) != 0 && errno != EEXIST)) {
            ::unlink(temp.constData());
            throw std::runtime_error("无法写入密钥文件");
        }
        ::unlink(temp.constData());
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        throw std::runtime_error("无法读取密钥文件");
    const ssize_t got = ::read(fd, key.data(), size_t(key.size()));
    ::close(fd);
    if (got != key.size())
        throw std::runtime_error("密钥文件不正确");
    return key;
}

platform::IniFile settings() { return platform::IniFile(SiteSettings::settingsFile()); }

} // namespace

QString SiteSettings::settingsFile() { return platform::Paths::inProgram(QStringLiteral("Updrell.ini")); }

QString SiteSettings::keyFile() { return platform::Paths::configFolder() + QStringLiteral("Updrell.key"); }

QString SiteSettings::sectionOf(SiteChoice site)
{
    return site == SiteChoice::Telecom ? QStringLiteral("电信站点") : QStringLiteral("网通站点");
}

bool SiteSettings::isSealed(const QString &text) { return text.startsWith(kPrefix); }

QString SiteSettings::seal(const QString &password)
{
    const QByteArray key = secretKey();
    const QByteArray plain = password.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), 0);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()), size_t(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

QString SiteSettings::open(const QString &sealed)
{
    if (!isSealed(sealed))
        throw std::runtime_error("not sealed");
    const QByteArray box = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw std::runtime_error("damaged");
    const QByteArray key = secretKey();
    QByteArray plain(box.size() - int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES), 0);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        throw std::runtime_error("damaged");
    return QString::fromUtf8(plain);
}

platform::ftp::Site SiteSettings::site(SiteChoice choice)
{
    const platform::IniFile ini = settings();
    const QString section = sectionOf(choice);
    platform::ftp::Site site;
    site.host = ini.readString(section, kHost).trimmed();
    const QString port = ini.readString(section, kPort).trimmed();
    bool ok = true;
    site.port = port.isEmpty() ? 21 : port.toInt(&ok);
    if (!ok)
        site.port = 0;
    site.user = ini.readString(section, kUser);
    const QString stored = ini.readString(section, kPassword);
    if (isSealed(stored)) {
        try {
            site.password = open(stored);
        } catch (const std::exception &) {
            site.password.clear();
        }
    } else {
        site.password = stored;
    }
    return site;
}

platform::ftp::Timeouts SiteSettings::timeouts()
{
    const platform::IniFile ini = settings();
    platform::ftp::Timeouts t;
    const int connect = ini.readInteger(QStringLiteral("超时"), QStringLiteral("连接秒数"), 30);
    const int stall = ini.readInteger(QStringLiteral("超时"), QStringLiteral("无进度秒数"), 60);
    t.connectMs = (connect > 0 ? connect : 30) * 1000;
    t.stallMs = (stall > 0 ? stall : 60) * 1000;
    return t;
}

void SiteSettings::sealPlainPasswords()
{
    for (SiteChoice choice : {SiteChoice::Telecom, SiteChoice::Netcom}) {
        try {
            platform::IniFile ini = settings();
            const QString section = sectionOf(choice);
            if (!ini.hasKey(section, kPassword))
                continue;
            const QString stored = ini.readString(section, kPassword);
            if (stored.isEmpty() || isSealed(stored))
                continue;
            ini.writeString(section, kPassword, seal(stored));
        } catch (...) {
        }
    }
}

void SiteSettings::setPassword(SiteChoice choice, const QString &password)
{
    platform::IniFile ini = settings();
    ini.writeString(sectionOf(choice), kPassword, seal(password));
}

} // namespace upgrade
