/*
 * Checks a dBase table class against real bytes on a test card: the tests write rows through a
 * table object, read the file back raw and compare header, cells and end marker. Open modes are 1
 * for reading, 2 for writing and 3 for both. Setters fill a record buffer, AppendRecord or
 * WriteRecord moves that buffer into the file, and ReadRecord loads a row back into it for the
 * getters. The record count in the header may lag behind deferred appends until the table closes.
 * Several tests therefore close or destroy the table before they look at the file, and others
 * damage the bytes first to see what an open makes of them.
 */
#include "DbaseTestSupport.h"

#include "core/Field/Files/DbfFile.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Version C 8, Rate N 8.2, Count N 4.0, Day D 8: record length 29.
std::unique_ptr<CDbfFieldDefinitions> SmallSchema()
{
    // Column offsets in a row follow from these widths: byte 0 is the deletion flag, then Version
    // starts at 1, Seed Rate at 9, Count at 17 and Day at 21. The literal offsets 9, 17 and 21 in
    // the tests depend on this order, so a changed width means changing them too.
    auto d = std::make_unique<CDbfFieldDefinitions>();
    AddDbfFieldDefinition(*d, 0, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(*d, 1, "Seed Rate", 'N', 8, 2);
    AddDbfFieldDefinition(*d, 2, "Count", 'N', 4, 0);
    AddDbfFieldDefinition(*d, 3, "Day", 'D', 8, 0);
    return d;
}

// A 32-byte file header, one 32-byte descriptor for each of the four columns and the terminator
// byte: 128 + 33 = 161.
const int kHeaderLength = 32 * 4 + 33; // 161
const int kRecordLength = 1 + 8 + 8 + 4 + 8; // 29

// Cuts raw bytes out of a file image, with no trimming or conversion. Both record and offset count
// from zero, and offset 0 is the deletion flag: record 1, offset 17 starts at 161 + 29 + 17 = 207.
// A start beyond the end of the image makes substr throw.
std::string Field(const std::string& file, int record, int offset, int length)
{
    return file.substr(static_cast<std::size_t>(kHeaderLength + record * kRecordLength + offset),
                       static_cast<std::size_t>(length));
}

} // namespace

class DbfFileTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        m_schema = SmallSchema();
        m_path = Card("Table.dbf");
    }

    // Appends rows (version, rate, count) and closes.
    void WriteRows(int rows, bool defer)
    {
        // The table is local, so its destructor closes the file before the helper returns, and
        // callers can read or alter the bytes at once. A failing ASSERT leaves just this helper;
        // the calling test would carry on.
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(table.SetString(0, "5.20"));
            ASSERT_TRUE(table.SetDouble(1, 1.5 * i));
            // Count holds the row's own index, which lets a test tell which row it has read. The
            // column is four wide, so indexes up to 9999 fit; row 10000 would fail here.
            ASSERT_TRUE(table.SetInt(2, i));
            // With defer set, the header count is brought up to date when the table goes out of
            // scope, not after each row.
            ASSERT_TRUE(table.AppendRecord(defer));
        }
    }

    // Tables receive the raw pointer while the fixture keeps ownership, so the schema has to
    // outlive each table built on it. Several tables may share it at the same time.
    std::unique_ptr<CDbfFieldDefinitions> m_schema;
    std::string m_path;
};

TEST_F(DbfFileTest, NewTableHeaderAndDescriptorsByteForByte)
{
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    table.Close();
    const std::string b = Read(m_path);
    ASSERT_EQ(static_cast<std::size_t>(kHeaderLength), b.size()); // no end marker without records
    const QDate today = QDate::currentDate();
    // Version byte 3 marks a plain dBase III table without a memo file.
    EXPECT_EQ(3, b[0]);
    // The year is one byte counted from 1900, so 2024 is stored as 124. The cast matters from 2028
    // on, when the value reaches 128 and a signed char would read as negative.
    EXPECT_EQ(today.year() - 1900, static_cast<unsigned char>(b[1]));
    EXPECT_EQ(today.month(), b[2]);
    EXPECT_EQ(today.day(), b[3]);
    EXPECT_EQ(0u, U32(b, 4));
    EXPECT_EQ(static_cast<unsigned>(kHeaderLength), U16(b, 8));
    EXPECT_EQ(static_cast<unsigned>(kRecordLength), U16(b, 10));
    EXPECT_EQ(std::string(20, '\0'), b.substr(12, 20));

    // Descriptors start at byte 32 and take 32 bytes each, so the second one, Seed Rate, starts at
    // 64.
    const std::string seedRate = b.substr(64, 32);
    // The name field is eleven bytes filled up with zeros: nine characters and two zeros here. The
    // explicit length is needed because a std::string built from a bare literal would stop at the
    // first zero. The blank in the name given to the schema has become an underscore.
    EXPECT_EQ(std::string("Seed_Rate\0\0", 11), seedRate.substr(0, 11));
    EXPECT_EQ('N', seedRate[11]);
    EXPECT_EQ(std::string(4, '\0'), seedRate.substr(12, 4));
    EXPECT_EQ(8, seedRate[16]);
    EXPECT_EQ(2, seedRate[17]);
    EXPECT_EQ(std::string(14, '\0'), seedRate.substr(18, 14));
    EXPECT_EQ(std::string("Version\0\0\0\0C", 12), b.substr(32, 12));
    // The type letter is byte 11 of a descriptor; for the fourth column that is 32 + 96 + 11 =
    // 139.
    EXPECT_EQ('D', b[32 + 3 * 32 + 11]);
    EXPECT_EQ(0x0D, b[kHeaderLength - 1]);
}

