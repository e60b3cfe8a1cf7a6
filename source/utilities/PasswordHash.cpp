#include "utilities/PasswordHash.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <cstring>

namespace PasswordHash {

namespace {

const char kPrefix[] = "pbkdf2-sha256$";

// SHA-256 (FIPS 180-4), enough of it for HMAC over short messages.
constexpr int kShaBlockBytes = 64;
constexpr int kShaDigestBytes = 32;

const quint32 kShaK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The state after the key block of one HMAC side.
struct SShaState
{
    quint32 h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

inline quint32 Rotr(quint32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

void ShaCompress(quint32 h[8], const quint8 block[kShaBlockBytes])
{
    quint32 w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (quint32(block[4 * i]) << 24) | (quint32(block[4 * i + 1]) << 16) | (quint32(block[4 * i + 2]) << 8) |
               quint32(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const quint32 s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const quint32 s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    quint32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const quint32 t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kShaK[i] + w[i];
        const quint32 t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

void PutDigest(const quint32 h[8], quint8 out[kShaDigestBytes])
{
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = quint8(h[i] >> 24);
        out[4 * i + 1] = quint8(h[i] >> 16);
        out[4 * i + 2] = quint8(h[i] >> 8);
        out[4 * i + 3] = quint8(h[i]);
    }
}

// Hashes the message after the state's key block (one block already done)
// and writes the digest; out may be the message.
void ShaFinish(const SShaState& start, const quint8* message, int length, quint8 out[kShaDigestBytes])
{
    quint32 h[8];
    std::memcpy(h, start.h, sizeof h);
    quint8 block[kShaBlockBytes];
    const quint64 bits = quint64(kShaBlockBytes + length) * 8;
    int done = 0;
    while (length - done >= kShaBlockBytes) {
        ShaCompress(h, message + done);
        done += kShaBlockBytes;
    }
    const int rest = length - done;
    std::memcpy(block, message + done, size_t(rest));
    block[rest] = 0x80;
    if (rest + 1 > kShaBlockBytes - 8) {
        std::memset(block + rest + 1, 0, size_t(kShaBlockBytes - rest - 1));
        ShaCompress(h, block);
        std::memset(block, 0, kShaBlockBytes - 8);
    } else {
        std::memset(block + rest + 1, 0, size_t(kShaBlockBytes - 8 - rest - 1));
    }
    for (int i = 0; i < 8; ++i)
        block[kShaBlockBytes - 1 - i] = quint8(bits >> (8 * i));
    ShaCompress(h, block);
    PutDigest(h, out);
}

// u = HMAC(key, u) for a 32-byte u: one compression on each side.
void HmacOfDigest(const SShaState& inner, const SShaState& outer, quint8 u[kShaDigestBytes])
{
    ShaFinish(inner, u, kShaDigestBytes, u);
    ShaFinish(outer, u, kShaDigestBytes, u);
}

bool IsHex(const QByteArray& text)
{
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

    // HMAC's two padded key blocks are hashed once; every iteration then
    // costs two compressions of a 32-byte message, without allocation.
    QByteArray key = password;
    if (key.size() > kShaBlockBytes)
        key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    quint8 pad[kShaBlockBytes];
    SShaState inner;
    SShaState outer;
    for (int i = 0; i < kShaBlockBytes; ++i)
        pad[i] = quint8((i < key.size() ? quint8(key[i]) : 0) ^ 0x36);
    ShaCompress(inner.h, pad);
    for (int i = 0; i < kShaBlockBytes; ++i)
        pad[i] = quint8(pad[i] ^ 0x36 ^ 0x5c);
    ShaCompress(outer.h, pad);
    std::memset(pad, 0, sizeof pad);
    key.fill('\0');

    QByteArray derived;
    derived.reserve(keyLength + kShaDigestBytes);
    for (quint32 block = 1; derived.size() < keyLength; ++block) {
        // U1 = HMAC(password, salt || block), the message of any length.
        QByteArray first = salt;
        first.append(char((block >> 24) & 0xFF));
        first.append(char((block >> 16) & 0xFF));
        first.append(char((block >> 8) & 0xFF));
        first.append(char(block & 0xFF));
        quint8 u[kShaDigestBytes];
        ShaFinish(inner, reinterpret_cast<const quint8*>(first.constData()), first.size(), u);
        ShaFinish(outer, u, kShaDigestBytes, u);
        quint8 t[kShaDigestBytes];
        std::memcpy(t, u, sizeof t);
        for (int i = 1; i < iterations; ++i) {
            HmacOfDigest(inner, outer, u);
            for (int j = 0; j < kShaDigestBytes; ++j)
                t[j] = quint8(t[j] ^ u[j]);
        }
        derived.append(reinterpret_cast<const char*>(t), kShaDigestBytes);
    }
    derived.truncate(keyLength);
    return derived;
}

std::string HashWithSalt(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray key = Pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kKeyBytes);
    QByteArray text(kPrefix);
    text += QByteArray::number(iterations);
    text += '$';
    text += salt.toHex();
    text += '$';
    text += key.toHex();
    return text.toStdString();
}

std::string Hash(const QString& password)
{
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
        const QString clear = QString::fromLatin1(stored.data(), static_cast<int>(stored.size()));
        return ConstantTimeEquals(clear.toUtf8(), typed.toUtf8()) ? ECheck::PlainTextMatch : ECheck::Mismatch;
    }

    const QByteArray body = QByteArray::fromStdString(stored.substr(sizeof(kPrefix) - 1));
    const QList<QByteArray> parts = body.split('$');
    if (parts.size() != 3)
        return ECheck::Damaged;
    bool numeric = false;
    const int iterations = parts[0].toInt(&numeric);
    if (!numeric || iterations < kMinIterations || iterations > kMaxIterations)
        return ECheck::Damaged;
    if (!IsHex(parts[1]) || !IsHex(parts[2]) || parts[2].size() != 2 * kKeyBytes)
        return ECheck::Damaged;

    const QByteArray salt = QByteArray::fromHex(parts[1]);
    const QByteArray expected = QByteArray::fromHex(parts[2]);
    const QByteArray derived = Pbkdf2HmacSha256(typed.toUtf8(), salt, iterations, kKeyBytes);
    return ConstantTimeEquals(derived, expected) ? ECheck::Match : ECheck::Mismatch;
}

} // namespace PasswordHash
