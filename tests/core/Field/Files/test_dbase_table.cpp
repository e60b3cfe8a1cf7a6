/*
 * Checks the whole-table dBase reader and writer, CDbaseTable with its fields, records and cells,
 * down to single bytes. Most tests add columns first, then records, write the table to the mounted
 * card and read it back through a second table or as raw bytes. Header builds images by hand for
 * wrong counts, odd terminators and older cells, and CDbfFile, dbfdump and ogrinfo stand in as
 * other writers and readers. Warnings are checked through the program log, which keeps growing
 * during a test.
 */
#include "DbaseTestSupport.h"

#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/ShapeFile.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Header, descriptors (name, type, length) and terminator as bytes.
std::string Header(std::uint32_t count, const std::vector<std::tuple<std::string, char, int>>& fields, int year = 108)
{
    // The header is 32 bytes, 32 more for each column and one terminator, so one column gives 65
    // and its first record starts at byte 65. The record length begins at 1 for the deletion flag
    // in front of the cells: a single C 3 column gives 4.
    const int headerLength = 32 * static_cast<int>(fields.size()) + 33;
    int recordLength = 1;
    for (const auto& f : fields)
        recordLength += std::get<2>(f);
    std::string b(32, '\0');
    b[0] = 3;
    // The date is stored as years since 1900, month and day, so 108, 9, 17 is 17 September 2008.
    b[1] = static_cast<char>(year);
    b[2] = 9;
    b[3] = 17;
    // Numbers are little-endian whatever the host: a count of 32000 is 0x7D00 and becomes 00 7D 00
    // 00.
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(4 + i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    b[8] = static_cast<char>(headerLength & 0xFF);
    b[9] = static_cast<char>(headerLength >> 8);
    b[10] = static_cast<char>(recordLength & 0xFF);
    b[11] = static_cast<char>(recordLength >> 8);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        // Overwrites as many zeros as the name has characters, which keeps the descriptor at 32
        // bytes. A name may take at most 11 bytes, since the type goes to byte 11. Byte 17, the
        // number of decimals, stays zero.
        d.replace(0, std::get<0>(f).size(), std::get<0>(f));
        d[11] = std::get<1>(f);
        d[16] = static_cast<char>(std::get<2>(f));
        b += d;
    }
    b += '\x0d';
    return b;
}

} // namespace

class DbaseTableTest : public CardTest
{
protected:
    QFileInfo Info(const std::string& name) const { return QFileInfo(QCard(name)); }
};

TEST_F(DbaseTableTest, EmptyTableIsHeaderTerminatorAndEndMarker)
{
    CDbaseTable table;
    table.AddField(new CDbaseField(QStringLiteral("Name"), 'C', 10));
    table.AddField(new CDbaseField(QStringLiteral("Seed Rate"), 'N', 0));
    ASSERT_TRUE(table.Write(Info("Materials.dbf")));
    const std::string b = Read(Card("Materials.dbf"));
    // Two columns give a header of 32 * 2 + 33 = 97 bytes and the end marker makes 98, so the
    // terminator is byte 96 and the marker byte 97.
    ASSERT_EQ(static_cast<std::size_t>(32 * 2 + 33 + 1), b.size());
    EXPECT_EQ(0x0D, b[b.size() - 2]);
    EXPECT_EQ(0x1A, b.back());
    EXPECT_EQ(0u, U32(b, 4));
    EXPECT_EQ(97u, U16(b, 8));
    // One flag byte, 10 for Name and 8 for Seed Rate, whose given length of 0 stands for the
    // default of its type.
    EXPECT_EQ(19u, U16(b, 10));
    // The second descriptor starts at byte 32 + 32 = 64. The length 12 is passed because the
    // literal holds NULs: nine name characters, two NULs that fill the 11-byte name slot, then the
    // type.
    EXPECT_EQ(std::string("Seed Rate\0\0N", 12), b.substr(64, 12)) << "names stored as written, spaces included";
    EXPECT_EQ(8, b[64 + 16]);
    EXPECT_EQ(3, b[64 + 17]) << "numeric columns declare their decimals";
    EXPECT_EQ(0, b[32 + 17]) << "character columns have none";

    // Reading an empty table back must log nothing, which shows that the writer's header and file
    // length agree with the reader's checks.
    const std::string logBefore = Log();
    CDbaseTable back;
    ASSERT_TRUE(back.Read(Info("Materials.dbf")));
    EXPECT_EQ(2, back.GetFieldCount());
    EXPECT_EQ(0, back.GetRecordCount());
    EXPECT_EQ(QStringLiteral("Seed Rate"), back.GetField(1)->GetName());
    EXPECT_EQ(logBefore, Log());
}

