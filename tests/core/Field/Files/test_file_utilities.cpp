/*
 * Checks the helpers that replace, size and hash files, then those that clean text and work out
 * dates and angles. The file tests build on CardTest: Card() gives the path that Write, Read and
 * Exists take, and QCard() gives the form passed to the Qt-based helpers. Some tests ask for a
 * stored file in another letter case to check name matching. The other tests need no card and work
 * on values in memory.
 */
#include "DbaseTestSupport.h"

#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/SG_MiscUtilities.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <sys/stat.h>

using namespace SG_MiscUtilities;

namespace {

// Writes the high half of each byte first, the usual printed form of an MD5 digest; d must point
// to 16 bytes.
std::string Hex(const unsigned char* d)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

bool Exists(const std::string& p)
{
    struct stat info;
    return ::stat(p.c_str(), &info) == 0;
}

} // namespace

class FileUtilitiesTest : public CardTest
{
};

TEST_F(FileUtilitiesTest, RenameReplacesTargetAndKeepsItWhenSourceMissing)
{
    const std::string a = Card("a.dbf"), b = Card("b.dbf");
    Write(b, "old target");
    // The target is written first, so a rename that removed it before finding the source missing
    // would fail the next check.
    EXPECT_FALSE(RenameFileReplacing(QCard("missing.dbf"), QString::fromStdString(b)));
    EXPECT_EQ("old target", Read(b));

    Write(a, "new contents");
    EXPECT_TRUE(RenameFileReplacing(QString::fromStdString(a), QString::fromStdString(b)));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ("new contents", Read(b));
}

TEST_F(FileUtilitiesTest, RenameOntoFolderFailsAndLeavesBoth)
{
    const std::string a = Card("a.txt"), dir = Card("folder");
    Write(a, "x");
    // The inner folder makes the target non-empty and shows afterwards that its contents were left
    // alone.
    std::filesystem::create_directories(dir + "/inner");
    EXPECT_FALSE(RenameFileReplacing(QString::fromStdString(a), QString::fromStdString(dir)));
    EXPECT_EQ("x", Read(a));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/inner"));
}

TEST_F(FileUtilitiesTest, RenameOnCardMatchesTargetCaseAsFatDoes)
{
    Write(Card("Fields/SWATHS.DBF"), "stored");
    Write(Card("Fields/new.dbf"), "fresh");
    EXPECT_TRUE(RenameFileReplacing(QCard("fields/new.dbf"), QCard("fields/Swaths.dbf")));
    EXPECT_EQ("fresh", Read(Card("Fields/SWATHS.DBF")));
    // Where the host ignores case, both spellings find the same file, so testing the mixed-case
    // name alone would fail there.
    EXPECT_FALSE(Exists(Card("Fields/Swaths.dbf")) && !Exists(Card("Fields/SWATHS.DBF")));
}

TEST_F(FileUtilitiesTest, RenameRefusedWhileCardCannotBeWritten)
{
    Write(Card("a.dbf"), "a");
    Platform::Card::SetWritable(false);
    // A failed EXPECT does not end the test, so the card is still made writable again below.
    EXPECT_FALSE(RenameFileReplacing(QCard("a.dbf"), QCard("b.dbf")));
    Platform::Card::SetWritable(true);
    EXPECT_EQ("a", Read(Card("a.dbf")));
}

TEST_F(FileUtilitiesTest, FileSizeOfFilesFoldersAndMissing)
{
    // The explicit length keeps the bytes after the NUL; without it the string would end at "ab"
    // and the size would be 2.
    Write(Card("five.bin"), std::string("ab\0de", 5));
    EXPECT_EQ(5, FileSize(QCard("five.bin")));
    EXPECT_EQ(5, FileSize(QCard("FIVE.BIN")));
    // A folder, a missing file and an empty name all give 0, so the size alone cannot tell them
    // from an empty file.
    EXPECT_EQ(0, FileSize(QString::fromStdString(m_card)));
    EXPECT_EQ(0, FileSize(QCard("nothing.bin")));
    EXPECT_EQ(0, FileSize(QString()));
}

TEST_F(FileUtilitiesTest, Md5OfFilesMatchesRfcVectors)
{
    unsigned char digest[16];
    Write(Card("empty"), "");
    ASSERT_TRUE(ComputeFileMd5(Card("empty").c_str(), digest));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(digest));

    Write(Card("abc"), "abc");
    ASSERT_TRUE(ComputeFileMd5(Card("abc").c_str(), digest));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(digest));

    // RFC 1321 test suite: 8 times "1234567890", over line breaks and NULs the
    // digest must see every byte, so two files differing only there differ.
    Write(Card("digits"), "12345678901234567890123456789012345678901234567890123456789012345678901234567890");
    ASSERT_TRUE(ComputeFileMd5(Card("digits").c_str(), digest));
    EXPECT_EQ("57edf4a22be3c955ac49da2e2107b67a", Hex(digest));

    std::string big(100000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 97)
        big[i] = '\n';
    big[5000] = '\0';
    Write(Card("big1"), big);
    // The two files differ in this byte alone, well past the NUL at 5000, so a digest that stopped
    // at the NUL would come out equal for both.
    big[70000] = 'y';
    Write(Card("big2"), big);
    unsigned char d1[16], d2[16];
    ASSERT_TRUE(ComputeFileMd5(Card("big1").c_str(), d1));
    ASSERT_TRUE(ComputeFileMd5(Card("big2").c_str(), d2));
    EXPECT_NE(0, std::memcmp(d1, d2, 16));

    EXPECT_FALSE(ComputeFileMd5(nullptr, digest));
    EXPECT_FALSE(ComputeFileMd5(Card("missing").c_str(), digest));
}

