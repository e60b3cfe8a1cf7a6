#ifndef UTILITIES_PASSWORDHASH_H
#define UTILITIES_PASSWORDHASH_H

// Passwords are never kept in clear: a stored password is one text
//   "pbkdf2-sha256$<iterations>$<salt as hex>$<derived key as hex>"
// made with PBKDF2-HMAC-SHA256 (RFC 8018) over the password's UTF-8 bytes and
// a random 16-byte salt. A check derives the key again and compares it in
// constant time.

#include <QByteArray>
#include <QString>

#include <string>

namespace PasswordHash {

const int kIterations = 10000;
const int kSaltBytes = 16;
const int kKeyBytes = 32;
// Stored texts outside this range are refused, so a damaged or hostile
// settings file can neither weaken the check nor stall the display.
const int kMinIterations = 1000;
const int kMaxIterations = 1000000;

// PBKDF2 with HMAC-SHA256. Empty result when iterations or keyLength < 1.
QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int keyLength);

// A new stored text for the password, with a fresh random salt.
std::string Hash(const QString& password);
// The same with a given salt and count (tests and migrations).
std::string HashWithSalt(const QString& password, const QByteArray& salt, int iterations);

// Whether the text has the form of a stored hash (it may still be damaged).
bool LooksHashed(const std::string& stored);

enum class ECheck {
    Match,          // the typed text is the password
    Mismatch,       // it is not
    PlainTextMatch, // the stored text is an old clear-text password and the typed text equals it
    Damaged,        // the stored text has the hash form but cannot be read; nothing matches it
    Empty,          // no password is stored; nothing matches
};

// Checks a typed password against a stored text. A stored text without the
// hash form is an old clear-text value (Latin-1, as the settings files hold
// text); it is compared in constant time too and reported as PlainTextMatch
// so that the caller replaces it with its hash.
ECheck Check(const std::string& stored, const QString& typed);

// Constant-time equality of two byte strings (the time depends on the
// lengths only).
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace PasswordHash

#endif