TEST_F(DbfFileTest, AppendsLandAtHeaderPlusCountAndMoveTheEndMarker)
{
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    ASSERT_TRUE(table.SetString(0, "5.20"));
    ASSERT_TRUE(table.SetDouble(1, 2.256));
    ASSERT_TRUE(table.SetInt(2, 7));
    ASSERT_TRUE(table.SetDate(3, QDateTime(QDate(2008, 9, 17), QTime(10, 0))));
    ASSERT_TRUE(table.AppendRecord(false));
    std::string b = Read(m_path);
    // 161 bytes of header, 29 of data and one end marker make 191. The marker lies behind the last
    // record and is not part of the record length.
    ASSERT_EQ(static_cast<std::size_t>(kHeaderLength + kRecordLength + 1), b.size());
    EXPECT_EQ(1u, U32(b, 4));
    // Read in pieces: the deletion flag as a space, "5.20" padded on the right to eight, 2.256
    // rounded to "    2.26", "   7" and the date as year, month, day. Text is left-aligned,
    // numbers are right-aligned, and the time of 10:00 is not stored.
    EXPECT_EQ(std::string(" 5.20        2.26   720080917"), b.substr(kHeaderLength, kRecordLength));
    EXPECT_EQ(0x1A, b.back());

    // the buffer is blank again: a second append writes spaces over the marker
    ASSERT_TRUE(table.AppendRecord(false));
    b = Read(m_path);
    ASSERT_EQ(static_cast<std::size_t>(kHeaderLength + 2 * kRecordLength + 1), b.size());
    EXPECT_EQ(std::string(kRecordLength, ' '), b.substr(kHeaderLength + kRecordLength, kRecordLength));
    EXPECT_EQ(0x1A, b.back());
    EXPECT_EQ(2u, U32(b, 4));
}

TEST_F(DbfFileTest, DeferredCountReachesTheFileOnClose)
{
    {
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
        // No setter is called, so these are blank rows; appending needs no column to be set.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(table.AppendRecord(true));
        EXPECT_TRUE(table.IsCountDeferred());
        EXPECT_EQ(3, table.GetRecordCount());
        // The file is read while the table is still open. The object already counts three records,
        // but the header still says none.
        EXPECT_EQ(0u, U32(Read(m_path), 4));
    } // the destructor closes
    const std::string b = Read(m_path);
    EXPECT_EQ(3u, U32(b, 4));
    EXPECT_EQ(static_cast<std::size_t>(kHeaderLength + 3 * kRecordLength + 1), b.size());
}

// A writer that stops with its count deferred (power cut) leaves the old
// count in the header. The next open counts the records from the file size,
// and appends continue behind them instead of behind a stale end marker.
TEST_F(DbfFileTest, CrashWithDeferredCountIsRepairedOnOpen)
{
    {
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
        ASSERT_TRUE(table.SetInt(2, 1));
        // One ordinary append puts a count of 1 into the header, so the later check can tell an
        // outdated count from one that was never written.
        ASSERT_TRUE(table.AppendRecord(false)); // count 1 in the file
        for (int i = 2; i <= 5; ++i) {
            ASSERT_TRUE(table.SetInt(2, i));
            ASSERT_TRUE(table.AppendRecord(true));
        }
        // Passing true skips the header update. A plain Close would store the count of 5 and leave
        // nothing to repair.
        table.Close(true); // what a crash leaves: no header update
    }
    std::string b = Read(m_path);
    ASSERT_EQ(1u, U32(b, 4));

    // A reader sees all five, the file untouched.
    {
        CDbfFile reader(m_schema.get(), false);
        ASSERT_TRUE(reader.Open(QString::fromStdString(m_path), 1));
        // The count comes from the file size: the five rows take 145 bytes after the header, and
        // 145 / 29 = 5. One end marker more would not change the whole-number result.
        EXPECT_EQ(5, reader.GetRecordCount());
        ASSERT_TRUE(reader.ReadRecord(4));
        int n = 0;
        EXPECT_TRUE(reader.GetInt(2, n));
        EXPECT_EQ(5, n);
    }
    // Opening for reading corrects the count in memory only; the file keeps its old header until a
    // writer closes it.
    EXPECT_EQ(b, Read(m_path));

    // Half a record written when the power went: dropped; the writer repairs.
    Write(m_path, b + std::string(10, 'Z'));
    {
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
        EXPECT_EQ(5, table.GetRecordCount());
        ASSERT_TRUE(table.SetInt(2, 6));
        // The sixth row has to start at 161 + 5 * 29 = 306, right over the broken tail. Starting
        // behind the tail would shift it and all later rows off the 29-byte grid.
        ASSERT_TRUE(table.AppendRecord(true));
    }
    b = Read(m_path);
    EXPECT_EQ(6u, U32(b, 4));
    // The exact size, 161 + 174 + 1 = 336, shows that nothing of the broken tail is left behind
    // the marker.
    ASSERT_EQ(static_cast<std::size_t>(kHeaderLength + 6 * kRecordLength + 1), b.size());
    // Count is right-aligned in four characters, so substr(3) takes its last digit. That is enough
    // for the values 1 to 6.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(std::to_string(r + 1), Field(b, r, 17, 4).substr(3)) << r;
    EXPECT_EQ(0x1A, b.back());
}

// A header that claims more records than the file holds is bounded by the
// file size: reads stop at the data, appends do not leave a gap.
TEST_F(DbfFileTest, CountLargerThanFileIsBounded)
{
    WriteRows(2, false);
    std::string b = Read(m_path);
    // The count is stored low byte first at bytes 4 to 7, so changing byte 4 alone turns 2 into
    // 10.
    b[4] = 10; // header now claims ten records
    Write(m_path, b);
    {
        CDbfFile reader(m_schema.get(), false);
        ASSERT_TRUE(reader.Open(QString::fromStdString(m_path), 1));
        EXPECT_EQ(2, reader.GetRecordCount());
        EXPECT_TRUE(reader.ReadRecord(1));
        EXPECT_FALSE(reader.ReadRecord(2));
        EXPECT_EQ(CDbfFile::eReadPastEnd, reader.GetLastError());
    }
    {
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
        EXPECT_EQ(2, table.GetRecordCount());
        ASSERT_TRUE(table.AppendRecord(false));
    }
    b = Read(m_path);
    EXPECT_EQ(3u, U32(b, 4));
    // The new row follows the two real ones: 161 + 87 + 1 = 249 bytes. Placed by the header's
    // claim of ten, it would have started at byte 451.
    EXPECT_EQ(static_cast<std::size_t>(kHeaderLength + 3 * kRecordLength + 1), b.size());
}