TEST(FileHelpers, IsOpenAndRemoveTabsAndLineBreaks)
{
    QString text = QString::fromLatin1("a\tb\r\nc");
    RemoveTabsAndLineBreaks(text);
    EXPECT_EQ(QStringLiteral("abc"), text);
    QString plain = QStringLiteral("no breaks here");
    RemoveTabsAndLineBreaks(plain);
    EXPECT_EQ(QStringLiteral("no breaks here"), plain);

    QFile file;
    EXPECT_FALSE(IsOpen(file));
}

TEST(DateHelpers, ExpandTwoDigitYear)
{
    // Dates are ddmmyy integers, so 10190 is 1 January of year 90 with its leading zero gone. The
    // cases fix the turning point: 90 becomes 2090, but 91 becomes 1991.
    const int cases[][2] = {{170908, 17092008}, {311299, 31121999}, {10190, 1012090}, {10100, 1012000}, {311291, 31121991}};
    for (const auto& c : cases) {
        int date = c[0];
        ExpandTwoDigitYear(date);
        EXPECT_EQ(c[1], date) << c[0];
    }
}

TEST(DateHelpers, SecondsSince1970IsWallClockDifference)
{
    EXPECT_DOUBLE_EQ(0.0, SecondsSince1970(QDateTime(QDate(1970, 1, 1), QTime(0, 0))));
    EXPECT_DOUBLE_EQ(86400.0 + 3661.5, SecondsSince1970(QDateTime(QDate(1970, 1, 2), QTime(1, 1, 1, 500))));
    // 2008-09-17 12:00 wall clock, whatever the time zone or daylight saving
    EXPECT_DOUBLE_EQ(1221652800.0, SecondsSince1970(QDateTime(QDate(2008, 9, 17), QTime(12, 0))));
    // An invalid date gives 0, the same as the start of 1970.
    EXPECT_EQ(0.0, SecondsSince1970(QDateTime()));
}

TEST(AngleHelpers, NormaliseAngle)
{
    const double pi = M_PI;
    // The second argument is the low end of a full-turn range whose high end is excluded: from 0,
    // -pi/2 becomes 3pi/2 and 2pi becomes 0. The null value 1e308 passes through unchanged.
    EXPECT_DOUBLE_EQ(3 * pi / 2, NormaliseAngle(-pi / 2, 0));
    EXPECT_NEAR(pi / 2, NormaliseAngle(pi / 2 + 6 * pi, 0), 1e-12);
    EXPECT_DOUBLE_EQ(-pi + 0.25, NormaliseAngle(pi + 0.25, -pi));
    EXPECT_DOUBLE_EQ(0.0, NormaliseAngle(2 * pi, 0));
    EXPECT_EQ(1e308, NormaliseAngle(1e308, 0));
    // far-out angles come back in range at once
    const double far = NormaliseAngle(1e12, 0);
    EXPECT_GE(far, 0.0);
    EXPECT_LT(far, 2 * pi);
    EXPECT_NEAR(std::fmod(1e12, 2 * pi), far, 1e-3);
    // Neighbouring doubles near 1e300 lie far more than a turn apart, so only a finite result is
    // asked for.
    const double huge = NormaliseAngle(1e300, 0);
    EXPECT_TRUE(std::isfinite(huge));
}

TEST(AngleHelpers, IsReverseHeading)
{
    const double pi = M_PI;
    EXPECT_TRUE(IsReverseHeading(0, pi));
    EXPECT_FALSE(IsReverseHeading(0, pi / 2));
    // Exactly a quarter turn to either side is not reverse. Differences are taken round the
    // circle, so 0.1 and 2pi - 0.1 are just 0.2 apart, and a null heading on either side gives
    // false.
    EXPECT_FALSE(IsReverseHeading(0, 3 * pi / 2));
    EXPECT_TRUE(IsReverseHeading(3 * pi / 2 + 0.1, pi / 2));
    EXPECT_FALSE(IsReverseHeading(0.1, 2 * pi - 0.1));
    EXPECT_FALSE(IsReverseHeading(1e308, 0));
    EXPECT_FALSE(IsReverseHeading(0, 1e308));
}