TEST_F(DbaseTableTest, CellEncodings)
{
    CDbaseField n8(QStringLiteral("N"), 'N', 8);
    CDbaseField i4(QStringLiteral("I"), 'I', 0);
    CDbaseField c5(QStringLiteral("C"), 'C', 5);

    // Cells have a fixed width and no closing NUL to rely on, so the comparisons below pass the
    // length themselves.
    CDbaseValue n(&n8, "ABCDEFGH");
    n.SetInt(123);
    EXPECT_EQ("     123", std::string(n.GetBytes(), 8)) << "right-aligned, padded with spaces as dBase pads";
    EXPECT_EQ(123, n.GetInt());
    EXPECT_EQ(QStringLiteral("123"), n.GetText());
    n.SetInt(12345678);
    EXPECT_EQ("12345678", std::string(n.GetBytes(), 8));
    n.SetInt(123456789);
    EXPECT_EQ("********", std::string(n.GetBytes(), 8)) << "too wide: never cut to another number";
    EXPECT_EQ(0.0, n.GetDouble());
    n.SetDouble(2.5);
    EXPECT_EQ("     2.5", std::string(n.GetBytes(), 8));
    EXPECT_DOUBLE_EQ(2.5, n.GetDouble());
    // -0.0625 lies exactly between -0.062 and -0.063, and the cell takes the one farther from
    // zero. Formatting with "%.3f" commonly rounds such a tie to the even digit and gives -0.062,
    // so it is no drop-in replacement.
    n.SetDouble(-0.0625);
    EXPECT_EQ("  -0.063", std::string(n.GetBytes(), 8)) << "rounded to the column's three decimals";
    // 1234.568 fills all 8 bytes. 12345.5 fits because trailing zeros are dropped, while 12345.125
    // needs 9 characters and becomes stars instead of losing a decimal.
    n.SetDouble(1234.5675);
    EXPECT_EQ("1234.568", std::string(n.GetBytes(), 8));
    n.SetDouble(12345.5);
    EXPECT_EQ(" 12345.5", std::string(n.GetBytes(), 8));
    n.SetDouble(12345.125);
    EXPECT_EQ("********", std::string(n.GetBytes(), 8));
    n.SetDouble(1e308);
    EXPECT_EQ(std::string(8, ' '), std::string(n.GetBytes(), 8)) << "the null value stays blank";
    // Text in an N cell is parsed when a number is asked for, with the spaces around it ignored.
    // GetInt gives -17 and not the -18 that rounding down would give.
    n.SetText(" -17.25 ");
    EXPECT_DOUBLE_EQ(-17.25, n.GetDouble());
    EXPECT_EQ(-17, n.GetInt());
    n.SetText(nullptr);
    EXPECT_EQ(std::string(8, ' '), std::string(n.GetBytes(), 8));
    EXPECT_EQ(0.0, n.GetDouble());

    CDbaseValue i(&i4, nullptr);
    EXPECT_EQ(4, i.GetLength());
    i.SetInt(-2);
    EXPECT_EQ(std::string("\xfe\xff\xff\xff", 4), std::string(i.GetBytes(), 4));
    EXPECT_EQ(-2, i.GetInt());
    EXPECT_EQ(0.0, i.GetDouble());
    i.SetDouble(3.5); // not for I cells
    EXPECT_EQ(-2, i.GetInt());

    CDbaseValue c(&c5, nullptr);
    // Text is left-aligned and padded with spaces, which GetText removes again. Text that is too
    // long is cut at the column width, unlike a number, which turns to stars.
    c.SetText("abc");
    EXPECT_EQ("abc  ", std::string(c.GetBytes(), 5));
    EXPECT_EQ(QStringLiteral("abc"), c.GetText());
    c.SetText("abcdefgh");
    EXPECT_EQ("abcde", std::string(c.GetBytes(), 5));
    c.SetInt(5);
    EXPECT_EQ("abcde", std::string(c.GetBytes(), 5)) << "numbers do not go into C cells";
    EXPECT_EQ(0, c.GetInt());
}

