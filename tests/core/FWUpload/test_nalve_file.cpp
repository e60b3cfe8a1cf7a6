// The boom-controller ".fw2" file as the upload loads it: its header checks,
// the transfer blocks cut from its image, and both against a Python oracle
// (struct and crcmod) on images that srec_cat makes. The byte layouts alone
// (CRC, header fields, block cutting) are tested in tests/libs/records.

#include "core/FWUpload/NalveFile.h"

#include "FirmwareTools.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>
#include <sstream>

using namespace FirmwareTools;

namespace {

class NalveFile : public ::testing::Test
{
protected:
    struct Result {
        std::vector<SNalveStatusEvent> events;
        std::vector<std::vector<std::uint8_t>> blocks;
        int state = -1;
    };
    Result LoadPath(const std::string& path)
    {
        Result r;
        CNalveFile f(QString::fromStdString(path));
        f.SetStatusCallback([&r](const SNalveStatusEvent& e) { r.events.push_back(e); });
        f.Load();
        r.state = f.GetState();
        for (const SNalveBlock& b : f.GetBlocks())
            r.blocks.emplace_back(b.Data(), b.Data() + b.Length());
        EXPECT_EQ(r.blocks.size(), f.GetBlockCount());
        version = f.GetVersionText();
        text1 = f.GetFirstText();
        // A file that did not load ends the upload on the first step.
        if (r.state == CNalveFile::eEnded) {
            f.Step();
            f.Step();
        }
        return r;
    }
    Result Load(const std::string& bytes)
    {
        const std::string path = root.dir() + "/boom.fw2";
        WriteBytes(path, bytes);
        return LoadPath(path);
    }
    Result LoadImage(const std::vector<std::string>& lines, const char* end = "\n")
    {
        std::string image;
        for (const std::string& l : lines)
            image += l + end;
        return Load(Fw2(image));
    }
    static std::vector<int> Kinds(const Result& r)
    {
        std::vector<int> k;
        for (const SNalveStatusEvent& e : r.events)
            k.push_back(e.kind);
        return k;
    }
    static std::vector<std::uint8_t> Block(std::uint32_t address, std::vector<std::uint8_t> data)
    {
        std::vector<std::uint8_t> b(4 + data.size() + 1);
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
        std::copy(data.begin(), data.end(), b.begin() + 4);
        b.pop_back();
        std::uint8_t x = 0;
        for (std::uint8_t v : b)
            x ^= v;
        b.push_back(x);
        return b;
    }
    static std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    LoggedTempRoot root{12};
    QString version;
    QString text1;
};

} // namespace

TEST_F(NalveFile, ABadHeaderEndsTheUpload)
{
    const std::string image = Record(1, 0x1000, Pattern(16)) + "\n";
    const std::string good = Fw2(image);
    std::string crc = good;
    crc[335] = static_cast<char>(crc[335] ^ 1);
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    } cases[] = {
        {"one byte more", good + "x", "Swifta Firmware file length wrong"},
        {"shorter than the header", good.substr(0, 200), "Swifta Firmware file length wrong 200 340"},
        {"lower-case tag", Fw2(image, "vc swifta 2010"), nullptr},
        {"crc", crc, "Swifta Firmware file invalid checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logged = root.logText().size();
        const Result r = Load(c.bytes);
        EXPECT_EQ(CNalveFile::eEnded, r.state);
        EXPECT_EQ((std::vector<int>{3, 11}), Kinds(r));
        EXPECT_EQ(1, r.events.back().value);
        EXPECT_TRUE(r.blocks.empty());
        const std::string log = root.logText().substr(logged);
        if (c.log)
            EXPECT_NE(std::string::npos, log.find(c.log)) << log;
        else
            EXPECT_EQ(std::string::npos, log.find("Swifta")) << log;
        EXPECT_NE(std::string::npos, log.find("CNalveFile::EndNalveUpload"));
    }
    const std::string size = std::to_string(good.size() + 1) + " " + std::to_string(good.size());
    EXPECT_NE(std::string::npos, root.logText().find("Swifta Firmware file length wrong " + size));

    const Result missing = LoadPath(root.dir() + "/none.fw2");
    EXPECT_EQ((std::vector<int>{1, 11}), Kinds(missing));
    EXPECT_NE(std::string::npos, root.logText().find("File Open Error."));
}