TEST_F(DbfFileTest, OpenByShapefileNameAndModes)
{
    Write(Card("Swaths.shp"), "not a table");
    CDbfFile table(m_schema.get(), false);
    // Open accepts the name of the shapefile and works on the table beside it, swapping the
    // extension for dbf. The shapefile itself must stay untouched, which the check on its text
    // confirms.
    ASSERT_TRUE(table.Open(QCard("Swaths.shp"), 3));
    EXPECT_EQ(QCard("Swaths.dbf"), table.GetFileName());
    table.Close();
    EXPECT_EQ(static_cast<std::size_t>(kHeaderLength), Read(Card("Swaths.dbf")).size());
    EXPECT_EQ("not a table", Read(Card("Swaths.shp")));

    // missing file, read only: error 2 and no log line
    const std::string logBefore = Log();
    CDbfFile reader(m_schema.get(), false);
    EXPECT_FALSE(reader.Open(QCard("Missing.dbf"), 1));
    EXPECT_EQ(CDbfFile::eOpenFailed, reader.GetLastError());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(logBefore, Log());

    // a new file needs expected definitions
    CDbfFile bare;
    EXPECT_FALSE(bare.Open(QCard("New.dbf"), 3));
    EXPECT_EQ(CDbfFile::eNoDefinitions, bare.GetLastError());
    EXPECT_FALSE(bare.IsOpen());

    // write only: created, writable, not readable
    CDbfFile writer(m_schema.get(), false);
    ASSERT_TRUE(writer.Open(QCard("WriteOnly.dbf"), 2));
    EXPECT_TRUE(writer.IsWritable());
    EXPECT_FALSE(writer.IsReadable());
    QString text;
    // A failed getter still stores the caller's default, so text is defined even when the result
    // is false.
    EXPECT_FALSE(writer.GetString(0, text, QStringLiteral("dflt")));
    EXPECT_EQ(QStringLiteral("dflt"), text);
    EXPECT_EQ(CDbfFile::eNotOpenForAccess, writer.GetLastError());
    EXPECT_FALSE(writer.ReadRecord(0));
    EXPECT_EQ(CDbfFile::eNotOpenForAccess, writer.GetLastError());
    // expected definitions are locked while open
    EXPECT_FALSE(writer.SetFieldDefinitions(nullptr, false));
    EXPECT_EQ(CDbfFile::eDefinitionsLocked, writer.GetLastError());
}

TEST_F(DbfFileTest, OpenFindsFileStoredInOtherCase)
{
    WriteRows(2, false);
    // The table is already closed by WriteRows, so it can be renamed. Open then asks for a third
    // spelling in lower case, and GetFileName must return the name as stored, not as requested.
    std::filesystem::rename(m_path, Card("TABLE.DBF"));
    CDbfFile reader(m_schema.get(), false);
    ASSERT_TRUE(reader.Open(QCard("table.dbf"), 1));
    EXPECT_EQ(2, reader.GetRecordCount());
    EXPECT_EQ(QCard("TABLE.DBF"), reader.GetFileName());
}

TEST_F(DbfFileTest, InvalidHeadersAreRefused)
{
    WriteRows(1, false);
    const std::string good = Read(m_path);
    // Each case changes a single byte of a valid file. The header length 161 fits in the low byte
    // at offset 8, so one byte is enough to make it 160, 32 or 166, none of which is 33 plus a
    // multiple of 32.
    struct Case {
        const char* what;
        int at;
        char value;
    };
    const Case cases[] = {
        {"header length 32n+32", 8, static_cast<char>(kHeaderLength - 1)},
        {"header length 32", 8, 32},
        {"header length not 32n+33", 8, static_cast<char>(kHeaderLength + 5)},
        {"terminator missing", kHeaderLength - 1, 0x0A},
    };
    for (const Case& c : cases) {
        std::string b = good;
        b[static_cast<std::size_t>(c.at)] = c.value;
        Write(m_path, b);
        // Mode 3 matters as much as mode 1, because a writer could otherwise create a new header
        // over the refused file or update it on close.
        for (int mode : {1, 3}) {
            CDbfFile table(m_schema.get(), false);
            EXPECT_FALSE(table.Open(QString::fromStdString(m_path), mode)) << c.what;
            EXPECT_EQ(CDbfFile::eBadHeader, table.GetLastError()) << c.what;
            EXPECT_FALSE(table.IsOpen());
        }
        EXPECT_EQ(b, Read(m_path)) << c.what << ": a refused file stays as it was";
    }
    // Twenty bytes are less than the fixed 32-byte header, so there is no complete header to
    // check.
    Write(m_path, good.substr(0, 20));
    CDbfFile shortFile(m_schema.get(), false);
    EXPECT_FALSE(shortFile.Open(QString::fromStdString(m_path), 1));
    EXPECT_EQ(CDbfFile::eBadHeader, shortFile.GetLastError());
}

TEST_F(DbfFileTest, ReadingPastTheRecordsFails)
{
    WriteRows(3, false);
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 1));
    EXPECT_FALSE(table.ReadRecord(3));
    EXPECT_EQ(CDbfFile::eReadPastEnd, table.GetLastError());
    EXPECT_FALSE(table.ReadRecord(-1));
    int n = -1, seen = 0;
    // The two refused reads must not move the position: the scan still begins at record 0, as the
    // comparison with seen requires.
    while (table.ReadNextRecord()) {
        ASSERT_TRUE(table.GetInt(2, n));
        EXPECT_EQ(seen, n);
        ++seen;
    }
    EXPECT_EQ(3, seen);
}

