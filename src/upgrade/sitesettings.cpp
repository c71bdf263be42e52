#include "upgrade/sitesettings.h"

#include "platform/files/paths.h"
#include "platform/ini/ini.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace upgrade {

namespace {

const QString kPrefix = QStringLiteral("sealed:");
// A sealed password whose key was lost: kept for reference, never sent.
const QString kUnreadablePrefix = QStringLiteral("unreadable:");

const QString kHost = QStringLiteral("主机");
const QString kPort = QStringLiteral("端口");
const QString kUser = QStringLiteral("用户");
const QString kPassword = QStringLiteral("密码");
constexpr int kMaxTimeoutSeconds = 24 * 60 * 60;

// Moves the key file aside as Updrell.key.damaged, so that the next read
// makes a new key.
void setKeyAside()
{
    const QByteArray path = QFile::encodeName(SiteSettings::keyFile());
    const QByteArray aside = path + ".damaged";
    ::unlink(aside.constData());
    if (::rename(path.constData(), aside.constData()) != 0)
        throw std::runtime_error("密钥文件不正确，且无法替换");
}

// Reads the key, making it (owner read and write only) when there is none.
// A key file that cannot be read as a key (a damaged one) throws, or, with
// `renewDamaged`, is set aside as Updrell.key.damaged and replaced by a new
// key; `renewed` then says so.
QByteArray secretKey(bool renewDamaged = false, bool *renewed = nullptr)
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
    struct stat st;
    const bool whole = ::fstat(fd, &st) == 0 && st.st_size == off_t(key.size());
    const ssize_t got = whole ? ::read(fd, key.data(), size_t(key.size())) : -1;
    ::close(fd);
    if (got != key.size()) {
        if (!renewDamaged)
            throw std::runtime_error("密钥文件不正确");
        setKeyAside();
        if (renewed)
            *renewed = true;
        return secretKey(false);
    }
    return key;
}

platform::IniFile settings() { return platform::IniFile(SiteSettings::settingsFile()); }

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result is converted to a string.
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// The ini layer reads a file that is not UTF-8 as GB18030 (a file written
// whole in the Chinese code page). Lines in UTF-8 with Chinese text beside
// bytes that are not UTF-8 are a damaged file: the GB18030 reading garbles
// those lines, their sections and keys included.
bool mixesEncodings(const QByteArray &bytes)
{
    if (isUtf8(bytes))
        return false;
    for (const QByteArray &line : bytes.split('\n')) {
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x80; });
        if (!ascii && isUtf8(line))
            return true;
    }
    return false;
}

enum class Opened { Yes, WrongKey, Damaged };

// Opens a sealed text with `key`. A box of the right form that the key does
// not open is WrongKey; a text that is no box at all is Damaged.
Opened openWith(const QByteArray &key, const QString &sealed, QString *plain)
{
    if (!sealed.startsWith(kPrefix))
        return Opened::Damaged;
    const QByteArray box = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return Opened::Damaged;
    QByteArray out(box.size() - int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES), 0);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return Opened::WrongKey;
    *plain = QString::fromUtf8(out);
    return Opened::Yes;
}

// A key that opens none of the sealed passwords while refusing one of them
// is not the key they were sealed with (a key file replaced by another of
// the same size): it counts as damaged. A key that opens one password is the
// right key, whatever the others hold.
bool keyOpensNothing(const QByteArray &key)
{
    const platform::IniFile ini = settings();
    bool opened = false;
    bool refused = false;
    for (SiteChoice choice : {SiteChoice::Telecom, SiteChoice::Netcom}) {
        const QString stored = ini.readString(SiteSettings::sectionOf(choice), kPassword);
        if (!SiteSettings::isSealed(stored))
            continue;
        QString plain;
        const Opened result = openWith(key, stored, &plain);
        opened = opened || result == Opened::Yes;
        refused = refused || result == Opened::WrongKey;
    }
    return refused && !opened;
}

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
    QString plain;
    switch (openWith(secretKey(), sealed, &plain)) {
    case Opened::Yes:
        return plain;
    case Opened::WrongKey:
        throw std::runtime_error("wrong key");
    case Opened::Damaged:
        break;
    }
    throw std::runtime_error("damaged");
}