TEST_F(DbaseTableTest, FieldDefaultsAndNames)
{
    // A name keeps 10 characters, so that the 11-byte slot in the descriptor still ends in a NUL.
    CDbaseField c(QStringLiteral("Twelve Chars"), 'C', 0);
    EXPECT_EQ(QStringLiteral("Twelve Cha"), c.GetName());
    EXPECT_EQ(100, c.GetLength());
    EXPECT_EQ(4, CDbaseField(QStringLiteral("i"), 'I', 0).GetLength());
    EXPECT_EQ(8, CDbaseField(QStringLiteral("d"), 'D', 0).GetLength());
    EXPECT_EQ(8, CDbaseField(QStringLiteral("n"), 'N', 0).GetLength());
    // An unknown type is reported but the column is still built, 8 bytes wide, so the caller gets
    // no failure to test for.
    EXPECT_EQ(8, CDbaseField(QStringLiteral("l"), 'L', 0).GetLength());
    EXPECT_NE(std::string::npos, Log().find("ERROR: Unsuported dbase field type L"));
}

TEST_F(DbaseTableTest, RecordsByIndexAndName)
{
    CDbaseTable table;
    table.AddField(new CDbaseField(QStringLiteral("Seed Rate"), 'N', 8));
    table.AddField(new CDbaseField(QStringLiteral("Name"), 'C', 6));
    // The columns come before the record, which needs a cell for each of them to take the values
    // set below.
    auto* record = new CDbaseRecord(&table);
    record->SetInt(QStringLiteral("Seed Rate"), 42);
    record->SetInt(QStringLiteral("seed rate"), 7); // no such name: nothing happens
    record->SetText(1, "corn");
    record->SetText(9, "ignored");
    // Names match in full and by case, so neither another spelling nor a leading part finds the
    // cell. A miss gives null, as does an index past the last cell, and callers have to test for
    // it.
    EXPECT_EQ(nullptr, record->FindValue(QStringLiteral("seed rate")));
    EXPECT_EQ(nullptr, record->FindValue(QStringLiteral("Seed")));
    ASSERT_NE(nullptr, record->FindValue(QStringLiteral("Seed Rate")));
    EXPECT_EQ(42, record->FindValue(QStringLiteral("Seed Rate"))->GetInt());
    EXPECT_EQ(nullptr, record->GetValue(2));
    table.AddRecord(record);

    // a field added later gets a blank cell in every record
    table.AddField(new CDbaseField(QStringLiteral("Extra"), 'C', 3));
    // The table keeps the record object it was given, not a copy: the cell for the later column
    // shows up through the same pointer. The record length is now 1 + 8 + 6 + 3 = 18.
    ASSERT_EQ(3, record->GetValueCount());
    EXPECT_EQ("   ", std::string(record->GetValue(2)->GetBytes(), 3));
    EXPECT_EQ(18, table.GetRecordLength());
    std::vector<char> image(18);
    record->WriteTo(image.data());
    // The image is a space as the flag of a live record, 42 right-aligned in 8 bytes, corn padded
    // to 6 and three blanks for Extra.
    EXPECT_EQ("       42corn     ", std::string(image.data(), 18));

    // a record of another table is refused
    CDbaseTable other;
    other.AddField(new CDbaseField(QStringLiteral("X"), 'C', 1));
    table.AddRecord(new CDbaseRecord(&other));
    EXPECT_EQ(1, table.GetRecordCount());
}

