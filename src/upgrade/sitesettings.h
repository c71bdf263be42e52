#pragma once
#include "platform/ftp/ftp.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// The upgrade sites of Updrell, kept in Updrell.ini beside the program:
//     [电信站点] / [网通站点]   主机, 端口 (21 when not set), 用户, 密码
//     [超时]                   连接秒数 (30), 无进度秒数 (60), at most a day
// The password is kept as a libsodium secret box ("sealed:" + base64 of nonce
// and box) under a key in the configuration folder (Updrell.key, readable by
// its owner only). A password written in plain form by an installer is
// sealed by sealPlainPasswords() at the next start. A sealed password that a
// renewed key cannot open is marked "unreadable:" and is never sent.
namespace upgrade {

// Updrell.ini cannot be used as it stands; what() is the operator's text
// (UTF-8). The file is left as it was.
class SettingsRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SiteChoice { Telecom, Netcom };

class SiteSettings {
public:
    // The file beside the program and the key file of the configuration folder.
    static QString settingsFile();
    static QString keyFile();

    static QString sectionOf(SiteChoice site);

    // The chosen site; a password that cannot be opened reads as empty and
    // sets `passwordUnreadable`. A port that is not a number reads as 0,
    // which the connection refuses.
    static platform::ftp::Site site(SiteChoice choice, bool *passwordUnreadable = nullptr);
    // What the operator is told of a site whose password cannot be opened.
    static QString unreadablePasswordText(SiteChoice choice);
    static platform::ftp::Timeouts timeouts();

    // Seals the passwords that are still in plain form; a key file that
    // cannot be read, or that opens none of the sealed passwords (damaged),
    // is set aside and a new key made first.
    // Returns what the operator must know (a key renewed, a password left in
    // plain form or no longer readable); empty when all went well.
    // A file that mixes UTF-8 lines with text in another encoding is read
    // with its UTF-8 lines garbled, so a password there would be neither
    // seen nor sealed: it is refused (SettingsRefused) and left untouched.
    static QStringList sealPlainPasswords();

    // Stores a password sealed (installers and tests).
    static void setPassword(SiteChoice choice, const QString &password);

    // The sealed text of a password and the way back; open() throws
    // std::runtime_error when the text cannot be opened.
    static QString seal(const QString &password);
    static QString open(const QString &sealed);
    static bool isSealed(const QString &text);
};

} // namespace upgrade
