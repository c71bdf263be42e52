#pragma once
#include <QByteArray>
#include <QString>

#include <stdexcept>

// Signatures of upgrade files: Ed25519 (libsodium, multi-part) over the
// file's name in UTF-8, one NUL byte, and the file's bytes. The signature of
// a file F is published beside it as F + ".sig" (the 64 signature bytes).
// The publisher's public key is a text file of 64 hex digits.
namespace upgrade::signature {

class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The suffix of a signature file.
QString suffix();

// Reads a public key file; throws SignatureError when it is missing or not a key.
QByteArray readPublicKey(const QString &path);

// Whether `signature` (the bytes of F.sig) is the publisher's signature of the
// file at `path` under the name `name`. Any read error counts as a failure.
bool verifyFile(const QByteArray &publicKey, const QString &name, const QString &path,
                const QByteArray &signature);

// Verifies path against path + ".sig" with the key in keyFile; false when
// anything is missing or wrong.
bool verifyBeside(const QString &keyFile, const QString &name, const QString &path);

// The signing side (the publisher's tool).
struct KeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};
KeyPair makeKeyPair();
// Signs the file at `path` under `name`; throws SignatureError.
QByteArray signFile(const QByteArray &secretKey, const QString &name, const QString &path);

} // namespace upgrade::signature