// The whole-table writer: the record image is sized from the record length
// (long records are written whole), the file is replaced through a temporary
// file (no records of an older, longer table stay behind), and a card that
// cannot be written leaves the old table untouched.
TEST_F(DbaseTableTest, WriteReplacesTheWholeFile)
{
    CDbaseTable table;
    for (int f = 0; f < 5; ++f)
        table.AddField(new CDbaseField(QStringLiteral("Wide%1").arg(f), 'C', 255));
    table.AddField(new CDbaseField(QStringLiteral("Qty"), 'N', 10));
    table.AddField(new CDbaseField(QStringLiteral("Id"), 'I', 4));
    // 255 is the widest length that the descriptor's single length byte can hold. Five such
    // columns make a record of 1 + 1275 + 10 + 4 = 1290 bytes.
    ASSERT_EQ(1 + 5 * 255 + 10 + 4, table.GetRecordLength());
    for (int r = 0; r < 4; ++r) {
        auto* record = new CDbaseRecord(&table);
        // The text goes into the last wide column and the numbers behind it, so a record cut short
        // anywhere before its end would show when read back.
        record->SetText(4, QStringLiteral("tail of row %1").arg(r));
        record->SetDouble(5, r * 1.25);
        record->SetInt(6, r * 256); // zero bytes inside the number
        table.AddRecord(record);
    }
    ASSERT_TRUE(table.Write(Info("Wide.dbf")));
    const int headerLength = 32 * 7 + 33;
    const int recordLength = table.GetRecordLength();
    // The sum is 257 + 4 * 1290 + 1 = 5418 bytes.
    EXPECT_EQ(static_cast<std::size_t>(headerLength + 4 * recordLength + 1), Read(Card("Wide.dbf")).size());

    CDbaseTable back;
    ASSERT_TRUE(back.Read(Info("Wide.dbf")));
    ASSERT_EQ(4, back.GetRecordCount());
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(QStringLiteral("tail of row %1").arg(r), back.GetRecord(r)->GetValue(4)->GetText());
        EXPECT_DOUBLE_EQ(r * 1.25, back.GetRecord(r)->GetValue(5)->GetDouble());
        EXPECT_EQ(r * 256, back.GetRecord(r)->GetValue(6)->GetInt());
    }

    // fewer rows: the file ends where the new table ends
    CDbaseTable shorter;
    shorter.AddField(new CDbaseField(QStringLiteral("Qty"), 'N', 10));
    shorter.AddRecord(new CDbaseRecord(&shorter));
    ASSERT_TRUE(shorter.Write(Info("Wide.dbf")));
    const std::string b = Read(Card("Wide.dbf"));
    // 65 header bytes, one record of 1 + 10 and the end marker make 77, with nothing left of the
    // 5418 bytes that were there before.
    EXPECT_EQ(static_cast<std::size_t>(65 + 11 + 1), b.size());
    EXPECT_EQ(0x1A, b.back());

    // The table now has five rows and other columns than the file on the card, so equal bytes
    // afterwards prove that the refused write changed nothing.
    Platform::Card::SetWritable(false);
    table.AddRecord(new CDbaseRecord(&table));
    EXPECT_FALSE(table.Write(Info("Wide.dbf")));
    Platform::Card::SetWritable(true);
    EXPECT_EQ(b, Read(Card("Wide.dbf")));
    EXPECT_EQ(QStringList{QStringLiteral("Wide.dbf")}, QDir(QString::fromStdString(m_card)).entryList(QDir::Files))
        << "no temporary file is left behind";
    EXPECT_NE(std::string::npos, Log().find("Error writing dbase file"));
}