// A forward scan reads records ahead in blocks; these rows span several
// blocks. The scan must still see the table's own writes, another handle's
// rewrite once the scan jumps, and stop at the records the file holds.
TEST_F(DbfFileTest, ForwardScansAcrossReadAheadBlocks)
{
    const int rows = 3000; // about 1100 rows of 29 bytes to a block
    WriteRows(rows, true);
    // Relies on Count being equal to the row index. The ASSERTs return from the lambda only, so a
    // failed scan is reported but the test goes on.
    auto expectScan = [&](CDbfFile& table, int from, int to) {
        int n = -1;
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(table.ReadRecord(i)) << i;
            ASSERT_TRUE(table.GetInt(2, n));
            ASSERT_EQ(i, n);
        }
    };
    {
        CDbfFile reader(m_schema.get(), false);
        ASSERT_TRUE(reader.Open(QString::fromStdString(m_path), 1));
        ASSERT_EQ(rows, reader.GetRecordCount());
        expectScan(reader, 0, rows);
        EXPECT_FALSE(reader.ReadNextRecord());
        EXPECT_EQ(CDbfFile::eReadPastEnd, reader.GetLastError());
        // Backwards and from the start again.
        int n = -1;
        // Jumps to the last row, back to the middle and then to the start, where 0, 1 and 2 form a
        // new forward run. Each row must come from the right place whatever was read ahead before.
        for (int i : {rows - 1, 1500, 0, 1, 2}) {
            ASSERT_TRUE(reader.ReadRecord(i));
            ASSERT_TRUE(reader.GetInt(2, n));
            EXPECT_EQ(i, n);
        }
    }
    {
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
        CDbfFile other(m_schema.get(), false);
        ASSERT_TRUE(other.Open(QString::fromStdString(m_path), 1));
        // Both handles read a few rows first, so that rows 4 and 5 can lie in data already read
        // ahead when they are rewritten below.
        expectScan(table, 0, 4);
        expectScan(other, 0, 10);
        // The table's own writes inside the block it read ahead.
        ASSERT_TRUE(table.WriteField(4, 2, "4444", 4));
        int n = -1;
        ASSERT_TRUE(table.ReadRecord(4));
        ASSERT_TRUE(table.GetInt(2, n));
        EXPECT_EQ(4444, n);
        ASSERT_TRUE(table.SetInt(2, 5555));
        // WriteRecord stores the whole buffer, which still holds row 4 from the last read. Row 5
        // therefore takes over row 4's other columns along with the new count of 5555.
        ASSERT_TRUE(table.WriteRecord(5));
        ASSERT_TRUE(table.ReadRecord(5));
        ASSERT_TRUE(table.GetInt(2, n));
        EXPECT_EQ(5555, n);
        ASSERT_TRUE(table.SetInt(2, 7));
        ASSERT_TRUE(table.AppendRecord(false));
        // Indexes start at zero, so the row just appended to 3000 existing ones is number 3000.
        ASSERT_TRUE(table.ReadRecord(rows));
        ASSERT_TRUE(table.GetInt(2, n));
        EXPECT_EQ(7, n);
        // The other handle sees the rewrite as soon as it leaves its scan.
        ASSERT_TRUE(other.ReadRecord(4));
        ASSERT_TRUE(other.GetInt(2, n));
        EXPECT_EQ(4444, n);
        ASSERT_TRUE(other.ReadRecord(5));
        ASSERT_TRUE(other.GetInt(2, n));
        EXPECT_EQ(5555, n);
        // Cutting its own rows drops what was read ahead of them.
        expectScan(table, 10, 20);
        // The argument is the number of rows to keep: 15 leaves rows 0 to 14. Row 15 was scanned
        // just before, so an outdated block would still be able to deliver it.
        ASSERT_TRUE(table.TruncateRecords(15));
        EXPECT_FALSE(table.ReadRecord(15));
        EXPECT_EQ(CDbfFile::eReadPastEnd, table.GetLastError());
        ASSERT_TRUE(table.ReadRecord(14));
    }
    // A file cut in the middle of a row, its header still counting them all:
    // the whole rows read and the scan stops at the broken one.
    std::string b = Read(m_path);
    // The file ends 13 bytes into row 2500: 161 + 72500 + 13 = 72674 bytes, which hold 2500 whole
    // rows.
    b.resize(static_cast<std::size_t>(kHeaderLength + 2500 * kRecordLength + 13));
    // 3000 is 0x0BB8, stored as 0xB8 in byte 4 and 0x0B in byte 5. The two higher bytes of the
    // count are zero already.
    b[4] = static_cast<char>(rows & 0xFF);
    b[5] = static_cast<char>(rows >> 8);
    Write(m_path, b);
    CDbfFile reader(m_schema.get(), false);
    ASSERT_TRUE(reader.Open(QString::fromStdString(m_path), 1));
    EXPECT_EQ(2500, reader.GetRecordCount());
    int n = -1, seen = 0;
    while (reader.ReadNextRecord()) {
        ASSERT_TRUE(reader.GetInt(2, n));
        ++seen;
    }
    EXPECT_EQ(2500, seen);
    EXPECT_EQ(CDbfFile::eReadPastEnd, reader.GetLastError());
}

TEST_F(DbfFileTest, NumericTextIsRightAlignedAndRoundTrips)
{
    struct Case {
        double value;
        const char* text; // in the N 8.2 column
        double readBack;
    };
    // Trailing zeros are dropped, so 2.0 is written as "2", and -0.004 rounds to a plain 0 without
    // a sign. 1e308 is the null value and gives a blank cell; 123456789 needs nine characters in a
    // column of eight and gives stars.
    const Case cases[] = {
        {2.0, "       2", 2.0},
        {2.256, "    2.26", 2.26},
        {-0.004, "       0", 0.0},
        {-0.006, "   -0.01", -0.01},
        {1e308, "        ", 1e308},
        {123456789.0, "********", 1e308}, // too wide: never cut to another number
    };
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    for (const Case& c : cases) {
        // Failure is expected just for the row that reads back as null although its value was not
        // null, which is the one that is too wide.
        EXPECT_EQ(c.readBack == 1e308 && c.value != 1e308 ? false : true, table.SetDouble(1, c.value));
        // A refused number does not stop the append: the stars are in the buffer and go into the
        // file like any other cell.
        ASSERT_TRUE(table.AppendRecord(false));
    }
    EXPECT_FALSE(table.SetInt(2, 123456));
    EXPECT_EQ(CDbfFile::eValueTooWide, table.GetLastError());
    ASSERT_TRUE(table.AppendRecord(false));
    ASSERT_TRUE(table.SetInt(2, -42));
    ASSERT_TRUE(table.AppendRecord(false));
    table.Close();

    const std::string b = Read(m_path);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 1));
    // The counter outlives the loop on purpose. Afterwards r is the row with the stars in Count,
    // and r + 1 is the row with -42.
    int r = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, Field(b, r, 9, 8)) << c.value;
        ASSERT_TRUE(table.ReadRecord(r));
        double v = 0;
        // The default of -1 must not show up: blank cells and cells of stars count as read and
        // give 1e308, not the default.
        ASSERT_TRUE(table.GetDouble(1, v, -1));
        EXPECT_DOUBLE_EQ(c.readBack, v) << c.value;
        ++r;
    }
    EXPECT_EQ("****", Field(b, r, 17, 4));
    EXPECT_EQ(" -42", Field(b, r + 1, 17, 4));
    ASSERT_TRUE(table.ReadRecord(r + 1));
    int n = 0;
    ASSERT_TRUE(table.GetInt(2, n));
    EXPECT_EQ(-42, n);
    // a blank numeric column reads as the null value; a number never runs
    // into the next column
    ASSERT_TRUE(table.ReadRecord(r));
    double v = 0;
    ASSERT_TRUE(table.GetDouble(1, v));
    EXPECT_EQ(1e308, v);
    ASSERT_TRUE(table.GetDouble(2, v));
    EXPECT_EQ(1e308, v) << "a cell of stars holds no number";
}