TEST_F(NalveFile, BlocksOfConsecutiveRecords)
{
    const auto a = Pattern(16, 1), b = Pattern(16, 2);
    // Consecutive records share a block; a gap starts a new one.
    Result r = LoadImage({Record(0, 0, {'x'}), Record(1, 0x1000, a), Record(1, 0x1010, b), "S9030000FC"});
    EXPECT_EQ((std::vector<int>{8}), Kinds(r));
    EXPECT_EQ(1, r.events[0].value);
    EXPECT_EQ(CNalveFile::ePreparing, r.state);
    ASSERT_EQ(1u, r.blocks.size());
    EXPECT_EQ(37u, r.blocks[0].size());
    EXPECT_EQ(Block(0x1000, Join(a, b)), r.blocks[0]);
    EXPECT_EQ(QString("01.02.03.04"), version);
    EXPECT_EQ(QString("FIRST TEXT 16 ch"), text1);

    r = LoadImage({Record(2, 0x1000, a), Record(2, 0x2000, b)}, "\r\n");
    ASSERT_EQ(2u, r.blocks.size());
    EXPECT_EQ(Block(0x1000, a), r.blocks[0]);
    EXPECT_EQ(Block(0x2000, b), r.blocks[1]);

    // Eight records of 32 bytes fill a block (4 + 256 bytes); the ninth
    // starts the next.
    std::vector<std::string> lines;
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 9; ++i) {
        const auto d = Pattern(32, 10 + i);
        lines.push_back(Record(3, 0x80000000u + 32u * i, d));
        all.insert(all.end(), d.begin(), d.end());
    }
    r = LoadImage(lines);
    ASSERT_EQ(2u, r.blocks.size());
    EXPECT_EQ(261u, r.blocks[0].size());
    EXPECT_EQ(Block(0x80000000u, std::vector<std::uint8_t>(all.begin(), all.begin() + 256)), r.blocks[0]);
    EXPECT_EQ(Block(0x80000100u, std::vector<std::uint8_t>(all.begin() + 256, all.end())), r.blocks[1]);

    // No data: one block holding the XOR byte alone.
    r = LoadImage({Record(0, 0, {'x'}), "S9030000FC"});
    EXPECT_EQ((std::vector<int>{8}), Kinds(r));
    EXPECT_EQ(1, r.events[0].value);
    EXPECT_EQ((std::vector<std::vector<std::uint8_t>>{{0x00}}), r.blocks);
}

TEST_F(NalveFile, LineEndsAndRecordChecks)
{
    const auto a = Pattern(20, 3), b = Pattern(20, 4);
    const std::vector<std::string> lines = {Record(1, 0x400, a), Record(1, 0x414, b)};
    const Result lf = LoadImage(lines, "\n");
    ASSERT_EQ(1u, lf.blocks.size());
    EXPECT_EQ(Block(0x400, Join(a, b)), lf.blocks[0]);
    for (const char* end : {"\r\n", "\r", "\n\r"}) {
        SCOPED_TRACE(std::string(end) == "\r" ? "CR" : "pair");
        EXPECT_EQ(lf.blocks, LoadImage(lines, end).blocks);
    }
    // The last line needs no line end.
    EXPECT_EQ(lf.blocks, Load(Fw2(lines[0] + "\n" + lines[1])).blocks);

    // Records without data are not checked; a data record is.
    Result r = LoadImage({lines[0], "S5030001FF", "S9030000FF", lines[1]});
    EXPECT_EQ(lf.blocks, r.blocks);
    std::string bad = Record(2, 0x500, a);
    bad[bad.size() - 1] = bad.back() == '0' ? '1' : '0';
    r = LoadImage({lines[0], bad, lines[1]});
    EXPECT_EQ(CNalveFile::eEnded, r.state);
    EXPECT_EQ((std::vector<int>{4, 11}), Kinds(r));
    EXPECT_NE(std::string::npos, root.logText().find("S Record Error"));
}

