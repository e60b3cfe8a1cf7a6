/*
 * Hashes passwords with salted PBKDF2-HMAC-SHA256 and checks typed ones against the stored text. A
 * hash is stored as the prefix, iteration count, salt and key, with '$' between the last three and
 * both byte strings in hex. Check reads the count and salt back from that text, repeats the
 * derivation and compares the keys; text without the prefix is compared as a plain password.
 */
#include "utilities/PasswordHash.h"

#include <QList>
#include <QRandomGenerator>

#include <openssl/evp.h>

namespace PasswordHash {

namespace {

const char kPrefix[] = "pbkdf2-sha256$";

bool IsHex(const QByteArray& text)
{
    // QByteArray::fromHex skips characters that are not hex, so damaged text has to be caught
    // before decoding.
    if (text.isEmpty() || (text.size() % 2) != 0)
        return false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return false;
    }
    return true;
}

} // namespace

QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int keyLength)
{
    if (iterations < 1 || keyLength < 1)
        return QByteArray();
    // libcrypto hashes HMAC's padded key blocks once and then runs the
    // iterations without allocating: one check stays well inside the board's
    // budget at the stored count.
    QByteArray derived(keyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), keyLength, reinterpret_cast<unsigned char*>(derived.data())) != 1)
        return QByteArray();
    return derived;
}

std::string HashWithSalt(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray key = Pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kKeyBytes);
    QByteArray text(kPrefix);
    // Storing the count lets Check verify this text after kIterations changes, as long as the
    // count stays within its limits.
    text += QByteArray::number(iterations);
    text += '$';
    text += salt.toHex();
    text += '$';
    text += key.toHex();
    return text.toStdString();
}

std::string Hash(const QString& password)
{
    // The generator fills whole 32-bit words, so kSaltBytes must be a multiple of 4 for the array
    // to cover the bytes copied below.
    quint32 words[kSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), kSaltBytes);
    return HashWithSalt(password, salt, kIterations);
}

bool LooksHashed(const std::string& stored)
{
    return stored.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0;
}

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // Runs over the longer input without an early exit, so the position of the first difference
    // does not change the number of steps. Unequal lengths are recorded at the start and can never
    // compare equal.
    const int length = a.size() > b.size() ? a.size() : b.size();
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (int i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference = static_cast<unsigned char>(difference | (x ^ y));
    }
    return difference == 0;
}

ECheck Check(const std::string& stored, const QString& typed)
{
    if (stored.empty())
        return ECheck::Empty;

    if (!LooksHashed(stored)) {
        // The stored bytes are read as Latin-1 and both sides compared as UTF-8: a stored 0xE9
        // becomes C3 A9, as a typed é does.
        const QString clear = QString::fromLatin1(stored.data(), static_cast<int>(stored.size()));
        return ConstantTimeEquals(clear.toUtf8(), typed.toUtf8()) ? ECheck::PlainTextMatch : ECheck::Mismatch;
    }

    const QByteArray body = QByteArray::fromStdString(stored.substr(sizeof(kPrefix) - 1));
    const QList<QByteArray> parts = body.split('$');
    if (parts.size() != 3)
        return ECheck::Damaged;
    bool numeric = false;
    const int iterations = parts[0].toInt(&numeric);
    // The work grows with this count, so it is bounded before any derivation starts.
    if (!numeric || iterations < kMinIterations || iterations > kMaxIterations)
        return ECheck::Damaged;
    if (!IsHex(parts[1]) || !IsHex(parts[2]) || parts[2].size() != 2 * kKeyBytes)
        return ECheck::Damaged;

    const QByteArray salt = QByteArray::fromHex(parts[1]);
    const QByteArray expected = QByteArray::fromHex(parts[2]);
    const QByteArray derived = Pbkdf2HmacSha256(typed.toUtf8(), salt, iterations, kKeyBytes);
    // A failed derivation returns an empty array, which differs in length from the expected key
    // and so gives Mismatch.
    return ConstantTimeEquals(derived, expected) ? ECheck::Match : ECheck::Mismatch;
}

} // namespace PasswordHash