// A number wider than its column once kept its leftmost characters
// (-2147483648 in N 10 became -214748364, 123.45 in N 4.1 became 123). Now
// the text rounded to the column's decimals fits or the cell is filled with
// '*', the setter fails with eValueTooWide and the column is logged once.
TEST_F(DbfFileTest, NumbersWiderThanTheirColumnAreRefused)
{
    // Offsets in the row are 1 for Wide, 11 for Rate and 15 for Note. The schema is declared
    // before the table, so it is destroyed after it.
    auto d = std::make_unique<CDbfFieldDefinitions>();
    AddDbfFieldDefinition(*d, 0, "Wide", 'N', 10, 0);
    AddDbfFieldDefinition(*d, 1, "Rate", 'N', 4, 1);
    AddDbfFieldDefinition(*d, 2, "Note", 'C', 3, 0);
    CDbfFile table(d.get(), false);
    ASSERT_TRUE(table.Open(QCard("Edges.dbf"), 3));
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(table.GetRecordBuffer(buffer, size));
    // The integer flag picks SetInt or SetDouble. Each expected cell is written at full column
    // width, and a leading star marks a value that must be refused. The minus sign takes a place
    // too: 99.9 fits four characters, -99.9 needs five.
    const struct {
        int column;
        bool integer;
        double value;
        const char* cell;
    } cases[] = {
        {0, true, -2147483647.0 - 1, "**********"},
        {0, true, 2147483647.0, "2147483647"},
        {0, true, -999999999.0, "-999999999"},
        {0, false, 9999999999.4, "9999999999"},
        {0, false, 9999999999.5, "**********"}, // rounds to eleven digits
        {0, false, -1e10, "**********"},
        {1, false, 123.45, "****"},
        {1, false, 99.9, "99.9"},
        {1, false, -99.9, "****"},
        {1, false, 999.04, " 999"},
        {1, false, 999.96, "1000"}, // 1000.0 at one decimal
        {1, false, 9999.96, "****"},
        {1, false, 9999.0, "9999"},
        {1, false, 9999.05, "****"},
        {1, true, 12345, "****"},
        {1, true, -999, "-999"},
        {2, false, 3.25, "  3"}, // a number in a character column (no decimals)
        {2, false, 1234, "***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const bool fits = c.cell[0] != '*';
        const bool set = c.integer ? table.SetInt(c.column, static_cast<int>(c.value)) : table.SetDouble(c.column, c.value);
        EXPECT_EQ(fits, set);
        if (!fits) {
            EXPECT_EQ(CDbfFile::eValueTooWide, table.GetLastError());
        }
        const int offset = c.column == 0 ? 1 : c.column == 1 ? 11 : 15;
        // The buffer is checked before the append, because appending blanks it. The pointer is
        // fetched once before the loop and used throughout.
        EXPECT_EQ(std::string(c.cell), std::string(buffer + offset, std::strlen(c.cell)));
        double back = 0;
        ASSERT_TRUE(table.AppendRecord(false));
        ASSERT_TRUE(table.ReadRecord(table.GetRecordCount() - 1));
        ASSERT_TRUE(table.GetDouble(c.column, back));
        // Rounding to one decimal moves a value by at most 0.05, rounding to a whole number by at
        // most 0.5. The extra 1e-9 absorbs binary rounding in the halfway case.
        if (fits)
            EXPECT_NEAR(c.value, back, c.column == 1 ? 0.05 + 1e-9 : 0.5);
        else
            EXPECT_EQ(1e308, back);
        // ReadRecord has left the last row in the buffer. Without clearing, its cell would be
        // carried into the next case's row.
        ASSERT_TRUE(table.ClearRecordBuffer());
    }
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("-2147483648 does not fit column Wide (N 10.0): the cell holds '*'"));
    // The message shows the value rounded to the column's one decimal, so 123.45 appears as 123.5.
    EXPECT_NE(std::string::npos, log.find("123.5 does not fit column Rate (N 4.1)"));
    // 12345 goes into Rate after 123.45 has already been logged for that column, so it adds no
    // line of its own.
    EXPECT_EQ(std::string::npos, log.find("12345 does not fit")) << "one line per column";
}

// A value that is no number (a failed computation) leaves its cell blank,
// as the null value does, so the row is still written; the column is
// logged once.
TEST_F(DbfFileTest, NotANumberLeavesTheCellBlank)
{
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(table.GetRecordBuffer(buffer, size));
    for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        // Puts a real number into the cell first, so the blanks that follow prove that the setter
        // cleared it and did not merely leave it alone.
        ASSERT_TRUE(table.SetDouble(1, 7.5));
        EXPECT_TRUE(table.SetDouble(1, v)) << v;
        EXPECT_EQ(std::string(8, ' '), std::string(buffer + 9, 8)) << v;
        EXPECT_TRUE(table.SetDoubleFitted(1, v)) << v;
        EXPECT_EQ(std::string(8, ' '), std::string(buffer + 9, 8)) << v;
    }
    ASSERT_TRUE(table.AppendRecord(false));
    ASSERT_TRUE(table.ReadRecord(0));
    double back = 0;
    ASSERT_TRUE(table.GetDouble(1, back));
    EXPECT_EQ(1e308, back);
    const std::string log = Log();
    const std::string line = "a value that is not a number for column Seed_Rate (N 8.2): the cell is left blank";
    const std::size_t first = log.find(line);
    EXPECT_NE(std::string::npos, first) << log;
    // Six calls hit the same column, three through each setter, and together they may log one
    // line.
    EXPECT_EQ(std::string::npos, log.find(line, first + 1)) << "one line per column";
}

