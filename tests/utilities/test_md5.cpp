#include "utilities/Md5.h"

#include "TempRoot.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Hex(const unsigned char digest[16])
{
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return std::string(text, 32);
}

// The digest of the bytes fed in pieces of the given size (0: all at once).
std::string DigestInPieces(const std::string& bytes, std::size_t piece)
{
    MD5_CTX context;
    MD5Init(&context);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (piece == 0) {
        MD5Update(&context, data, static_cast<unsigned int>(bytes.size()));
    } else {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            MD5Update(&context, data + at, static_cast<unsigned int>(n));
        }
    }
    unsigned char digest[16];
    MD5Final(digest, &context);
    return Hex(digest);
}

// The digest of a file read in pieces of 16384 bytes, as the file-digest
// function of the field files reads it.
std::string FileDigest(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    MD5_CTX context;
    MD5Init(&context);
    std::vector<char> buffer(16384);
    for (;;) {
        const qint64 got = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (got <= 0)
            break;
        MD5Update(&context, reinterpret_cast<const unsigned char*>(buffer.data()),
                  static_cast<unsigned int>(got));
    }
    unsigned char digest[16];
    MD5Final(digest, &context);
    return Hex(digest);
}

// Bytes that are not all alike: a simple linear congruential sequence.
std::string Pseudorandom(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525U + 1013904223U;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

} // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, RfcTestSuite)
{
    struct Vector
    {
        const char* message;
        const char* digest;
    };
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890"
         "1234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(DigestInPieces(v.message, 0), v.digest) << "message \"" << v.message << "\"";
}

// Padding sits at the 55/56/64-byte block edges; every piece size must give
// the digest of the whole, including pieces that straddle the block buffer.
TEST(Md5, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    for (std::size_t size : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 100000u}) {
        const std::string bytes = Pseudorandom(size, static_cast<std::uint32_t>(size));
        const std::string whole = DigestInPieces(bytes, 0);
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 4096u, 16384u})
            EXPECT_EQ(DigestInPieces(bytes, piece), whole) << size << " bytes in pieces of " << piece;
    }
    // A million 'a' characters: the long-message check of many MD5 suites.
    EXPECT_EQ(DigestInPieces(std::string(1000000, 'a'), 16384), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, FinalClearsTheContext)
{
    MD5_CTX context;
    MD5Init(&context);
    const unsigned char byte = 'x';
    MD5Update(&context, &byte, 1);
    unsigned char digest[16];
    MD5Final(digest, &context);
    MD5_CTX zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof(zero)), 0);
}

// Agreement with the system's md5sum on an empty file, one byte and several MB.
TEST(Md5, AgreesWithMd5sum)
{
    const QString md5sum = QStandardPaths::findExecutable("md5sum");
    if (md5sum.isEmpty())
        GTEST_SKIP() << "md5sum is not installed";

    TempRoot root;
    const std::pair<const char*, std::size_t> files[] = {
        {"/empty file.bin", 0}, {"/one byte.bin", 1}, {"/several MB.bin", 5 * 1024 * 1024 + 77}};
    for (const auto& [name, size] : files) {
        const std::string path = root.path(name);
        TempRoot::WriteFile(path, Pseudorandom(size, 12345U));

        QProcess process;
        // An argument vector: the file name never passes through a shell.
        process.start(md5sum, QStringList{QString::fromStdString(path)});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0);
        const std::string expected = process.readAllStandardOutput().left(32).toStdString();
        EXPECT_EQ(FileDigest(path), expected) << name;
    }
}