// What a first read of the format gets wrong, mended: a count that does
// not match its line, a record after one at address 0, blank lines.
TEST_F(NalveFile, TheCountMustMatchItsLine)
{
    const std::string good = Record(1, 0x100, Pattern(8));
    struct Case {
        const char* name;
        std::string line;
    } cases[] = {
        // The count says 0xFF bytes; the line holds 11 (the checksum fits the claim).
        {"count past the line", "S1FF0100" + good.substr(8, 16) + "00"},
        {"count short of the line", "S10A" + good.substr(4)},
        {"count below the address", "S1010100"},
        {"a line longer than any record", "S1FF0100" + std::string(600, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = LoadImage({good, c.line});
        EXPECT_EQ((std::vector<int>{4, 11}), Kinds(r));
        EXPECT_TRUE(r.blocks.empty());
    }
}

TEST_F(NalveFile, ARecordAfterOneAtZeroKeepsItsAddress)
{
    const auto a = Pattern(16, 5), b = Pattern(16, 6), c = Pattern(16, 7);
    const Result r = LoadImage({Record(1, 0x0000, a), Record(1, 0x0100, b), Record(1, 0x0110, c)});
    ASSERT_EQ(2u, r.blocks.size());
    EXPECT_EQ(Block(0x0000, a), r.blocks[0]);
    EXPECT_EQ(Block(0x0100, Join(b, c)), r.blocks[1]);
}

TEST_F(NalveFile, BlankLinesDoNotEndTheImage)
{
    const auto a = Pattern(16, 8), b = Pattern(16, 9);
    const Result r = Load(Fw2(Record(1, 0x10, a) + "\n\n\n\r\n\n" + Record(1, 0x20, b) + "\n\n"));
    EXPECT_EQ((std::vector<int>{8}), Kinds(r));
    ASSERT_EQ(1u, r.blocks.size());
    EXPECT_EQ(Block(0x10, Join(a, b)), r.blocks[0]);
}

TEST_F(NalveFile, BlocksEqualThoseOfThePythonOracle)
{
    if (!HaveSrecord())
        GTEST_SKIP() << "srec_cat is missing (scripts/install-deps installs srecord)";
    const QString python = PythonWithCrcmod();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with crcmod is missing (scripts/install-deps installs python3-crcmod)";
    const QString oracle = PELVAN_FWUPLOAD_TEST_DIR "/fw2_oracle.py";
    QByteArray check;
    ASSERT_TRUE(RunTool(python, {oracle, "check"}, &check));
    EXPECT_EQ("4B37", check.trimmed().toStdString());

    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::size_t>> pieces;
        QStringList options;
    } cases[] = {
        {"s1 from zero", {{0x0, 1000}, {0x500, 3}}, {"-address-length=2", "-obs=16"}},
        {"s2 gaps crlf", {{0x12000, 700}, {0x12A00, 900}}, {"-address-length=3", "-obs=32", "-line-termination=crlf"}},
        {"s3 long records", {{0x80001000, 3000}}, {"-address-length=4", "-obs=250", "-execution-start-address=0"}},
        {"s3 odd records", {{0x20000003, 1500}, {0x20000800, 77}}, {"-address-length=4", "-obs=37", "-enable=data-count"}},
    };
    std::mt19937 random(121);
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
        const std::string image = root.dir() + "/image.s19";
        args << "-o" << QString::fromStdString(image) << c.options;
        ASSERT_TRUE(RunTool("srec_cat", args));
        const std::string fw2 = root.dir() + "/oracle.fw2";
        const std::string listing = root.dir() + "/blocks.txt";
        QByteArray errors;
        ASSERT_TRUE(RunTool(python, {oracle, "build", QString::fromStdString(image), QString::fromStdString(fw2),
                                     QString::fromStdString(listing)},
                            nullptr, &errors))
            << errors.toStdString();
        std::vector<std::vector<std::uint8_t>> expected;
        std::istringstream lines(ReadBytes(listing));
        for (std::string hex; std::getline(lines, hex);) {
            const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
            expected.emplace_back(bytes.begin(), bytes.end());
        }
        ASSERT_FALSE(expected.empty());
        const Result r = LoadPath(fw2);
        EXPECT_EQ((std::vector<int>{8}), Kinds(r));
        EXPECT_EQ(static_cast<int>(expected.size()), r.events.empty() ? -1 : r.events[0].value);
        EXPECT_EQ(expected, r.blocks);
        EXPECT_EQ(QString("07.08.09.10"), version);
        EXPECT_EQ(QString("oracle text one."), text1);
    }
}