// Totals keep as many decimals as the column has room for; only a whole
// part too wide for it fills the cell with '*'.
TEST_F(DbfFileTest, FittedNumbersGiveUpDecimalsBeforeTheFigure)
{
    auto d = std::make_unique<CDbfFieldDefinitions>();
    AddDbfFieldDefinition(*d, 0, "Total", 'N', 8, 3);
    CDbfFile table(d.get(), false);
    ASSERT_TRUE(table.Open(QCard("Totals.dbf"), 3));
    // Three decimals are used while they fit. 12345.678 would take nine characters and drops to
    // "12345.68"; 1234567.4 has no room even for one decimal and becomes " 1234567"; nine whole
    // digits cannot fit and give stars.
    const struct {
        double value;
        const char* cell;
    } cases[] = {
        {456.25, "  456.25"},   {9999.999, "9999.999"}, {12345.678, "12345.68"}, {45678.25, "45678.25"},
        {-1234.5678, "-1234.57"}, {1234567.4, " 1234567"}, {99999999.0, "99999999"}, {123456789.0, "********"},
        {1e308, "        "},
    };
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(table.GetRecordBuffer(buffer, size));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.cell[0] != '*', table.SetDoubleFitted(0, c.value));
        EXPECT_EQ(std::string(c.cell), std::string(buffer + 1, 8));
        ASSERT_TRUE(table.AppendRecord(false));
        ASSERT_TRUE(table.ReadRecord(table.GetRecordCount() - 1));
        double back = 0;
        ASSERT_TRUE(table.GetDouble(0, back));
        if (c.cell[0] == '*' || c.value == 1e308)
            EXPECT_EQ(1e308, back);
        else
            EXPECT_NEAR(c.value, back, 0.5);
        ASSERT_TRUE(table.ClearRecordBuffer());
    }
}

TEST_F(DbfFileTest, FieldTypeChecksAndDates)
{
    auto d = std::make_unique<CDbfFieldDefinitions>();
    // These widths put Name at 1, Rate at 6, Long Date at 12 and Day at 22, which is the offset
    // used for the raw writes below. The record is 30 bytes long.
    AddDbfFieldDefinition(*d, 0, "Name", 'C', 5, 0);
    AddDbfFieldDefinition(*d, 1, "Rate", 'N', 6, 1);
    AddDbfFieldDefinition(*d, 2, "Long Date", 'D', 10, 0);
    AddDbfFieldDefinition(*d, 3, "Day", 'D', 8, 0);
    CDbfFile table(d.get(), false);
    ASSERT_TRUE(table.Open(QCard("Types.dbf"), 3));

    EXPECT_TRUE(table.SetDouble(0, 3.25)); // a number in a character column (0 decimals)
    EXPECT_FALSE(table.SetString(1, "abc"));
    EXPECT_EQ(CDbfFile::eWrongType, table.GetLastError());
    // A date is written as eight characters, so a date column ten wide is refused, by the setter
    // here and by the getter further down.
    EXPECT_FALSE(table.SetDate(2, QDateTime(QDate(2008, 1, 2), QTime(0, 0))));
    EXPECT_EQ(CDbfFile::eDateLength, table.GetLastError());
    EXPECT_FALSE(table.SetInt(3, 5));
    EXPECT_EQ(CDbfFile::eWrongType, table.GetLastError());
    EXPECT_FALSE(table.SetString(9, "x"));
    EXPECT_EQ(CDbfFile::eNoSuchField, table.GetLastError());
    EXPECT_TRUE(table.SetDouble(1, 12.34));
    EXPECT_TRUE(table.SetDate(3, QDateTime(QDate(2008, 9, 17), QTime(23, 59))));
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(table.GetRecordBuffer(buffer, size));
    // The reported size is the 30-byte record plus one extra byte, so comparisons with the row's
    // content use size - 1.
    EXPECT_EQ(1 + 5 + 6 + 10 + 8 + 1, size);
    EXPECT_EQ(std::string("     3  12.3          20080917"), std::string(buffer, static_cast<std::size_t>(size - 1)));

    // getters do not check types
    QString text;
    EXPECT_TRUE(table.GetString(1, text));
    EXPECT_EQ(QStringLiteral("  12.3"), text);
    QDate date;
    EXPECT_TRUE(table.GetDate(3, date));
    EXPECT_EQ(QDate(2008, 9, 17), date);
    EXPECT_FALSE(table.GetDate(2, date));
    EXPECT_EQ(CDbfFile::eDateLength, table.GetLastError());
    QDateTime dt(QDate(1999, 1, 1), QTime(8, 30));
    // Reading into a date-time replaces the date and keeps the time of day the caller had, 8:30
    // here.
    EXPECT_TRUE(table.GetDate(3, dt));
    EXPECT_EQ(QDateTime(QDate(2008, 9, 17), QTime(8, 30)), dt);

    // a garbled date is still "set": an invalid date, no crash
    ASSERT_TRUE(table.SetString(0, "x"));
    // Writes past the setters straight into the Day cell, which is how a damaged file would look
    // after a read.
    std::memcpy(buffer + 22, "2008AB99", 8);
    EXPECT_TRUE(table.GetDate(3, date));
    EXPECT_FALSE(date.isValid());

    // an invalid date-time leaves the column blank
    EXPECT_TRUE(table.SetDate(3, QDateTime()));
    EXPECT_EQ(std::string(8, ' '), std::string(buffer + 22, 8));
    EXPECT_TRUE(table.ClearRecordBuffer());
    EXPECT_EQ(std::string(static_cast<std::size_t>(size - 1), ' '), std::string(buffer, static_cast<std::size_t>(size - 1)));
}

TEST_F(DbfFileTest, StringsAreCutPaddedAndTrimmed)
{
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    ASSERT_TRUE(table.SetString(0, QStringLiteral("  lead"))); // leading spaces stay
    QString text;
    ASSERT_TRUE(table.GetString(0, text));
    EXPECT_EQ(QStringLiteral("  lead"), text);
    // With trimming turned off the text comes back at the full column width, including the two
    // padding spaces.
    ASSERT_TRUE(table.GetString(0, text, QString(), false));
    EXPECT_EQ(QStringLiteral("  lead  "), text);
    ASSERT_TRUE(table.SetString(0, "  "));
    // A blank column is a successful read of an empty text; the default is not substituted for it.
    ASSERT_TRUE(table.GetString(0, text, QStringLiteral("dflt"), true));
    EXPECT_TRUE(text.isEmpty());
    // Cut to eight characters this is "far too " with a trailing space, which the default trimming
    // removes.
    ASSERT_TRUE(table.SetString(0, "far too long for it"));
    ASSERT_TRUE(table.GetString(0, text));
    EXPECT_EQ(QStringLiteral("far too"), text);
    // 0xEF is a single Latin-1 character. The escape ends there because the s after it is not a
    // hex digit.
    ASSERT_TRUE(table.SetString(0, QString::fromLatin1("Ma\xefs")));
    ASSERT_TRUE(table.GetString(0, text));
    EXPECT_EQ(QString::fromLatin1("Ma\xefs"), text);
}

