// The ECU firmware file reader: header and image mode, its failures and
// their line numbers, and its images against the srecord tools' (srec_cat,
// srec_info) on generated and on real files.

#include "core/FWUpload/SRecordFile.h"

#include "FirmwareTools.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <filesystem>
#include <memory>
#include <random>

using namespace FirmwareTools;

namespace {

class SRecordFile : public ::testing::Test
{
protected:
    std::string Write(const std::string& text, const std::string& name = "fw.s28")
    {
        const std::string path = root.dir() + "/" + name;
        WriteBytes(path, text);
        return path;
    }
    std::unique_ptr<CSRecordFile> Load(const std::string& text, bool image = true)
    {
        return std::make_unique<CSRecordFile>(QString::fromStdString(Write(text)), image);
    }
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
    static std::string Lines(const std::vector<std::string>& lines, const char* end = "\n")
    {
        std::string s;
        for (const std::string& l : lines)
            s += l + end;
        return s;
    }

    LoggedTempRoot root{12};
    const std::string header = Record(0, 0, {'H', 'W', 'I', 'D', '=', '0', '1', '1', '2', ' ', 'W', 'S', 'M', 'T'});
};

std::vector<std::uint8_t> Text(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

} // namespace

TEST_F(SRecordFile, TheHardwareIdOfTheHeader)
{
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
    EXPECT_NE(std::string::npos, root.logText().find("Target:  WSMT"));
}

TEST_F(SRecordFile, FailuresNameTheirLine)
{
    std::string badSum = Record(1, 0x10, Pattern(16));
    badSum.back() = badSum.back() == 'F' ? '0' : static_cast<char>(badSum.back() + 1);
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
    auto empty = Load("\n\n");
    EXPECT_TRUE(empty->HasError());
    EXPECT_TRUE(empty->GetErrorText().startsWith("File processing error: "));
    EXPECT_NE(std::string::npos, root.logText().find("End-of-File Reached without an S0 record"));
}

TEST_F(SRecordFile, BlocksFollowTheAddresses)
{
    // A gap between two records is 0xFF.
    const std::vector<std::uint8_t> a = Pattern(16, 1), b = Pattern(16, 2);
    auto f = Load(Lines({header, Record(1, 0, a), Record(1, 0x20, b), "S9030000FC"}));
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(1, f->GetBlockCount());
    ASSERT_EQ(48, f->SelectBlock(0));
    std::vector<std::uint8_t> expected = a;
    expected.insert(expected.end(), 16, 0xFF);
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(expected, Blocks(*f));

    // Exactly 2048 bytes: two full blocks and an empty one; past the
    // blocks, and past a block's length, everything is 0xFF.
    std::vector<std::string> lines = {header};
    const std::vector<std::uint8_t> data = Pattern(2048, 3);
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
    EXPECT_EQ(1024, f->SelectBlock(1));
    std::uint8_t tail[4];
    f->CopyBlockBytes(tail, 1022, 4);
    EXPECT_EQ(data[2046], tail[0]);
    EXPECT_EQ(data[2047], tail[1]);
    EXPECT_EQ(0xFF, tail[2]);
    EXPECT_EQ(0xFF, tail[3]);
    EXPECT_EQ(0, f->SelectBlock(2048));
    f->CopyBlockBytes(tail, 0, 2);
    EXPECT_EQ(0xFF, tail[0]);
    EXPECT_NE(std::string::npos, root.logText().find("File Summary:  Lines  : 66  Blocks : 3"));
}

TEST_F(SRecordFile, TheVersionComesFromTheLastDataLine)
{
    std::vector<std::uint8_t> d = Pattern(20);
    d[16] = 0x30;
    d[17] = 0x04;
    const std::string last = Record(2, 0x1000, d);
    ASSERT_EQ("3004", last.substr(42, 4));
    // A count record between the data and the end record changes nothing.
    const std::string withEnd = Lines({header, Record(2, 0x0FF0, Pattern(16)), last, "S5030002FA", "S804000000FB"});
    auto f = Load(withEnd);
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
    EXPECT_EQ(0, f->GetBlockCount());
}

TEST_F(SRecordFile, AShortFileIsNotSearchedForItsVersionInHeaderMode)
{
    std::vector<std::uint8_t> d = Pattern(20);
    d[16] = 0x30;
    d[17] = 0x04;
    const std::string text = Lines({Record(0, 0, Text("HWID=1")), Record(2, 0x1000, d), "S804000000FB"});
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
    // bytes of an S3 record), and count, reserved and second header records
    // that add nothing to the image.
    const std::vector<std::uint8_t> big = Pattern(250, 4), small = Pattern(10, 5);
    const std::string longLine = Record(3, 0x2000, big);
    ASSERT_EQ(514u, longLine.size());
    const std::string text = header + "\n" + longLine + "\n" + Record(5, 1, {}) + "\n" + Record(4, 0x99, Pattern(8)) + "\n"
        + Record(0, 0, Text("HWID=0999")) + "\n" + Record(6, 0x10000, {}) + "\n" + Record(3, 0x2000 + 250, small);
    auto f = Load(text);
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(0x112, f->GetHardwareId());
    std::vector<std::uint8_t> expected = big;
    expected.insert(expected.end(), small.begin(), small.end());
    EXPECT_EQ(expected, Blocks(*f));
    EXPECT_NE(std::string::npos, root.logText().find("S5 record skipped: Line 3"));

    // Longer than any record: refused with its line.
    f = Load(header + "\n" + longLine + "00\n");
    EXPECT_EQ(QString("Line does not contain an S-Record: Line 2"), f->GetErrorText());
}

TEST_F(SRecordFile, AnImageLargerThanTheBlockTableIsRefused)
{
    // 2048 full blocks load; one byte more does not.
    std::string text = header + "\n";
    const std::vector<std::uint8_t> row = Pattern(128, 6);
    for (std::uint32_t a = 0; a < 2048u * 1024u; a += 128)
        text += Record(3, 0x100000 + a, row) + "\n";
    auto f = Load(text + "S70500000000FA\n");
    ASSERT_FALSE(f->HasError()) << f->GetErrorText().toStdString();
    EXPECT_EQ(2048, f->GetBlockCount());
    EXPECT_EQ(1024, f->SelectBlock(2047));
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
        const QString data = QString::fromLatin1(info).section("Data:", 1).trimmed();
        bool ok = false;
        const std::uint32_t low = data.section(' ', 0, 0).toUInt(&ok, 16);
        ASSERT_TRUE(ok) << info.toStdString();
        EXPECT_EQ(low, f.GetStartAddress());
        std::uint64_t high = 0;
        for (const auto& [address, size] : c.pieces)
            high = std::max<std::uint64_t>(high, address + size);

        const std::string filled = root.dir() + "/filled.bin";
        ASSERT_TRUE(RunTool("srec_cat", {QString::fromStdString(file), "-fill", "0xFF", QString::number(low),
                                     QString::number(high), "-offset", QString("-%1").arg(low), "-o",
                                     QString::fromStdString(filled), "-binary"}));
        const std::string expected = ReadBytes(filled);
        ASSERT_EQ(high - low, expected.size());
        const std::vector<std::uint8_t> blocks = Blocks(f);
        EXPECT_EQ(std::vector<std::uint8_t>(expected.begin(), expected.end()), blocks);
        EXPECT_EQ(expected.size() / 1024 + 1, f.GetBlockCount());
        for (std::uint16_t i = 0; i + 1 < f.GetBlockCount(); ++i)
            EXPECT_EQ(1024, f.SelectBlock(i));
    }
}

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
        const QStringList words = data.split(QRegularExpression("[\\s-]+"), Qt::SkipEmptyParts);
        ASSERT_GE(words.size(), 2);
        const std::uint32_t low = words.first().toUInt(nullptr, 16);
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
        EXPECT_GE(compared, 10);
    }
}