platform::ftp::Site SiteSettings::site(SiteChoice choice, bool *passwordUnreadable)
{
    if (passwordUnreadable)
        *passwordUnreadable = false;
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
    if (isSealed(stored) || stored.startsWith(kUnreadablePrefix)) {
        try {
            site.password = open(stored);
        } catch (const std::exception &) {
            site.password.clear();
            if (passwordUnreadable)
                *passwordUnreadable = true;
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
    // Within a second and a day: a value beyond that (3000000) is taken as
    // the day, never multiplied past the range of the milliseconds.
    const auto seconds = [&ini](const QString &key, int fallback) {
        const int value = ini.readInteger(QStringLiteral("超时"), key, fallback);
        return value > 0 ? std::min(value, kMaxTimeoutSeconds) : fallback;
    };
    t.connectMs = seconds(QStringLiteral("连接秒数"), 30) * 1000;
    t.stallMs = seconds(QStringLiteral("无进度秒数"), 60) * 1000;
    return t;
}

QStringList SiteSettings::sealPlainPasswords()
{
    {
        QFile file(settingsFile());
        if (file.open(QIODevice::ReadOnly) && mixesEncodings(file.readAll()))
            throw SettingsRefused(
                QStringLiteral("站点设置文件【%1】已损坏（含有无法识别的文字），其中的站点密码无法加密保存，"
                               "智能升级不能进行！请修正或重新生成该文件。")
                    .arg(settingsFile())
                    .toStdString());
    }
    QStringList notices;
    bool renewed = false;
    try {
        // A damaged key is replaced now, so that the passwords below are
        // sealed again rather than left in plain form.
        const QByteArray key = secretKey(true, &renewed);
        if (!renewed && keyOpensNothing(key)) {
            setKeyAside();
            secretKey();
            renewed = true;
        }
    } catch (const std::exception &e) {
        notices << QStringLiteral("无法读取或创建密钥文件【%1】（%2），站点密码不能加密保存！")
                       .arg(keyFile(), QString::fromUtf8(e.what()));
        return notices;
    }
    if (renewed)
        notices << QStringLiteral("密钥文件【%1】已损坏，已另存为【%1.damaged】并生成新的密钥。").arg(keyFile());
    for (SiteChoice choice : {SiteChoice::Telecom, SiteChoice::Netcom}) {
        const QString section = sectionOf(choice);
        try {
            platform::IniFile ini = settings();
            if (!ini.hasKey(section, kPassword))
                continue;
            const QString stored = ini.readString(section, kPassword);
            if (stored.isEmpty())
                continue;
            if (stored.startsWith(kUnreadablePrefix))
                continue;
            if (isSealed(stored)) {
                if (renewed) {
                    try {
                        open(stored);
                    } catch (const std::exception &) {
                        // Marked, so that the next start does not take the
                        // new key for a wrong one.
                        ini.writeString(section, kPassword, kUnreadablePrefix + stored);
                        notices << QStringLiteral("【%1】的密码无法用新的密钥解密，请重新设置该站点的密码！")
                                       .arg(section);
                    }
                }
                continue;
            }
            ini.writeString(section, kPassword, seal(stored));
        } catch (const std::exception &e) {
            notices << QStringLiteral("【%1】的密码未能加密保存（%2），仍以明文保存在Updrell.ini中！")
                           .arg(section, QString::fromUtf8(e.what()));
        }
    }
    return notices;
}

QString SiteSettings::unreadablePasswordText(SiteChoice choice)
{
    return QStringLiteral("【%1】的密码无法解密，请重新设置该站点的密码！").arg(sectionOf(choice));
}

void SiteSettings::setPassword(SiteChoice choice, const QString &password)
{
    platform::IniFile ini = settings();
    ini.writeString(sectionOf(choice), kPassword, seal(password));
}

} // namespace upgrade
