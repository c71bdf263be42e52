// upgradesign: prepares an upgrade server.
//
//   upgradesign keygen <secret-key-file> <public-key-file>
//       Makes a key pair. The public key file (64 hex digits) is laid into
//       the program folder as upgrade.pub; the secret key file stays with the
//       publisher (written readable by its owner only).
//
//   upgradesign sign <secret-key-file> <server-root>/<folder>
//       Signs every file of the folder (F.sig beside F), writes the folder's
//       cell.txt listing those files, and writes <server-root>/path.txt naming
//       the folder ("/<folder>/"). The delivered txt/path_cell.txt names
//       "/path.txt", so the FTP login folder is <server-root>.
#include "platform/files/files.h"
#include "upgrade/signature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: upgradesign keygen <secret-key-file> <public-key-file>\n"
                 "       upgradesign sign <secret-key-file> <server-root>/<folder>\n");
    return 2;
}

QByteArray hex(const QByteArray &bytes) { return bytes.toHex(); }

int keygen(const QString &secretPath, const QString &publicPath)
{
    const upgrade::signature::KeyPair pair = upgrade::signature::makeKeyPair();
    platform::files::writeFileAtomically(secretPath, hex(pair.secretKey) + '\n');
    QFile::setPermissions(secretPath, QFile::ReadOwner | QFile::WriteOwner);
    platform::files::writeFileAtomically(publicPath, hex(pair.publicKey) + '\n');
    return 0;
}

int sign(const QString &secretPath, const QString &folderPath)
{
    QFile secretFile(secretPath);
    if (!secretFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(secretPath));
        return 1;
    }
    const QByteArray secret = QByteArray::fromHex(secretFile.readAll().trimmed());
    QDir folder(folderPath);
    if (!folder.exists()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(folderPath));
        return 1;
    }
    const QString sig = upgrade::signature::suffix();
    QByteArray cell;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (name == QLatin1String("cell.txt") || name.endsWith(sig))
            continue;
        const QByteArray signature = upgrade::signature::signFile(secret, name, folder.filePath(name));
        platform::files::writeFileAtomically(folder.filePath(name + sig), signature);
        cell += name.toUtf8() + "\r\n";
        std::printf("signed %s\n", qPrintable(name));
    }
    platform::files::writeFileAtomically(folder.filePath(QStringLiteral("cell.txt")), cell);
    const QFileInfo info(folder.absolutePath());
    const QString root = info.absolutePath();
    platform::files::writeFileAtomically(root + QStringLiteral("/path.txt"),
                                         "/" + info.fileName().toUtf8() + "/\r\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (sodium_init() < 0)
        return 1;
    try {
        if (args.size() == 4 && args.at(1) == QLatin1String("keygen"))
            return keygen(args.at(2), args.at(3));
        if (args.size() == 4 && args.at(1) == QLatin1String("sign"))
            return sign(args.at(2), args.at(3));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return usage();
}