TEST_F(DbfFileTest, TimesOfDay)
{
    auto d = std::make_unique<CDbfFieldDefinitions>();
    AddDbfFieldDefinition(*d, 0, "Time", 'C', 14, 0);
    CDbfFile table(d.get(), false);
    ASSERT_TRUE(table.Open(QCard("Times.dbf"), 3));

    struct Out {
        QTime time;
        // 1 writes twelve-hour time with am or pm, where midnight and noon both become 12; 0
        // writes 24-hour time.
        int hourFormat;
        // When set, three digits of milliseconds are added; otherwise they are dropped without
        // rounding.
        int ms;
        const char* text;
    };
    const Out written[] = {
        {QTime(14, 5, 9), 1, 0, "02:05:09pm"},  {QTime(0, 30, 15), 1, 0, "12:30:15am"},
        {QTime(12, 0, 0), 1, 0, "12:00:00pm"},  {QTime(19, 5, 9), 1, 0, "07:05:09pm"},
        {QTime(14, 5, 9, 456), 0, 1, "14:05:09.456"}, {QTime(9, 1, 2, 3), 0, 0, "09:01:02"},
    };
    for (const Out& o : written) {
        ASSERT_TRUE(table.SetTime(0, QDateTime(QDate(2020, 5, 6), o.time), o.hourFormat, o.ms));
        QString text;
        ASSERT_TRUE(table.GetString(0, text));
        EXPECT_EQ(QString::fromLatin1(o.text), text);
    }

    struct In {
        const char* text;
        bool ok;
        QTime time; // expected when ok
    };
    // The suffix may be in either case, and the fraction is a decimal part of a second, so ".25"
    // means 250 milliseconds. With a suffix the hour may not exceed 12; without one it ends at 23.
    const In read[] = {
        {"12:30:15am", true, QTime(0, 30, 15)},
        {"12:30:15pm", true, QTime(12, 30, 15)},
        {"01:02:03.25PM", true, QTime(13, 2, 3, 250)},
        {"07:05:09pm", true, QTime(19, 5, 9)},
        {"11:59:59AM", true, QTime(11, 59, 59)},
        {"23:15:00", true, QTime(23, 15, 0)},
        // milliseconds are truncated in single precision: 9.4f - 9 is 0.39999...
        {"14:05:09.4", true, QTime(14, 5, 9, 399)},
        {"13:00:00pm", false, QTime()},
        {"24:00:00", false, QTime()},
        {"10:60:00", false, QTime()},
        {"10:00:60", false, QTime()},
        {"-1:00:00", false, QTime()},
    };
    for (const In& in : read) {
        ASSERT_TRUE(table.SetString(0, in.text));
        // A known date and time show that a good text changes the time only, and that a refused
        // one changes neither.
        QDateTime dt(QDate(2001, 2, 3), QTime(6, 6, 6));
        EXPECT_EQ(in.ok, table.GetTime(0, dt)) << in.text;
        if (in.ok) {
            EXPECT_EQ(in.time, dt.time()) << in.text;
            EXPECT_EQ(QDate(2001, 2, 3), dt.date()) << in.text;
        } else {
            EXPECT_EQ(CDbfFile::eBadTime, table.GetLastError()) << in.text;
            EXPECT_EQ(QTime(6, 6, 6), dt.time()) << in.text;
        }
    }
    // a blank or half-written column leaves the time as it was
    for (const char* blank : {"", "12:30", "garbage"}) {
        ASSERT_TRUE(table.SetString(0, blank));
        QDateTime dt(QDate(2001, 2, 3), QTime(6, 6, 6));
        EXPECT_TRUE(table.GetTime(0, dt)) << blank;
        EXPECT_EQ(QTime(6, 6, 6), dt.time()) << blank;
    }
}

TEST_F(DbfFileTest, CloseWithoutChangesRewritesTheDate)
{
    WriteRows(1, false);
    std::string b = Read(m_path);
    // Sets the header date to 2 January 2008, so that a rewritten date can be told from an
    // untouched one.
    b[1] = 108;
    b[2] = 1;
    b[3] = 2;
    Write(m_path, b);
    {
        CDbfFile reader(m_schema.get(), false);
        ASSERT_TRUE(reader.Open(QString::fromStdString(m_path), 1));
    }
    EXPECT_EQ(108, Read(m_path)[1]) << "reading never writes";
    {
        CDbfFile table(m_schema.get(), false);
        ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    }
    const std::string after = Read(m_path);
    EXPECT_EQ(QDate::currentDate().year() - 1900, static_cast<unsigned char>(after[1]));
    // Everything from byte 4 on must be identical: count, descriptors, rows and end marker.
    // Opening for writing and closing changes the date bytes alone.
    EXPECT_EQ(b.substr(4), after.substr(4));
}

TEST_F(DbfFileTest, RewritingRecordsAndFields)
{
    WriteRows(3, false);
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    // WriteRecord replaces the entire row, so the row is read first to keep its other columns
    // while Count is changed.
    ASSERT_TRUE(table.ReadRecord(1));
    ASSERT_TRUE(table.SetInt(2, 99));
    ASSERT_TRUE(table.WriteRecord(1));
    ASSERT_TRUE(table.SetInt(2, 55));
    EXPECT_FALSE(table.WriteRecord(3));
    EXPECT_EQ(CDbfFile::eWritePastEnd, table.GetLastError());
    int n = 0;
    ASSERT_TRUE(table.GetInt(2, n));
    // A blank Count cell reads as 0 through GetInt, so the refused 55 is gone from the buffer.
    EXPECT_EQ(0, n) << "the buffer is blanked after error 18";

    // WriteField takes raw characters and wants exactly the column width, eight here. It does not
    // pad, so the three-character text is refused.
    EXPECT_TRUE(table.WriteField(2, 0, "ABCDEFGH", 8));
    EXPECT_FALSE(table.WriteField(2, 0, "ABC", 3));
    EXPECT_EQ(CDbfFile::eWrongLength, table.GetLastError());
    EXPECT_FALSE(table.WriteField(2, 7, "ABCDEFGH", 8));
    EXPECT_EQ(CDbfFile::eNoSuchField, table.GetLastError());
    EXPECT_FALSE(table.WriteField(5, 0, "ABCDEFGH", 8));
    EXPECT_EQ(CDbfFile::eWritePastEnd, table.GetLastError());
    table.Close();

    const std::string b = Read(m_path);
    EXPECT_EQ("  99", Field(b, 1, 17, 4));
    EXPECT_EQ("ABCDEFGH", Field(b, 2, 1, 8));
    EXPECT_EQ("   0", Field(b, 0, 17, 4));
    EXPECT_EQ(static_cast<std::size_t>(kHeaderLength + 3 * kRecordLength + 1), b.size());
}

