/*
 * Signs and verifies upgrade files with libsodium's multi-part Ed25519 calls. Both sides pass the
 * same bytes through feed: the name in UTF-8, one NUL, then the file in 64 KiB blocks. A signature
 * therefore binds a file to its name, and the same file checked under another name fails.
 * verifyBeside reads the key and the .sig file beside the target and turns every SignatureError
 * into false.
 */
#include "upgrade/signature.h"

#include <QFile>

#include <sodium.h>

namespace upgrade::signature {

namespace {

void initSodium()
{
    // sodium_init returns 1 when libsodium is already initialised, and only a negative result is
    // an error, so calling it before each operation is harmless.
    if (sodium_init() < 0)
        throw SignatureError("libsodium 初始化失败");
}

// Feeds the name, a NUL and the file's bytes to the state; false on a read error.
bool feed(crypto_sign_state &state, const QString &name, const QString &path)
{
    const QByteArray n = name.toUtf8();
    crypto_sign_update(&state, reinterpret_cast<const unsigned char *>(n.constData()), size_t(n.size()));
    const unsigned char nul = 0;
    // The NUL keeps name and content apart: name "ab" with content "c" and name "a" with content
    // "bc" feed different bytes.
    crypto_sign_update(&state, &nul, 1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        crypto_sign_update(&state, reinterpret_cast<const unsigned char *>(block.constData()), size_t(got));
    }
    return true;
}

} // namespace

QString suffix() { return QStringLiteral(".sig"); }

QByteArray readPublicKey(const QString &path)
{
    initSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SignatureError("无法读取升级公钥文件");
    // The decoded length must be exactly crypto_sign_PUBLICKEYBYTES (32), so a key of 62 hex
    // digits is refused.
    const QByteArray hex = file.read(1024).trimmed();
    QByteArray key(crypto_sign_PUBLICKEYBYTES, 0);
    size_t length = 0;
    if (sodium_hex2bin(reinterpret_cast<unsigned char *>(key.data()), size_t(key.size()), hex.constData(),
                       size_t(hex.size()), nullptr, &length, nullptr) != 0
        || length != crypto_sign_PUBLICKEYBYTES)
        throw SignatureError("升级公钥文件不正确");
    return key;
}

bool verifyFile(const QByteArray &publicKey, const QString &name, const QString &path,
                const QByteArray &signature)
{
    initSodium();
    // verifyBeside reads crypto_sign_BYTES + 1 bytes, so a .sig file longer than 64 bytes yields
    // 65 and fails here.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!feed(state, name, path))
        return false;
    // crypto_sign_final_verify takes a non-const signature pointer, so it is given a writable
    // copy.
    QByteArray sig = signature;
    return crypto_sign_final_verify(&state, reinterpret_cast<unsigned char *>(sig.data()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()))
           == 0;
}

bool verifyBeside(const QString &keyFile, const QString &name, const QString &path)
{
    try {
        const QByteArray key = readPublicKey(keyFile);
        QFile sigFile(path + suffix());
        if (!sigFile.open(QIODevice::ReadOnly))
            return false;
        const QByteArray sig = sigFile.read(crypto_sign_BYTES + 1);
        return verifyFile(key, name, path, sig);
    } catch (const SignatureError &) {
        return false;
    }
}

KeyPair makeKeyPair()
{
    initSodium();
    KeyPair pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray signFile(const QByteArray &secretKey, const QString &name, const QString &path)
{
    initSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw SignatureError("签名私钥不正确");
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!feed(state, name, path))
        throw SignatureError(("无法读取文件 " + path).toStdString());
    // The signature length is fixed at crypto_sign_BYTES, so the length out-parameter is passed as
    // null.
    QByteArray sig(crypto_sign_BYTES, 0);
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sig;
}

} // namespace upgrade::signature
