/*
 * Hashes and checks passwords with libsodium. hash trims the text, draws a random salt, derives an
 * Argon2id digest and writes the prefix, salt and digest in unpadded URL-safe base64 joined by
 * '$'. verify trims the typed text the same way, decodes salt and digest from the stored value,
 * derives again with that salt and compares in constant time. A stored value without the prefix is
 * compared as text through keyed digests.
 */
#include "platform/values/password.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

namespace platform::password {

namespace {

constexpr char kPrefix[] = "$a2$";
constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES; // 16
constexpr size_t kHashBytes = 16;
// Argon2id, two passes over 19 MiB: the cost fixed by the "$a2$" prefix.
constexpr unsigned long long kOpsLimit = 2;
// The cost is not written into the stored text, so changing these two values makes every existing
// "$a2$" hash fail to verify.
constexpr size_t kMemLimit = size_t(19) * 1024 * 1024;
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

static_assert(kSaltBytes == 16);

void ensureSodium()
{
    // A function-local static runs sodium_init once and keeps its result, so a failed
    // initialisation throws again on every later call.
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

QByteArray toBase64(const unsigned char *bytes, size_t length)
{
    // The encoded length includes a terminating NUL; truncating at the first NUL leaves only the
    // base64 characters, 22 for 16 bytes.
    QByteArray out(int(sodium_base64_ENCODED_LEN(length, kVariant)), '\0');
    sodium_bin2base64(out.data(), size_t(out.size()), bytes, length, kVariant);
    out.truncate(int(qstrlen(out.constData())));
    return out;
}

bool fromBase64(const QByteArray &text, unsigned char *bytes, size_t length)
{
    size_t decoded = 0;
    const char *end = nullptr;
    if (sodium_base642bin(bytes, length, text.constData(), size_t(text.size()), nullptr, &decoded, &end,
                          kVariant)
        != 0)
        return false;
    // The decoded size must equal the expected length and every character must be consumed, so
    // trailing text rejects the value.
    return decoded == length && end == text.constData() + text.size();
}

bool derive(const QByteArray &plain, const unsigned char *salt, unsigned char *out)
{
    return crypto_pwhash(out, kHashBytes, plain.constData(), size_t(plain.size()), salt, kOpsLimit,
                         kMemLimit, crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

// Equality of two texts of any lengths in a time that depends on neither
// content: both are reduced to keyed digests of one length first.
bool equalPlain(const QByteArray &a, const QByteArray &b)
{
    static std::array<unsigned char, crypto_generichash_KEYBYTES> key;
    static std::once_flag once;
    // The key is random per process and kept only in memory, so these digests are comparable only
    // within one run.
    std::call_once(once, [] { randombytes_buf(key.data(), key.size()); });
    unsigned char da[crypto_generichash_BYTES];
    unsigned char db[crypto_generichash_BYTES];
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char *>(a.constData()),
                       size_t(a.size()), key.data(), key.size());
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char *>(b.constData()),
                       size_t(b.size()), key.data(), key.size());
    return sodium_memcmp(da, db, sizeof da) == 0;
}

} // namespace

QString hash(const QString &plain)
{
    ensureSodium();
    unsigned char salt[kSaltBytes];
    unsigned char out[kHashBytes];
    randombytes_buf(salt, sizeof salt);
    const QByteArray text = plain.trimmed().toUtf8();
    if (!derive(text, salt, out))
        throw std::runtime_error("password hash failed");
    const QByteArray stored = QByteArray(kPrefix) + toBase64(salt, sizeof salt) + '$' + toBase64(out, sizeof out);
    sodium_memzero(out, sizeof out);
    return QString::fromLatin1(stored);
}

bool isHashed(const QString &stored)
{
    return stored.trimmed().startsWith(QLatin1String(kPrefix));
}

bool verify(const QString &stored, const QString &typed)
{
    ensureSodium();
    const QString value = stored.trimmed();
    const QByteArray text = typed.trimmed().toUtf8();
    if (!isHashed(value))
        return equalPlain(value.toUtf8(), text);

    // sizeof counts the NUL, so minus one skips the four prefix characters; an extra '$' gives
    // more than two parts and no match.
    const QList<QByteArray> parts = value.toLatin1().mid(int(sizeof kPrefix) - 1).split('$');
    if (parts.size() != 2)
        return false;
    unsigned char salt[kSaltBytes];
    unsigned char expected[kHashBytes];
    unsigned char actual[kHashBytes];
    if (!fromBase64(parts[0], salt, sizeof salt) || !fromBase64(parts[1], expected, sizeof expected))
        return false;
    // Unlike hash, a failed derivation here reads as a mismatch instead of throwing.
    if (!derive(text, salt, actual))
        return false;
    const bool match = sodium_memcmp(actual, expected, kHashBytes) == 0;
    sodium_memzero(actual, sizeof actual);
    return match;
}

} // namespace platform::password