// Tables of earlier versions held "%f" text ended by a NUL inside numeric
// cells and declared no decimals: the bytes behind the NUL read back as
// spaces, and the column takes the default decimals, so the next write
// declares what its cells carry.
TEST_F(DbaseTableTest, NumericCellsOfEarlierTablesReadBack)
{
    // Each row is 9 bytes, a flag and an 8-byte cell. The explicit lengths keep the NULs, at which
    // a plain literal would end, so the second cell really carries EFGH behind its NUL.
    Write(Card("Nul.dbf"), Header(2, {{"Seed Rate", 'N', 8}}) + std::string(" 2.50000\0", 9) +
                               std::string(" 123\0EFGH", 9) + "\x1a");
    CDbaseTable back;
    ASSERT_TRUE(back.Read(Info("Nul.dbf")));
    ASSERT_EQ(2, back.GetRecordCount());
    EXPECT_DOUBLE_EQ(2.5, back.GetRecord(0)->GetValue(0)->GetDouble());
    // The NUL and the EFGH behind it become spaces, but the digits stay at the left where they
    // were stored. Right alignment comes only with setting a value.
    EXPECT_EQ(std::string("123     ", 8), std::string(back.GetRecord(1)->GetValue(0)->GetBytes(), 8));
    EXPECT_EQ(3, back.GetField(0)->GetDecimals());
    back.GetRecord(0)->SetDouble(0, 0.125);
    // Without an argument, Write goes back to the file that the table was read from.
    ASSERT_TRUE(back.Write());
    const std::string b = Read(Card("Nul.dbf"));
    EXPECT_EQ(3, b[32 + 17]);
    // The rows start at byte 65 and are 9 bytes long, so past the flag the cells begin at 66 and
    // 75.
    EXPECT_EQ("   0.125", b.substr(66, 8));
    EXPECT_EQ("123     ", b.substr(75, 8)) << "cells not set again keep their bytes";
}

