// The ECU firmware file reader: header and image mode, its failures and
// their line numbers, and its images against the srecord tools' (srec_cat,
// srec_info) on generated and on real files.

#include "core/FWUpload/SRecordFile.h"

#include "FirmwareTools.h"
#include "../../libs/records/SRecordDamage.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

using namespace FirmwareTools;

namespace {

// Runs CSRecordFile on small firmware files written to a temporary directory and compares its
// error text, hardware ID, version and blocks with expected values or with the srecord tools'
// output. A test builds its text from Record() and Lines(), passes it to Load(), checks HasError()
// and then reads the image back through Blocks(). The root member supplies both the directory and
// the log text that some tests search. A reader object does not throw on a bad file here: the
// failure stays in it as HasError() and GetErrorText().
class SRecordFile : public ::testing::Test
{
protected:
    // With the default name, a later call in the same test writes to the same path, so a file that
    // must stay beside another one needs its own name.
    std::string Write(const std::string& text, const std::string& name = "fw.s28")
    {
        const std::string path = root.dir() + "/" + name;
        WriteBytes(path, text);
        return path;
    }
    // The flag picks the mode: true loads the whole image into blocks, false is header mode, which
    // yields the hardware ID and perhaps a version but no blocks.
    std::unique_ptr<CSRecordFile> Load(const std::string& text, bool image = true)
    {
        return std::make_unique<CSRecordFile>(QString::fromStdString(Write(text)), image);
    }
    // Rebuilds the image by joining the blocks in index order. SelectBlock() must come before
    // CopyBlockBytes(), because it sets the block that is copied from and returns its length. An
    // empty last block adds nothing. Afterwards the last block is still selected, so a caller that
    // wants another one must select it again.
    static std::vector<std::uint8_t> Blocks(CSRecordFile& f)
    {
        std::vector<std::uint8_t> all;
        for (std::uint16_t i = 0; i < f.GetBlockCount(); ++i) {
            const std::uint16_t n = f.SelectBlock(i);
            std::vector<std::uint8_t> b(n);
            f.CopyBlockBytes(b.data(), 0, n);
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }
    // The line end also follows the last line. Tests that need a file without a final line end
    // therefore put their text together by hand.
    static std::string Lines(const std::vector<std::string>& lines, const char* end = "\n")
    {
        std::string s;
        for (const std::string& l : lines)
            s += l + end;
        return s;
    }

    // The bytes srec_cat reads from a file, from its lowest address to its
    // highest, gaps 0xFF; false when srec_cat refuses it. Read from its hex
    // dump: "AAAAAAAA: " and 16 columns of "XX " or three blanks.
    static bool SrecCatImage(const std::string& file, std::uint32_t& low, std::string& bytes)
    {
        QByteArray dump;
        // On refusal low and bytes keep their old values, so a caller must look at the result
        // first.
        if (!RunTool("srec_cat", {QString::fromStdString(file), "-o", "-", "-hex-dump"}, &dump))
            return false;
        std::map<std::uint64_t, char> at;
        for (const QByteArray& line : dump.split('\n')) {
            // A dump row has its colon at index 8, right after the eight address digits. Other
            // lines, such as the empty piece after the last line end, are passed over.
            if (line.size() < 10 || line[8] != ':')
                continue;
            const std::uint64_t address = line.left(8).toULongLong(nullptr, 16);
            // Column i starts at character 10 + 3 * i, so column 0 is at 10 and column 15 at 55.
            // The size test makes sure both digits are there, and a '#' ends the byte columns.
            for (int i = 0; i < 16 && 10 + 3 * i + 1 < line.size() && line[10 + 3 * i] != '#'; ++i) {
                bool ok = false;
                // A blank column fails the conversion, so its address stays out of the map and
                // later shows up as a 0xFF gap.
                const int b = line.mid(10 + 3 * i, 2).toInt(&ok, 16);
                if (ok)
                    at[address + static_cast<std::uint64_t>(i)] = static_cast<char>(b);
            }
        }
        bytes.clear();
        // The map is sorted by address, so its first key is the lowest address and its last key
        // the highest. A file without data gives low 0 and no bytes.
        low = at.empty() ? 0 : static_cast<std::uint32_t>(at.begin()->first);
        // The highest address is inclusive, hence the + 1: bytes at 0x100 and 0x103 make an image
        // of 4, the middle two staying 0xFF.
        if (!at.empty())
            bytes.assign(static_cast<std::size_t>(at.rbegin()->first - low + 1), '\xFF');
        for (const auto& [address, b] : at)
            bytes[static_cast<std::size_t>(address - low)] = b;
        return true;
    }

    LoggedTempRoot root{12};
    const std::string header = Record(0, 0, {'H', 'W', 'I', 'D', '=', '0', '1', '1', '2', ' ', 'W', 'S', 'M', 'T'});
};

// Turns a string into record data, without a terminating zero.
std::vector<std::uint8_t> Text(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

} // namespace

// The ID may stand anywhere in the header text and in either letter case. The digits end at a
// blank or at the end of the text, so "HWID=7" gives 7 while "HWID=" and "HWID= 99" give 0 and are
// still valid. A character such as the G in "12G4" makes it an error, and the ID then stays 0.
TEST_F(SRecordFile, TheHardwareIdOfTheHeader)
{
    // The error text is compared whole, down to the line feed that ends the "not found" message
    // but not the "Invalid" one.
    struct Case {
        const char* text;
        bool valid;
        std::uint16_t id;
        const char* error;
    } cases[] = {
        {"HWID=0112 WSMT", true, 0x112, ""},
        {"xyHWID=abCD", true, 0xABCD, ""},
        {"HWID=12G4", false, 0, "Invalid Target Hardware ID found in S0 Record: Line 2\n  Record MUST contain HWID=xxxx"},
        {"HWID=", true, 0, ""},
        {"HWID= 99", true, 0, ""},
        {"HWID=7", true, 7, ""},
        {"hello", false, 0, "Target Hardware ID not found in S0 Record: Line 2\n  Record Must contain HWID=xxxx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The S0 follows a blank line, which is skipped but counted.
        auto f = Load("\n" + Record(0, 0, Text(c.text)) + "\n" + Record(1, 0, Pattern(16)) + "\n", false);
        EXPECT_EQ(!c.valid, f->HasError());
        EXPECT_EQ(c.id, f->GetHardwareId());
        EXPECT_EQ(QString(c.error), f->GetErrorText());
    }
    // Of the headers above just the first contains WSMT, so this checks that the text behind its
    // ID reaches the log.
    EXPECT_NE(std::string::npos, root.logText().find("Target:  WSMT"));
}

TEST_F(SRecordFile, FailuresNameTheirLine)
{
    std::string badSum = Record(1, 0x10, Pattern(16));
    // The last character belongs to the checksum, so changing it leaves length, address and data
    // as they were.
    badSum.back() = badSum.back() == 'F' ? '0' : static_cast<char>(badSum.back() + 1);
    // The record cut to 14 characters keeps 3 of its 4 data bytes: 8 characters of type, length
    // and address, then 6 of data. Its length field still promises 4 bytes and a checksum, so it
    // fails on length before any checksum can be compared.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"junk\n\n" + header + "\n" + Record(1, 0, Pattern(16)) + "\n" + badSum + "\n",
         "Invalid S-Record: Checksum failure on line 5"},
        {header + "\nS10000\n", "Line does not contain an S-Record: Line 2"},
        {header + "\n" + Record(1, 0, Pattern(4)) + "\nS1000000000000\n",
         "Invalid S-Record: Not Enough characters for Length on line 3"},
        {header + "\n" + Record(1, 0, Pattern(4)) + "\n\n" + Record(1, 4, Pattern(4)) + "\n",
         "Line does not contain an S-Record: Line 3"},
        {header + "\n" + Record(1, 0, Pattern(4)).substr(0, 14) + "\n",
         "Invalid S-Record: Not Enough characters for Length on line 2"},
        {header + "\n" + Record(1, 0x20, Pattern(16)) + "\n" + Record(1, 0x10, Pattern(16)) + "\n",
         "S-Records not in increasing address order: Line 3"},
        {Record(1, 0, Pattern(16)) + "\n", "Data S-records found without an S0 record: Line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto f = Load(c.text);
        EXPECT_TRUE(f->HasError());
        EXPECT_EQ(QString(c.error), f->GetErrorText());
    }
    EXPECT_NE(std::string::npos, root.logText().find("Invalid S-Record: Checksum failure on line 5"));

    CSRecordFile missing(QString::fromStdString(root.dir() + "/none.s28"), true);
    EXPECT_TRUE(missing.HasError());
    EXPECT_EQ(QString::fromStdString("File Cannot be Openned: " + root.dir() + "/none.s28"), missing.GetErrorText());
    // A file of blank lines opens and reads without trouble but never shows a header. The error
    // text is tested by its beginning, and the precise reason is looked for in the log.
    auto empty = Load("\n\n");
    EXPECT_TRUE(empty->HasError());
    EXPECT_TRUE(empty->GetErrorText().startsWith("File processing error: "));
    EXPECT_NE(std::string::npos, root.logText().find("End-of-File Reached without an S0 record"));
}

// The image runs from the first data byte to the last, cut into blocks of 1024 bytes. The block
// count is size / 1024 + 1, so a size that divides evenly ends in an empty block.
TEST_F(SRecordFile, BlocksFollowTheAddresses)
{
    // A gap between two records is 0xFF.
    const std::vector<std::uint8_t> a = Pattern(16, 1), b = Pattern(16, 2);
    auto f = Load(Lines({header, Record(1, 0, a), Record(1, 0x20, b), "S9030000FC"}));
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(1, f->GetBlockCount());
    // 16 bytes at 0, a gap of 16 and 16 bytes at 0x20 make 48.
    ASSERT_EQ(48, f->SelectBlock(0));
    std::vector<std::uint8_t> expected = a;
    expected.insert(expected.end(), 16, 0xFF);
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(expected, Blocks(*f));

    // Data records without data bytes place nothing: neither the start nor
    // the end of the image moves to them.
    f = Load(Lines({header, Record(1, 0x10, {}), Record(1, 0x40, a), Record(1, 0x90, {}), "S5030003F9", "S9030000FC"}));
    // The count record says 3, so the two records without data bytes count as data records
    // although they place nothing in the image.
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(0x40u, f->GetStartAddress());
    EXPECT_EQ(a, Blocks(*f));

    // Exactly 2048 bytes: two full blocks and an empty one; past the
    // blocks, and past a block's length, everything is 0xFF.
    std::vector<std::string> lines = {header};
    const std::vector<std::uint8_t> data = Pattern(2048, 3);
    // 2048 bytes in rows of 32 make 64 records. With the header and the end record the file has 66
    // lines, the number expected in the log summary below.
    for (int i = 0; i < 2048; i += 32)
        lines.push_back(Record(2, 0x30000 + i, std::vector<std::uint8_t>(data.begin() + i, data.begin() + i + 32)));
    lines.push_back("S804000000FB");
    f = Load(Lines(lines, "\r\n"));
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(0x30000u, f->GetStartAddress());
    ASSERT_EQ(3, f->GetBlockCount());
    EXPECT_EQ(1024, f->SelectBlock(0));
    EXPECT_EQ(1024, f->SelectBlock(1));
    EXPECT_EQ(0, f->SelectBlock(2));
    EXPECT_EQ(data, Blocks(*f));
    // Blocks() has left the empty third block selected, so block 1 must be selected again before
    // its end is read.
    EXPECT_EQ(1024, f->SelectBlock(1));
    std::uint8_t tail[4];
    // Offset 1022 of block 1 is image byte 1024 + 1022 = 2046. Two bytes are left in the block,
    // and the other two asked for lie past its end.
    f->CopyBlockBytes(tail, 1022, 4);
    EXPECT_EQ(data[2046], tail[0]);
    EXPECT_EQ(data[2047], tail[1]);
    EXPECT_EQ(0xFF, tail[2]);
    EXPECT_EQ(0xFF, tail[3]);
    // An index past the blocks has length 0. The read that follows must still overwrite tail[0],
    // which holds a data byte from the copy before.
    EXPECT_EQ(0, f->SelectBlock(2048));
    f->CopyBlockBytes(tail, 0, 2);
    EXPECT_EQ(0xFF, tail[0]);
    EXPECT_NE(std::string::npos, root.logText().find("File Summary:  Lines  : 66  Blocks : 3"));
}

TEST_F(SRecordFile, TheVersionComesFromTheLastDataLine)
{
    // The version sits in data bytes 16 and 17 of the last data record, minor number first. Their
    // hex digits are read as decimal ones: 0x30 and 0x04 mean minor 30 and major 4, not 48.
    std::vector<std::uint8_t> d = Pattern(20);
    d[16] = 0x30;
    d[17] = 0x04;
    const std::string last = Record(2, 0x1000, d);
    // An S2 record has 10 characters before its data (type 2, length 2, address 6), so data byte
    // 16 starts at 10 + 32 = 42.
    ASSERT_EQ("3004", last.substr(42, 4));
    // A count record between the data and the end record changes nothing.
    const std::string withEnd = Lines({header, Record(2, 0x0FF0, Pattern(16)), last, "S5030002FA", "S804000000FB"});
    auto f = Load(withEnd);
    // Starting from 9 shows that GetVersion() really writes both values, also where the expected
    // answer is 0.
    std::uint16_t major = 9, minor = 9;
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_TRUE(f->GetVersion(major, minor));
    EXPECT_EQ(4, major);
    EXPECT_EQ(30, minor);
    EXPECT_EQ(0x112, f->GetHardwareId());

    // Without an end record the whole image loads and there is no version.
    f = Load(Lines({header, Record(2, 0x0FF0, Pattern(16)), last}));
    ASSERT_FALSE(f->HasError());
    f->GetVersion(major, minor);
    EXPECT_EQ(0, major);
    EXPECT_EQ(0, minor);
    EXPECT_EQ(16 + 20, f->SelectBlock(0));

    // The version of a long file is read from its tail in header mode.
    std::vector<std::string> lines = {header};
    // The addresses run from 0x0370 to 0x0FE0 in steps of 16, so they join the two records added
    // below without a gap and in rising order.
    for (int i = 0; i < 200; ++i)
        lines.push_back(Record(2, 0x0FF0 - 16 * (200 - i), Pattern(16, i)));
    lines.push_back(Record(2, 0x0FF0, Pattern(16)));
    lines.push_back(last);
    lines.push_back("S804000000FB");
    f = Load(Lines(lines), false);
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    f->GetVersion(major, minor);
    EXPECT_EQ(4, major);
    EXPECT_EQ(30, minor);
    // Header mode reads the version but stores no image, so there are no blocks to select.
    EXPECT_EQ(0, f->GetBlockCount());
}

// Header mode looks for a version only in a file longer than 255 characters. A shorter one is no
// error: it reports version 0.0 there, while image mode finds the 4.
TEST_F(SRecordFile, AShortFileIsNotSearchedForItsVersionInHeaderMode)
{
    std::vector<std::uint8_t> d = Pattern(20);
    d[16] = 0x30;
    d[17] = 0x04;
    const std::string text = Lines({Record(0, 0, Text("HWID=1")), Record(2, 0x1000, d), "S804000000FB"});
    // Guards the premise of the test: if the text grew past this size, header mode would search it
    // and the zeros below would be wrong.
    ASSERT_LE(text.size(), 255u);
    auto f = Load(text, false);
    std::uint16_t major = 9, minor = 9;
    ASSERT_FALSE(f->HasError());
    f->GetVersion(major, minor);
    EXPECT_EQ(0, major);
    EXPECT_EQ(0, minor);
    // The image mode of the same file reads it.
    f = Load(text, true);
    f->GetVersion(major, minor);
    EXPECT_EQ(4, major);
}

TEST_F(SRecordFile, WhatTheFormatAllowsIsRead)
{
    // The last line without a line end, a 514-character line (250 data
    // bytes of an S3 record), and a count record that agrees with the data
    // records before it.
    const std::vector<std::uint8_t> big = Pattern(250, 4), small = Pattern(10, 5);
    const std::string longLine = Record(3, 0x2000, big);
    // The longest record there can be: the length byte is at its limit of 255, made up of 4
    // address, 250 data and 1 checksum byte. In characters that is 2 + 2 + 2 * 255 = 514.
    ASSERT_EQ(514u, longLine.size());
    const std::string text =
        header + "\n" + longLine + "\n" + Record(5, 1, {}) + "\n" + Record(3, 0x2000 + 250, small);
    // The count record stands between the two data records and says 1. It is checked against the
    // records before it, not against the total of 2.
    auto f = Load(text);
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(0x112, f->GetHardwareId());
    std::vector<std::uint8_t> expected = big;
    expected.insert(expected.end(), small.begin(), small.end());
    EXPECT_EQ(expected, Blocks(*f));

    // Longer than any record: refused with its line.
    f = Load(header + "\n" + longLine + "00\n");
    // Two characters more make 516. The line is then refused as no S-record at all, not for
    // characters after its checksum.
    EXPECT_EQ(QString("Line does not contain an S-Record: Line 2"), f->GetErrorText());
}

// Damage that leaves every checksum right: a lost line end, a changed type
// digit, a lost or added line, a character that is no hex digit. Each is
// refused with its line, in image mode and (the file being read to its end)
// in header mode.
TEST_F(SRecordFile, DamageTheChecksumsMissIsRefusedWithItsLine)
{
    const std::string d1 = Record(1, 0x00, Pattern(16, 1)), d2 = Record(1, 0x10, Pattern(16, 2)),
                      d3 = Record(1, 0x20, Pattern(16, 3));
    const std::string count = Record(5, 3, {}), end = "S9030000FC";
    // A data byte 0x05 whose '0' is read as 0 whatever it is.
    std::string notHex = Record(1, 0x30, {0x05, 0x11});
    // Character 8 is the first data digit of an S1 record, after type, length and a four-digit
    // address.
    ASSERT_EQ('0', notHex[8]);
    // A decoder that takes unknown characters for 0 would still get 0x05 here and find the
    // checksum right, so the digit itself has to be tested.
    notHex[8] = 'O';
    // The checksum covers length, address and data but not the type digit, so a record with a
    // changed type still adds up.
    const auto retyped = [](const std::string& record, char type) { return "S" + std::string(1, type) + record.substr(2); };
    struct Case {
        const char* what;
        std::vector<std::string> lines; // after the header, line 2 on
        const char* error;
    } cases[] = {
        {"two records on one line", {d1 + d2, d3, end}, "Invalid S-Record: Characters after the checksum on line 2"},
        {"two records joined by a CR", {d1 + "\r" + d2, d3, end},
         "Invalid S-Record: Characters after the checksum on line 2"},
        {"blanks after the checksum", {d1, d2 + "  ", d3, end},
         "Invalid S-Record: Characters after the checksum on line 3"},
        {"a character after the checksum", {d1, d2 + "0", d3, end},
         "Invalid S-Record: Characters after the checksum on line 3"},
        {"S4", {d1, retyped(d2, '4'), d3, end}, "Invalid S-Record: Record type not recognised on line 3"},
        {"S6", {d1, retyped(d2, '6'), d3, end}, "Invalid S-Record: Record type not recognised on line 3"},
        {"a data record made a second header", {d1, retyped(d2, '0'), d3, end},
         "Invalid S-Record: Second header record on line 3"},
        {"a data record made an end record", {d1, retyped(d2, '9'), d3, end}, "S-Record after the end record: Line 4"},
        {"S7 in mid-file", {d1, "S70500000000FA", d2, d3}, "S-Record after the end record: Line 4"},
        {"S8 in mid-file", {d1, "S804000000FB", d2}, "S-Record after the end record: Line 4"},
        {"a second end record", {d1, d2, d3, end, end}, "S-Record after the end record: Line 6"},
        {"text after the end record", {d1, d2, d3, end, "end of file"}, "Line does not contain an S-Record: Line 6"},
        {"an end record too short for its address", {d1, "S8030000FC"},
         "Invalid S-Record: Not Enough characters for Length on line 3"},
        {"a count too low", {d1, d2, d3, Record(5, 2, {}), end},
         "Invalid S-Record: Record count does not match the data records on line 5"},
        {"a count too high", {d1, d2, d3, Record(5, 4, {}), end},
         "Invalid S-Record: Record count does not match the data records on line 5"},
        {"a data line lost", {d1, d3, count, end},
         "Invalid S-Record: Record count does not match the data records on line 4"},
        {"a data line doubled", {d1, d2, d2, d3, count, end},
         "S-Records not in increasing address order: Line 4"},
        {"a digit that is no hex digit", {d1, notHex, end}, "Invalid S-Record: Not a hexadecimal digit on line 3"},
        {"a blank line between records", {d1, "", d2, end}, "Line does not contain an S-Record: Line 3"},
        {"a header and nothing else", {}, "No data in the file: Line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {header};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // Long enough that header mode reads the records, short enough that
        // it reads them all.
        const std::string text = Lines(lines) + std::string(c.lines.empty() ? 0 : 300 - Lines(lines).size() % 300, '\n');
        // The padding fills the text up to a multiple of 300 characters, for example 120 line
        // feeds after 180 characters of records. Blank lines at the end are allowed, so they add
        // no error of their own.
        auto f = Load(text, true);
        EXPECT_TRUE(f->HasError());
        EXPECT_EQ(QString(c.error), f->GetErrorText());
        EXPECT_NE(std::string::npos, root.logText().find(QString(c.error).toStdString()));
        // Header mode keeps no blocks and so does not compare addresses. The file with nothing but
        // a header is also tried in image mode alone.
        if (c.lines.empty() || std::string(c.error).find("increasing") != std::string::npos)
            continue; // found only by the image's blocks
        f = Load(text, false);
        EXPECT_EQ(QString(c.error), f->GetErrorText()) << "header mode";
    }
}

// Blank lines at the end of a file are no damage: the file lists (header
// mode, which reads the tail) and loads as it would without them.
TEST_F(SRecordFile, BlankLinesMayEndTheFile)
{
    std::vector<std::uint8_t> last = Pattern(20, 9);
    last[16] = 0x05; // version 3.05
    last[17] = 0x03;
    std::vector<std::string> lines = {header};
    for (int i = 0; i < 100; ++i)
        lines.push_back(Record(2, 0x10000 + 16 * i, Pattern(16, i)));
    lines.push_back(Record(2, 0x10000 + 16 * 100, last));
    const std::string records = Lines(lines);
    const std::string withEnd = Lines(lines) + "S804000000FB\n";
    // Each full S2 line takes 45 characters with its line end, so the 100 rows alone come to 4500.
    ASSERT_GT(records.size(), 2000u) << "header mode reads only the tail";
    auto plain = Load(withEnd, true);
    ASSERT_FALSE(plain->HasError()) << plain->GetErrorText().toStdString();
    // The image of the file without blank lines is the reference for the variants below, including
    // the one without an end record.
    const std::vector<std::uint8_t> image = Blocks(*plain);
    struct Case {
        const char* what;
        std::string text;
        bool version;
    } cases[] = {
        {"one blank line", withEnd + "\n", true},
        {"blank lines with CR", withEnd + "\r\n\r\n", true},
        {"a line of blanks", withEnd + "  \t\n", true},
        {"a blank line without a line end", withEnd + "\n   ", true},
        {"more blank lines than the tail header mode reads", withEnd + std::string(3000, '\n'), true},
        {"no end record, a blank line", records + "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto listed = Load(c.text, false);
        ASSERT_FALSE(listed->HasError()) << listed->GetErrorText().toStdString();
        EXPECT_EQ(0x112, listed->GetHardwareId());
        std::uint16_t major = 0, minor = 0;
        listed->GetVersion(major, minor);
        // Without an end record there is no version, and that is not an error: both numbers are 0
        // and the file still lists.
        EXPECT_EQ(c.version ? 3 : 0, major);
        EXPECT_EQ(c.version ? 5 : 0, minor);
        auto loaded = Load(c.text, true);
        ASSERT_FALSE(loaded->HasError()) << loaded->GetErrorText().toStdString();
        EXPECT_EQ(image, Blocks(*loaded));
    }

    // Damage in the tail that header mode reads carries its true line.
    std::vector<std::string> joined = lines;
    joined[99] += joined[100];
    joined.erase(joined.begin() + 100);
    const std::string damaged = Lines(joined) + "S804000000FB\n";
    // Header mode gets here by way of the tail and must still count the lines before it, or its
    // number would differ from that of image mode.
    for (bool image : {false, true}) {
        auto f = Load(damaged, image);
        EXPECT_EQ(QString("Invalid S-Record: Characters after the checksum on line 100"), f->GetErrorText()) << image;
    }
}

TEST_F(SRecordFile, AnImageLargerThanTheBlockTableIsRefused)
{
    // 2048 full blocks load; one byte more does not.
    std::string text = header + "\n";
    const std::vector<std::uint8_t> row = Pattern(128, 6);
    // Rows of 128 bytes put 8 records in a block, 16384 in the whole file.
    for (std::uint32_t a = 0; a < 2048u * 1024u; a += 128)
        text += Record(3, 0x100000 + a, row) + "\n";
    auto f = Load(text + "S70500000000FA\n");
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    // The table is full at 2048 blocks, so here no empty block follows the full ones, unlike in
    // the 2048-byte file of BlocksFollowTheAddresses.
    EXPECT_EQ(2048, f->GetBlockCount());
    EXPECT_EQ(1024, f->SelectBlock(2047));
    // The end record is left out on purpose: data after it would be refused for that reason and
    // not for the size.
    f = Load(text + Record(3, 0x100000 + 2048u * 1024u, {0x42}) + "\n");
    EXPECT_TRUE(f->HasError());
    EXPECT_EQ(QString("Firmware image larger than 2 MB: Line %1").arg(2048 * 8 + 2), f->GetErrorText());
}

// Files srec_cat makes: S1, S2 and S3 addresses, gaps, long records, a
// count record, with and without an end record, LF and CRLF. Their blocks
// are the bytes srec_cat gives for the filled range, and their start
// address is the first address srec_info reports.
TEST_F(SRecordFile, ImagesEqualThoseOfSrecCat)
{
    if (!HaveSrecord())
        GTEST_SKIP() << "srec_cat and srec_info are missing (scripts/install-deps installs srecord)";
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::size_t>> pieces; // address, size
        std::vector<QString> options;
    } cases[] = {
        {"s1 lf", {{0x100, 3000}}, {"-address-length=2"}},
        {"s1 exact blocks", {{0x0, 2048}}, {"-address-length=2", "-obs=16"}},
        {"s2 gaps crlf count end", {{0x12000, 700}, {0x12A00, 900}, {0x13FF0, 40}},
         {"-address-length=3", "-line-termination=crlf", "-enable=data-count", "-execution-start-address=0x12000"}},
        {"s3 long records", {{0x80001000, 5000}, {0x80003000, 1}},
         {"-address-length=4", "-obs=250", "-execution-start-address=0x80001000"}},
        {"s3 crlf", {{0x20000003, 1500}}, {"-address-length=4", "-obs=33", "-line-termination=crlf"}},
    };
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args;
        int n = 0;
        for (const auto& [address, size] : c.pieces) {
            std::string bytes(size, '\0');
            for (char& b : bytes)
                b = static_cast<char>(random() & 0xFF);
            const std::string bin = root.dir() + "/piece" + std::to_string(n++) + ".bin";
            WriteBytes(bin, bytes);
            // The offset applies to the input file named just before it and moves that piece from
            // 0 to its address.
            args << QString::fromStdString(bin) << "-binary" << "-offset" << QString::number(address);
        }
        const std::string file = root.dir() + "/made.s28";
        args << "-header" << "HWID=0112 TEST" << "-o" << QString::fromStdString(file);
        for (const QString& o : c.options)
            args << o;
        QByteArray errors;
        ASSERT_TRUE(RunTool("srec_cat", args, nullptr, &errors)) << errors.toStdString();

        CSRecordFile f(QString::fromStdString(file), true);
        ASSERT_FALSE(f.HasError()) << f.GetErrorText().toStdString();
        EXPECT_EQ(0x112, f.GetHardwareId());

        QByteArray info;
        ASSERT_TRUE(RunTool("srec_info", {QString::fromStdString(file)}, &info));
        // The address ranges follow "Data:" in the output of srec_info, and the first word of the
        // first range is the lowest address in hex.
        const QString data = QString::fromLatin1(info).section("Data:", 1).trimmed();
        bool ok = false;
        const std::uint32_t low = data.section(' ', 0, 0).toUInt(&ok, 16);
        ASSERT_TRUE(ok) << info.toStdString();
        EXPECT_EQ(low, f.GetStartAddress());
        // The end address is exclusive: the last piece of the S2 case starts at 0x13FF0 and has 40
        // bytes, which gives 0x14018.
        std::uint64_t high = 0;
        for (const auto& [address, size] : c.pieces)
            high = std::max<std::uint64_t>(high, address + size);

        const std::string filled = root.dir() + "/filled.bin";
        // The fill puts 0xFF in the gaps between low and high, as the reader does. The negative
        // offset then moves the image down to 0; without it a binary file for 0x80001000 would
        // begin with 2 GB of nothing.
        ASSERT_TRUE(RunTool("srec_cat", {QString::fromStdString(file), "-fill", "0xFF", QString::number(low),
                                     QString::number(high), "-offset", QString("-%1").arg(low), "-o",
                                     QString::fromStdString(filled), "-binary"}));
        const std::string expected = ReadBytes(filled);
        ASSERT_EQ(high - low, expected.size());
        const std::vector<std::uint8_t> blocks = Blocks(f);
        EXPECT_EQ(std::vector<std::uint8_t>(expected.begin(), expected.end()), blocks);
        // The long-record case spans 0x80001000 to 0x80003001, 8193 bytes, so 9 blocks with a
        // single byte in the last.
        EXPECT_EQ(expected.size() / 1024 + 1, f.GetBlockCount());
        for (std::uint16_t i = 0; i + 1 < f.GetBlockCount(); ++i)
            EXPECT_EQ(1024, f.SelectBlock(i));
    }
}

// The samples carry no usable header and must first be refused as they are. With the tools present
// each is then rewritten by srec_cat with a header, and the two images are compared. Without the
// tools the refusals and the bad checksum are still checked.
TEST_F(SRecordFile, RealFiles)
{
    const std::string dir = SharedDataDir();
    if (dir.empty() || !std::filesystem::is_directory(dir + "/srecord"))
        GTEST_SKIP() << "no S-record sample files";
    const bool tools = HaveSrecord();
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/srecord")) {
        if (entry.path().extension() == ".md")
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        // As served: no S0, or no "HWID=" in it, so refused with a text.
        for (bool image : {false, true}) {
            CSRecordFile f(QString::fromStdString(path), image);
            EXPECT_TRUE(f.HasError());
            EXPECT_FALSE(f.GetErrorText().isEmpty());
        }
        const std::string original = ReadBytes(path);
        if (entry.path().filename().string().find("bad_crc") != std::string::npos) {
            // Given a header line, it fails on its own line.
            CSRecordFile f(QString::fromStdString(Write(header + "\r\n" + original, "bad.s28")), true);
            EXPECT_EQ(QString("Invalid S-Record: Checksum failure on line 2"), f.GetErrorText());
            continue;
        }
        if (!tools)
            continue;
        const std::string file = root.dir() + "/real.s28";
        if (!RunTool("srec_cat", {QString::fromStdString(path), "-header", "HWID=0112 TEST", "-o",
                                  QString::fromStdString(file)})) {
            // srec_cat refuses it (records that overlap): so does the reader.
            CSRecordFile f(QString::fromStdString(Write(header + "\n" + original, "refused.s28")), true);
            EXPECT_TRUE(f.HasError());
            EXPECT_FALSE(f.GetErrorText().isEmpty());
            continue;
        }
        CSRecordFile f(QString::fromStdString(file), true);
        QByteArray info;
        ASSERT_TRUE(RunTool("srec_info", {QString::fromStdString(file)}, &info));
        const QString data = QString::fromLatin1(info).section("Data:", 1).trimmed();
        // Splitting at blanks and hyphens leaves just the addresses, however many ranges are
        // listed. The first is the lowest and the last the highest.
        const QStringList words = data.split(QRegularExpression("[\\s-]+"), Qt::SkipEmptyParts);
        ASSERT_GE(words.size(), 2);
        const std::uint32_t low = words.first().toUInt(nullptr, 16);
        // srec_info gives the last address inclusive, hence the + 1. It is added in 64 bits, so
        // that 0xFFFFFFFF does not wrap to 0.
        const std::uint64_t high = std::uint64_t(words.last().toUInt(nullptr, 16)) + 1;
        if (high - low > 2048u * 1024u) {
            // Spread over more than the block table holds: refused, not cut short.
            EXPECT_TRUE(f.GetErrorText().startsWith("Firmware image larger than 2 MB: Line "))
                << f.GetErrorText().toStdString();
            continue;
        }
        ASSERT_FALSE(f.HasError()) << f.GetErrorText().toStdString();
        EXPECT_EQ(low, f.GetStartAddress());
        const std::string filled = root.dir() + "/real.bin";
        ASSERT_TRUE(RunTool("srec_cat", {QString::fromStdString(file), "-fill", "0xFF", QString::number(low),
                                     QString::number(high), "-offset", QString("-%1").arg(low), "-o",
                                     QString::fromStdString(filled), "-binary"}));
        const std::string expected = ReadBytes(filled);
        EXPECT_EQ(std::vector<std::uint8_t>(expected.begin(), expected.end()), Blocks(f));
        ++compared;
    }
    if (tools) {
        // Keeps the test from passing on a directory where hardly any file came as far as the
        // comparison.
        EXPECT_GE(compared, 10);
    }
}

// Damaged copies of the public sample files (each given our header): every
// copy the reader accepts gives the image srec_cat reads from it, none that
// srec_cat refuses is accepted. The numbers are printed for the record.
TEST_F(SRecordFile, DamagedCopiesAreRefusedOrReadAsSrecCatReadsThem)
{
    const std::string dir = SharedDataDir();
    if (dir.empty() || !std::filesystem::is_directory(dir + "/srecord"))
        GTEST_SKIP() << "no S-record sample files";
    if (!HaveSrecord())
        GTEST_SKIP() << "srec_cat and srec_info are missing (scripts/install-deps installs srecord)";
    std::vector<std::string> originals;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/srecord")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".md" || name.find("bad_crc") != std::string::npos)
            continue;
        originals.push_back(WithHeader(ReadBytes(entry.path().string()), header));
    }
    // A directory is listed in no fixed order. Sorting by content ties copy n to the same original
    // on every run, which the fixed seed below needs to repeat a failure.
    std::sort(originals.begin(), originals.end());
    ASSERT_GE(originals.size(), 10u);

