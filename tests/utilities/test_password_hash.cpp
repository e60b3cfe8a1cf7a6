// Password hashing: PBKDF2-HMAC-SHA256 against the published test vectors,
// the stored form, and the checks of typed passwords.

#include "utilities/PasswordHash.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>

#include <set>
#include <string>

namespace {

// One derivation and its expected key. The length counts bytes and the hex text has two digits for
// each, so a length of 64 needs 128 digits.
struct SVector {
    const char* password;
    const char* salt;
    int iterations;
    int length;
    const char* hex;
};

// RFC 7914, section 11, and the widely published 4096-iteration vector.
const SVector kVectors[] = {
    {"passwd", "salt", 1, 64,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000, 64,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
};

// PBKDF2 written out plainly over Qt's HMAC, to compare with at the edges of
// the hash's 64-byte blocks (long keys, salts that spill into a second block).
QByteArray ReferencePbkdf2(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray derived;
    // Blocks are numbered from 1 and give 32 bytes each. A length of 40 takes two blocks, 64
    // bytes, which the final left() cuts to 40.
    for (quint32 block = 1; derived.size() < length; ++block) {
        QByteArray message = salt;
        // The block number follows the salt as four bytes, highest first: block 1 appends 00 00 00
        // 01.
        for (int shift : {24, 16, 8, 0})
            message.append(char((block >> shift) & 0xFF));
        QByteArray u = QMessageAuthenticationCode::hash(message, password, QCryptographicHash::Sha256);
        QByteArray t = u;
        // Starts at 1 because the hash of salt and block number already was the first iteration;
        // with a count of 1 the loop does not run.
        for (int i = 1; i < iterations; ++i) {
            // The message comes first and the key second: the password is the key in every round,
            // and only the message changes.
            u = QMessageAuthenticationCode::hash(u, password, QCryptographicHash::Sha256);
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        derived += t;
    }
    return derived.left(length);
}

TEST(PasswordHash, DerivesThePublishedVectors)
{
    for (const SVector& v : kVectors) {
        SCOPED_TRACE(v.password);
        const QByteArray key = PasswordHash::Pbkdf2HmacSha256(v.password, v.salt, v.iterations, v.length);
        EXPECT_EQ(key.toHex().toStdString(), v.hex);
    }
    // A count or a length of zero gives an empty key, so a caller has to treat an empty result as
    // a failure.
    EXPECT_TRUE(PasswordHash::Pbkdf2HmacSha256("p", "s", 0, 32).isEmpty());
    EXPECT_TRUE(PasswordHash::Pbkdf2HmacSha256("p", "s", 1, 0).isEmpty());
}

TEST(PasswordHash, KeysAndSaltsAroundTheBlockSizeDeriveAsHmacDoes)
{
    // HMAC pads a key of up to 64 bytes with zeros but hashes a longer one first, so 64 and 65
    // take different paths.
    for (int keyLength : {0, 1, 63, 64, 65, 130}) {
        // The hashed message is the salt plus four bytes of block number, and SHA-256 padding
        // needs at least nine more. A salt of 51 gives 51 + 4 + 9 = 64 and just fits a block; 52
        // spills into another.
        for (int saltLength : {0, 16, 51, 52, 55, 56, 60, 64, 119, 120}) {
            SCOPED_TRACE(::testing::Message() << keyLength << " " << saltLength);
            const QByteArray key(keyLength, 'k');
            QByteArray salt(saltLength, 's');
            // The step of 7 is odd, so even after wrapping at 256 no two bytes of a salt are
            // equal, and a misplaced byte changes the key.
            for (int i = 0; i < saltLength; ++i)
                salt[i] = char(i * 7 + 1);
            // Three iterations and 40 bytes are the cheap way to cover both the repeated rounds
            // and a second, cut block.
            EXPECT_EQ(PasswordHash::Pbkdf2HmacSha256(key, salt, 3, 40).toHex(),
                      ReferencePbkdf2(key, salt, 3, 40).toHex());
        }
    }
}

TEST(PasswordHash, StoredFormHasItsSaltAndCount)
{
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const std::string stored = PasswordHash::HashWithSalt("password", salt, 4096);
    // Four fields joined by $: the scheme, the iteration count, the salt in hex and the 32-byte
    // key in hex.
    EXPECT_EQ(stored, "pbkdf2-sha256$4096$000102030405060708090a0b0c0d0e0f$" +
                          PasswordHash::Pbkdf2HmacSha256("password", salt, 4096, 32).toHex().toStdString());
    // Check gets no salt or count, so it has to take both from the stored text.
    EXPECT_EQ(PasswordHash::Check(stored, "password"), PasswordHash::ECheck::Match);
}

TEST(PasswordHash, EveryHashHasItsOwnSaltAndVerifies)
{
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const std::string stored = PasswordHash::Hash("same password");
        EXPECT_TRUE(PasswordHash::LooksHashed(stored));
        EXPECT_EQ(stored.find("same password"), std::string::npos);
        // The password is the same each time, so the stored texts can differ only through their
        // salts; insert reports false for a repeat.
        EXPECT_TRUE(seen.insert(stored).second) << "salt repeated";
        EXPECT_EQ(PasswordHash::Check(stored, "same password"), PasswordHash::ECheck::Match);
        EXPECT_EQ(PasswordHash::Check(stored, "same passwordX"), PasswordHash::ECheck::Mismatch);
        EXPECT_EQ(PasswordHash::Check(stored, "Same password"), PasswordHash::ECheck::Mismatch);
        EXPECT_EQ(PasswordHash::Check(stored, ""), PasswordHash::ECheck::Mismatch);
    }
}

TEST(PasswordHash, NonAsciiPasswordsAreHashedAsUtf8)
{
    // The u with umlaut takes two bytes in UTF-8 and the euro sign three. The euro sign does not
    // exist in Latin-1, so a conversion through Latin-1 would lose it.
    const QString typed = QString::fromUtf8("Fl\xc3\xbc" "gel\xe2\x82\xac");
    const std::string stored = PasswordHash::Hash(typed);
    EXPECT_EQ(PasswordHash::Check(stored, typed), PasswordHash::ECheck::Match);
    EXPECT_EQ(PasswordHash::Check(stored, QString::fromUtf8("Flugel")), PasswordHash::ECheck::Mismatch);
}

TEST(PasswordHash, ClearTextAndDamagedStoredValues)
{
    EXPECT_EQ(PasswordHash::Check("", "x"), PasswordHash::ECheck::Empty);
    // An empty stored value is reported as Empty even when nothing was typed, so two empty texts
    // never count as a match.
    EXPECT_EQ(PasswordHash::Check("", ""), PasswordHash::ECheck::Empty);
    // A stored value without the scheme prefix is compared as clear text. Its match has a result
    // of its own, so a caller can tell it from a hashed one.
    EXPECT_EQ(PasswordHash::Check("old secret", "old secret"), PasswordHash::ECheck::PlainTextMatch);
    EXPECT_EQ(PasswordHash::Check("old secret", "old secre"), PasswordHash::ECheck::Mismatch);
    // The stored byte e9 is the accented e in Latin-1 and is not valid UTF-8 by itself, while the
    // typed text would be c3 a9. The match shows that old values in Latin-1 are still recognised.
    EXPECT_EQ(PasswordHash::Check("caf\xe9", QString::fromUtf8("caf\xc3\xa9")), PasswordHash::ECheck::PlainTextMatch);

    const std::string good = PasswordHash::HashWithSalt("pw", QByteArray(16, 'a'), 1000);
    // The prefix alone marks a value as hashed, however little follows it. From the third entry
    // on, each breaks one part and keeps the rest well formed, so no check can hide behind
    // another; the last only adds a fifth field.
    const std::string damaged[] = {
        "pbkdf2-sha256$",
        "pbkdf2-sha256$10000$",
        "pbkdf2-sha256$abc$00112233$" + std::string(64, '0'),
        "pbkdf2-sha256$10$00112233$" + std::string(64, '0'),         // too few iterations
        "pbkdf2-sha256$2000000000$00112233$" + std::string(64, '0'), // would stall the display
        "pbkdf2-sha256$10000$0011223$" + std::string(64, '0'),       // odd salt
        "pbkdf2-sha256$10000$00112233$" + std::string(63, '0'),      // short key
        "pbkdf2-sha256$10000$00112233$" + std::string(64, 'g'),
        "pbkdf2-sha256$10000$$" + std::string(64, '0'),
        good + "$extra",
    };
    for (const std::string& stored : damaged) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(PasswordHash::Check(stored, "pw"), PasswordHash::ECheck::Damaged);
        // A value with the prefix must not fall back to the clear-text comparison, or the damaged
        // text would serve as its own password.
        EXPECT_EQ(PasswordHash::Check(stored, QString::fromStdString(stored)), PasswordHash::ECheck::Damaged);
    }
    // The untouched value matches, so the added field alone made the last entry damaged, and a
    // count of 1000 is accepted where 10 is not.
    EXPECT_EQ(PasswordHash::Check(good, "pw"), PasswordHash::ECheck::Match);
}

TEST(PasswordHash, ConstantTimeEquality)
{
    EXPECT_TRUE(PasswordHash::ConstantTimeEquals("", ""));
    EXPECT_TRUE(PasswordHash::ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(PasswordHash::ConstantTimeEquals("abc", "abd"));
    EXPECT_FALSE(PasswordHash::ConstantTimeEquals("abc", "ab"));
    EXPECT_FALSE(PasswordHash::ConstantTimeEquals("ab", "abc"));
    // The explicit length keeps the zero byte and what follows it; a comparison as C strings would
    // stop after the a and find the two equal.
    EXPECT_FALSE(PasswordHash::ConstantTimeEquals(QByteArray("a\0b", 3), QByteArray("a\0c", 3)));
}

TEST(PasswordHash, ACheckTakesAFractionOfASecond)
{
    // Hash chooses the iteration count itself, so the check below costs as much as one of an
    // ordinary stored password. The timer starts only afterwards, which leaves the hashing out of
    // the measurement.
    const std::string stored = PasswordHash::Hash("timing");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(PasswordHash::Check(stored, "timing"), PasswordHash::ECheck::Match);
    const qint64 ms = timer.elapsed();
    // Puts the measured time into the test report, where it can be read even when the test passes.
    RecordProperty("check_ms", static_cast<int>(ms));
    EXPECT_LT(ms, 5000); // generous: sanitizer builds are slow
}

} // namespace