// What other readers make of the numbers: GDAL takes the declared decimals
// (a column without them reads as integers: 2.5 became 2), dBase readers
// the text; a cell of '*' is no number to either.
TEST_F(DbaseTableTest, OtherReadersTakeTheNumbersAsWritten)
{
    CDbaseTable table;
    table.AddField(new CDbaseField(QStringLiteral("Name"), 'C', 12));
    table.AddField(new CDbaseField(QStringLiteral("Seed Rate"), 'N', 0));
    table.AddField(new CDbaseField(QStringLiteral("Fert Rate"), 'N', 0));
    // Both rate columns are 8 wide with three decimals. 32000.25 fills the width exactly, and
    // 12345.125 needs 9 characters, so its cell holds stars.
    const struct {
        const char* name;
        double seed;
        double fert;
        const char* seedText; // as dbfdump shows it
    } rows[] = {
        {"Corn A", 2.5, 150.75, "2.5"},
        {"Soy B", 140000, 0.125, "140000"},
        {"Wheat C", 32000.25, 12345.125, "32000.25"}, // the fertiliser rate does not fit
    };
    for (const auto& r : rows) {
        auto* record = new CDbaseRecord(&table);
        record->SetText(0, r.name);
        record->SetDouble(1, r.seed);
        record->SetDouble(2, r.fert);
        table.AddRecord(record);
    }
    ASSERT_TRUE(table.Write(Info("Materials.dbf")));
    EXPECT_NE(std::string::npos, Log().find("12345.125 does not fit column Fert Rate (N 8.3)"));

    bool anyTool = false;
    QString out;
    if (RunTool(QStringLiteral("dbfdump"), {QStringLiteral("-m"), QStringLiteral("-r"), QCard("Materials.dbf")}, out)) {
        anyTool = true;
        for (const auto& r : rows) {
            // The pattern covers a whole line and escapes the dot, so 2.5 cannot be found inside a
            // longer number or match another character in place of the dot.
            const QRegularExpression line(
                QStringLiteral("^\\s*Seed Rate:\\s*%1\\s*$").arg(QRegularExpression::escape(QLatin1String(r.seedText))),
                QRegularExpression::MultilineOption);
            EXPECT_TRUE(out.contains(line)) << r.seedText << "\n" << out.toStdString();
        }
    }
    if (RunTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"),
                                             QCard("Materials.dbf")},
                out)) {
        anyTool = true;
        // The type Real shows that GDAL took the declared decimals; the starred cell further down
        // is reported as null and not as zero or a shortened number.
        EXPECT_TRUE(out.contains(QLatin1String("Seed Rate (Real) = 2.5"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("Fert Rate (Real) = 150.75"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("Fert Rate (Real) = 0.125"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("Seed Rate (Real) = 32000.25"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("Fert Rate (Real) = (null)"))) << out.toStdString();
    }
    CDbaseTable back;
    ASSERT_TRUE(back.Read(Info("Materials.dbf")));
    ASSERT_EQ(3, back.GetRecordCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(rows[i].seed, back.GetRecord(i)->GetValue(1)->GetDouble());
    EXPECT_DOUBLE_EQ(150.75, back.GetRecord(0)->GetValue(2)->GetDouble());
    EXPECT_EQ(0.0, back.GetRecord(2)->GetValue(2)->GetDouble()) << "stars hold no number";
    // The skip comes last, so the table's own read-back is checked even on a machine with neither
    // tool. One of the two is enough for the test to count as run.
    if (!anyTool)
        GTEST_SKIP() << "neither dbfdump nor ogrinfo is installed";
}

// The reader refuses a file claiming more than 32,000 records, so a table
// never grows past what it can read back.
TEST_F(DbaseTableTest, NoMoreRecordsThanCanBeReadBack)
{
    CDbaseTable table;
    table.AddField(new CDbaseField(QStringLiteral("A"), 'C', 1));
    for (int i = 0; i < CDbaseTable::kMaxRecordCount; ++i)
        table.AddRecord(new CDbaseRecord(&table));
    EXPECT_EQ(32000, table.GetRecordCount());
    // The limit is inclusive: record 32000 was taken, and the next one is dropped with a log line
    // while the count stays.
    table.AddRecord(new CDbaseRecord(&table));
    EXPECT_EQ(32000, table.GetRecordCount());
    EXPECT_NE(std::string::npos, Log().find("already 32000 records"));
    ASSERT_TRUE(table.Write(Info("Full.dbf")));
    CDbaseTable back;
    ASSERT_TRUE(back.Read(Info("Full.dbf")));
    EXPECT_EQ(32000, back.GetRecordCount());
}

TEST_F(DbaseTableTest, ReadsTablesOfTheRecordClass)
{
    CDbfFieldDefinitions d;
    AddDbfFieldDefinition(d, 0, "Name", 'C', 6, 0);
    AddDbfFieldDefinition(d, 1, "Rate", 'N', 8, 2);
    {
        // The inner block ends the life of the CDbfFile, and with it its hold on the file, before
        // the table reads it.
        CDbfFile empty(&d, false);
        ASSERT_TRUE(empty.Open(QCard("Empty.dbf"), 3));
    }
    CDbaseTable table;
    ASSERT_TRUE(table.Read(Info("Empty.dbf")));
    EXPECT_EQ(2, table.GetFieldCount());
    EXPECT_EQ(0, table.GetRecordCount());
    // A wrong length is only a warning here: the columns and the count of zero are still taken
    // from the header.
    EXPECT_NE(std::string::npos, Log().find("Empty.dbf, length incorrect."));
    EXPECT_EQ(QDate::currentDate().year(), table.GetLastUpdate().year());

    {
        CDbfFile rows(&d, false);
        ASSERT_TRUE(rows.Open(QCard("Rows.dbf"), 3));
        ASSERT_TRUE(rows.SetString(0, "wheat"));
        ASSERT_TRUE(rows.SetDouble(1, 12.5));
        ASSERT_TRUE(rows.AppendRecord(true));
        // Rate is not set for this row and reads back as empty text, so the 12.5 of the row before
        // does not carry over an AppendRecord.
        ASSERT_TRUE(rows.SetString(0, "oats"));
        ASSERT_TRUE(rows.AppendRecord(true));
    }
    ASSERT_TRUE(table.Read(Info("Rows.dbf")));
    ASSERT_EQ(2, table.GetRecordCount());
    EXPECT_EQ(QStringLiteral("wheat"), table.GetRecord(0)->GetValue(0)->GetText());
    EXPECT_DOUBLE_EQ(12.5, table.GetRecord(0)->GetValue(1)->GetDouble());
    EXPECT_EQ(QStringLiteral("oats"), table.GetRecord(1)->GetValue(0)->GetText());
    EXPECT_EQ(QString(), table.GetRecord(1)->GetValue(1)->GetText());
}

TEST_F(DbaseTableTest, HeaderChecks)
{
    const std::vector<std::tuple<std::string, char, int>> fields = {{"A", 'C', 3}};
    // The log member is text that the case must add to the program log; null means that the case
    // must add nothing.
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
        const char* log;
        int records;
    };
    const std::string row = " abc";
    // Counts outside 0 to 32000 are refused, 0x80000000 being negative as a signed number. Within
    // that range the bytes present decide: 32000 claimed rows with one stored give one record and
    // a warning. The exact case has 65 + 2 * 4 + 1 = 74 bytes and stays silent.
    const Case cases[] = {
        {"count 32001", Header(32001, fields) + row + "\x1a", false, "file corrupt", 0},
        {"negative count", Header(0x80000000u, fields) + row + "\x1a", false, "file corrupt", 0},
        {"count 32000, one row present", Header(32000, fields) + row + "\x1a", true, "length incorrect", 1},
        {"no fields", Header(0, {}) + "\x1a", false, "file corrupt", 0},
        {"short header", std::string("\x03\x6c\x01", 3), false, "file corrupt", 0},
        {"terminator 0x0A", Header(1, fields).substr(0, 64) + "\x0a" + row + "\x1a", true, "appears corrupt", 1},
        {"exact", Header(2, fields) + row + " xyz\x1a", true, nullptr, 2},
    };
    for (const Case& c : cases) {
        Write(Card("h.dbf"), c.bytes);
        // The size is taken before the read so that only new log text is searched; otherwise "file
        // corrupt" from an earlier case would satisfy a later one.
        const std::size_t before = Log().size();
        CDbaseTable table;
        EXPECT_EQ(c.accepted, table.Read(Info("h.dbf"))) << c.what;
        EXPECT_EQ(c.records, table.GetRecordCount()) << c.what;
        // A refused file leaves the table without columns, an accepted one with the single column
        // A.
        EXPECT_EQ(c.accepted ? 1 : 0, table.GetFieldCount()) << c.what;
        const std::string added = Log().substr(before);
        if (c.log)
            EXPECT_NE(std::string::npos, added.find(c.log)) << c.what;
        else
            EXPECT_TRUE(added.empty()) << c.what << ": " << added;
    }

    // year byte 108 is 2008; a zero length descriptor of type C is 100 bytes
    Write(Card("y.dbf"), Header(0, {{"Memo", 'C', 0}}, 108) + "\x1a");
    CDbaseTable table;
    ASSERT_TRUE(table.Read(Info("y.dbf")));
    EXPECT_EQ(QDate(2008, 9, 17), table.GetLastUpdate());
    ASSERT_EQ(1, table.GetFieldCount());
    EXPECT_EQ(100, table.GetField(0)->GetLength());

    // A failed read also drops the Memo column left from y.dbf, so the table does not keep the
    // contents of the file read before.
    EXPECT_FALSE(table.Read(Info("absent.dbf")));
    EXPECT_EQ(0, table.GetFieldCount());
    EXPECT_NE(std::string::npos, Log().find("absent.dbf, can't open."));
}

// Other writers pad the header (header length beyond the descriptors) or
// the records (record length beyond the fields): rows are taken where the
// header puts them.
TEST_F(DbaseTableTest, PaddedHeadersAndRecords)
{
    std::string b = Header(2, {{"A", 'C', 3}});
    // Rows now start at byte 97 instead of 65. The column list still ends at the terminator in
    // byte 64, so the padding does not count as a second column.
    b[8] = static_cast<char>(65 + 32); // header length 97: one padding slot
    b[10] = 6;                         // record length 6: two padding bytes
    b += std::string(32, '\0');
    // The rows start 6 bytes apart, at 97 and 103. Stepping by the 4 bytes that the flag and
    // column A need would start the second at 101 and read ". x" as its cell.
    b += " abc.." + std::string(" xyz..") + "\x1a";
    Write(Card("pad.dbf"), b);
    CDbaseTable table;
    ASSERT_TRUE(table.Read(Info("pad.dbf")));
    ASSERT_EQ(1, table.GetFieldCount());
    ASSERT_EQ(2, table.GetRecordCount());
    EXPECT_EQ(QStringLiteral("abc"), table.GetRecord(0)->GetValue(0)->GetText());
    EXPECT_EQ(QStringLiteral("xyz"), table.GetRecord(1)->GetValue(0)->GetText());
}

// A table on the card that is a link leading off it is not written through
// the link (the whole-file write would replace the link's target), nor
// opened for writing by the record tables and shapefile groups.
TEST_F(DbaseTableTest, TablesOnTheCardNeverWriteThroughALinkOffIt)
{
    // The target lies inside the test's root but outside the card's mount folder, and its known
    // text shows whether a write came through.
    const std::string victim = m_root.path("/opt/Dravolt/Velcora/etc/Password.xml");
    TempRoot::WriteFile(victim, "secret");
    std::filesystem::create_symlink(victim, Card("Materials.dbf"));
    CDbaseTable table;
    table.AddField(new CDbaseField(QStringLiteral("Name"), 'C', 10));
    EXPECT_FALSE(table.Write(Info("Materials.dbf")));
    EXPECT_EQ("secret", Read(victim));
    EXPECT_NE(std::string::npos, Log().find("a link off the data card"));

    CDbfFieldDefinitions d;
    AddDbfFieldDefinition(d, 0, "Name", 'C', 6, 0);
    std::filesystem::create_symlink(victim, Card("Swaths.dbf"));
    CDbfFile records(&d, false);
    EXPECT_FALSE(records.Open(QCard("Swaths.dbf"), 3));
    EXPECT_EQ(CDbfFile::eOpenFailed, records.GetLastError());
    // The target is no dBase file, so a bad header is as good an answer as success; eOpenFailed
    // would mean that the link itself was refused for reading.
    EXPECT_TRUE(records.Open(QCard("Swaths.dbf"), 1) || records.GetLastError() == CDbfFile::eBadHeader)
        << "reading is not writing";
    records.Close();
    EXPECT_EQ("secret", Read(victim));

    // Only the .shx member is a link, and that one is enough for the whole group to be refused.
    std::filesystem::create_symlink(victim, Card("Coverage.shx"));
    CDbfFile attributes(&d, false);
    CShapeFileGroup group(5, &attributes);
    EXPECT_FALSE(group.Open(QCard("Coverage"), 3));
    EXPECT_EQ(CShapeFileGroup::eOpenFailed, group.GetErrorCode());
    EXPECT_EQ("secret", Read(victim));
}