    std::mt19937 random(94);
    const std::string file = root.dir() + "/damaged.s28";
    const std::string oracleFile = root.dir() + "/oracle.s28";
    const int copies = 1500;
    int accepted = 0;
    std::vector<int> different;
    for (int n = 0; n < copies; ++n) {
        const std::string& original = originals[static_cast<std::size_t>(n) % originals.size()];
        std::string damaged = Damage(original, random);
        // Damage() may hand back the text unchanged, and such a copy would test nothing, so it is
        // drawn again.
        while (damaged == original)
            damaged = Damage(original, random);
        WriteBytes(file, damaged);
        CSRecordFile f(QString::fromStdString(file), true);
        // Refusing a copy is always a permitted answer here, even if srec_cat would read it. The
        // comparison is about copies the reader lets through.
        if (f.HasError())
            continue;
        ++accepted;
        // A last line cut after its CR is whole; srec_cat wants its LF too.
        WriteBytes(oracleFile, !damaged.empty() && damaged.back() == '\r' ? damaged + "\n" : damaged);
        std::uint32_t low = 0;
        std::string theirs;
        const bool read = SrecCatImage(oracleFile, low, theirs);
        // A copy counts as different when srec_cat refuses it, when the start addresses differ or
        // when the bytes do. The result of the read comes first, as the other two values mean
        // nothing without it.
        if (!read || low != f.GetStartAddress() || std::vector<std::uint8_t>(theirs.begin(), theirs.end()) != Blocks(f))
            different.push_back(n);
    }
    std::printf("%d damaged copies: %d accepted, %zu of them read otherwise than srec_cat reads them\n", copies,
                accepted, different.size());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(different.empty()) << different.size() << " copies differ, the first is copy " << different.front();
}