TEST_F(DbfFileTest, ColumnOutsideTheRecordIsRefused)
{
    WriteRows(1, false);
    std::string b = Read(m_path);
    b[10] = 20; // record length 20: the Day column (offset 21) lies outside
    // One row of 20 bytes and the marker keep the file in step with its header, so the open
    // succeeds and the trouble shows up per column.
    Write(m_path, b.substr(0, static_cast<std::size_t>(kHeaderLength + 20)) + "\x1a");
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 1));
    ASSERT_TRUE(table.ReadRecord(0));
    QDate date;
    EXPECT_FALSE(table.GetDate(3, date));
    EXPECT_EQ(CDbfFile::eFieldOutsideRecord, table.GetLastError());
    EXPECT_NE(std::string::npos, Log().find("Field offset out of range: name = Day, offset = 21, length = 8, record length = 20"));
    int n = -1;
    // Count is outside as well: it starts at 17 and needs four bytes, one more than the 20-byte
    // record holds. The caller's default of -7 is stored on failure.
    EXPECT_FALSE(table.GetInt(2, n, -7));
    EXPECT_EQ(-7, n);
}

TEST_F(DbfFileTest, CardNotReadyStopsOpenAndRead)
{
    WriteRows(2, false);
    CDbfFile table(m_schema.get(), false);
    KestroHost::SetCardDoorOpen(true);
    EXPECT_FALSE(table.Open(QString::fromStdString(m_path), 1));
    // The last error stays 0 here, so callers have to go by the result of Open and not by the
    // error code alone.
    EXPECT_EQ(0, table.GetLastError()) << "no error code for a card that is not ready";
    KestroHost::SetCardDoorOpen(false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 1));
    ASSERT_TRUE(table.ReadRecord(0));
    Platform::Shell::Umount("/mnt/cardext", false);
    // Row 1 directly follows the row just read and may already be in memory; the read must fail
    // all the same once the card is unmounted.
    EXPECT_FALSE(table.ReadRecord(1));
}

// The card goes away in the middle of a run of appends: the failing append
// says so, keeps its record in the buffer and leaves the count alone; once
// the card is back the table carries on and ends consistent.
TEST_F(DbfFileTest, CardPulledMidWrite)
{
    CDbfFile table(m_schema.get(), false);
    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(table.SetInt(2, i));
        ASSERT_TRUE(table.AppendRecord(true));
    }
    Platform::Card::SetWritable(false);
    ASSERT_TRUE(table.SetInt(2, 3));
    EXPECT_FALSE(table.AppendRecord(true));
    EXPECT_EQ(CDbfFile::eWriteFailed, table.GetLastError());
    EXPECT_EQ(3, table.GetRecordCount());
    int kept = -1;
    // The card has to be writable again before Close, because the deferred count of 3 is still to
    // be written to the header.
    Platform::Card::SetWritable(true);
    table.Close(); // nothing reached the card while it was away
    std::string b = Read(m_path);
    EXPECT_EQ(3u, U32(b, 4));
    EXPECT_EQ(static_cast<std::size_t>(kHeaderLength + 3 * kRecordLength + 1), b.size());

    ASSERT_TRUE(table.Open(QString::fromStdString(m_path), 3));
    ASSERT_TRUE(table.SetInt(2, 3));
    KestroHost::SetCardPresent(false);
    EXPECT_FALSE(table.AppendRecord(false));
    ASSERT_TRUE(table.GetInt(2, kept));
    EXPECT_EQ(3, kept) << "a failed append keeps its record";
    KestroHost::SetCardPresent(true);
    // Appends again without setting Count, so the 3 found in the file below can only come from the
    // record the failed append kept.
    EXPECT_TRUE(table.AppendRecord(false));
    table.Close();
    b = Read(m_path);
    EXPECT_EQ(4u, U32(b, 4));
    EXPECT_EQ("   3", Field(b, 3, 17, 4));
    EXPECT_EQ(static_cast<std::size_t>(kHeaderLength + 4 * kRecordLength + 1), b.size());
}

TEST(DbfFieldDefinitions, NamesOffsetsAndIndexes)
{
    CDbfFieldDefinitions d;
    AddDbfFieldDefinition(d, 0, "Seed Rate", 'N', 8, 2);
    AddDbfFieldDefinition(d, 1, "A Much Longer Name", 'C', 12, 0);
    AddDbfFieldDefinition(d, 5, "Late", 'C', 3, 0); // wrong index: appended anyway
    ASSERT_EQ(3, d.size());
    EXPECT_STREQ("Seed_Rate", d.GetField(0)->GetName());
    EXPECT_STREQ("A_Much_Lon", d.GetField(1)->GetName());
    // Offsets start at 1 behind the deletion flag and add up the widths: 1 + 8 = 9, 9 + 12 = 21,
    // and 21 + 3 = 24 is the record length.
    EXPECT_EQ(1, d.GetField(0)->GetOffset());
    EXPECT_EQ(9, d.GetField(1)->GetOffset());
    EXPECT_EQ(21, d.GetField(2)->GetOffset());
    EXPECT_EQ(24, d.GetRecordLength());
    // An index outside the list gives a null pointer, so callers must check before using the
    // result.
    EXPECT_EQ(nullptr, d.GetField(3));
    EXPECT_EQ(nullptr, d.GetField(-1));

    // All eleven name bytes are filled, with no closing zero, so the name must be cut to ten
    // characters. The type is byte 11, the length byte 16 and the decimals byte 17; a length of
    // 200 comes out right only if the byte is read as unsigned.
    unsigned char descriptor[32] = {'N', 'A', 'M', 'E', 'X', 'Y', 'Z', 'W', 'V', 'U', 'T', 'C', 0, 0, 0, 0, 200, 3};
    CDbfFieldDefinition fromFile(descriptor);
    EXPECT_STREQ("NAMEXYZWVU", fromFile.GetName());
    EXPECT_EQ('C', fromFile.GetType());
    EXPECT_EQ(200, fromFile.GetLength());
    EXPECT_EQ(3, fromFile.GetDecimals());
}
