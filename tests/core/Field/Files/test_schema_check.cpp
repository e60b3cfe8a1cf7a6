/*
 * Checks what CDbfFile does when a table on the card has other columns than the program expects:
 * accept, refuse, convert in place, or move the old table aside and start a new one. Schema builds
 * the expected layouts, WriteWide puts a three-column table on the card, and CPolicyTable fixes
 * the answer that CheckFieldDefinitions gets for a writable table. The tests open the file,
 * compare or check its definitions, and then read the raw bytes back to see what is really on the
 * card.
 */
#include "DbaseTestSupport.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/DbfFile.h"

#include <QDir>

#include <memory>

namespace {

// Without the extra column a record is 1 deletion flag + 6 + 8 = 15 bytes. The tables get a bare
// pointer and the unique_ptr stays the owner, so the definitions are declared before the tables
// that use them and outlive them.
std::unique_ptr<CDbfFieldDefinitions> Schema(bool withExtra, int rateLength = 8, const char* firstName = "Name")
{
    auto d = std::make_unique<CDbfFieldDefinitions>();
    AddDbfFieldDefinition(*d, 0, firstName, 'C', 6, 0);
    AddDbfFieldDefinition(*d, 1, "Rate", 'N', rateLength, 2);
    if (withExtra)
        AddDbfFieldDefinition(*d, 2, "Extra", 'C', 4, 0);
    return d;
}

// A table whose mismatch policy is chosen by the test.
class CPolicyTable : public CDbfFile
{
public:
    // In these tests 0 selects the back-up, 1 the conversion, and 7 stands for a value that has no
    // case.
    CPolicyTable(CDbfFieldDefinitions* d, int writeAction) : CDbfFile(d, false), m_WriteAction(writeAction) {}
    int GetWriteMismatchAction() override { return m_WriteAction; }
    bool ConvertRecord(char* image, int oldLength, int newLength) override
    {
        // Counts the calls and leaves the work to the base class, so a test can tell how many
        // records went through the conversion.
        ++m_Converted;
        return CDbfFile::ConvertRecord(image, oldLength, newLength);
    }
    int m_WriteAction;
    int m_Converted = 0;
};

} // namespace

class SchemaCheckTest : public CardTest
{
protected:
    // Rows (name, rate, extra) in the three-column layout.
    void WriteWide(const std::string& name, int rows)
    {
        // With rows = 0 the loop is skipped and the file holds a header but no records, which the
        // empty-table test relies on.
        auto wide = Schema(true);
        CDbfFile table(wide.get(), false);
        ASSERT_TRUE(table.Open(QCard(name), 3));
        for (int r = 0; r < rows; ++r) {
            ASSERT_TRUE(table.SetString(0, QStringLiteral("row%1").arg(r)));
            // Gives 0.5, 1.5, 2.5 and so on, so the rate identifies its row in the raw bytes.
            ASSERT_TRUE(table.SetDouble(1, r + 0.5));
            ASSERT_TRUE(table.SetString(2, "xtra"));
            ASSERT_TRUE(table.AppendRecord(false));
        }
    }
};

TEST_F(SchemaCheckTest, FileWithOneFieldMore)
{
    WriteWide("T.dbf", 3);
    // Kept to prove further down that a refused check does not touch the file.
    const std::string original = Read(Card("T.dbf"));
    auto expected = Schema(false);

    CDbfFile reader(expected.get(), false);
    ASSERT_TRUE(reader.Open(QCard("T.dbf"), 1));
    // The result is named from the file's side: it has three columns where two are expected.
    EXPECT_EQ(CDbfFile::eFileHasMore, reader.CompareFieldDefinitions());
    EXPECT_TRUE(reader.CheckFieldDefinitions()) << "a read-only table accepts extra columns";
    EXPECT_TRUE(reader.IsReadable());
    EXPECT_TRUE(reader.ReadRecord(2));
    reader.Close();

    CDbfFile writer(expected.get(), false);
    ASSERT_TRUE(writer.Open(QCard("T.dbf"), 3));
    // The plain class, opened for writing, refuses the same file that the reader accepted, and
    // closes it.
    EXPECT_FALSE(writer.CheckFieldDefinitions());
    EXPECT_EQ(CDbfFile::eDefinitionsDiffer, writer.GetLastError());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(original, Read(Card("T.dbf")));

    CPolicyTable converter(expected.get(), 1);
    ASSERT_TRUE(converter.Open(QCard("T.dbf"), 3));
    ASSERT_TRUE(converter.CheckFieldDefinitions());
    EXPECT_EQ(3, converter.m_Converted);
    EXPECT_TRUE(converter.IsWritable());
    EXPECT_EQ(2, converter.GetFieldCount());
    EXPECT_EQ(3, converter.GetRecordCount());
    // Appending through the same object shows that it works on the converted file, with the new
    // record length.
    ASSERT_TRUE(converter.SetString(0, "new"));
    ASSERT_TRUE(converter.AppendRecord(false));
    converter.Close();

    const std::string b = Read(Card("T.dbf"));
    // The header is 32 bytes, plus 32 for each of the two descriptors, plus 1 terminator: 97. With
    // four records and the end mark the file has 97 + 4 * 15 + 1 = 158 bytes.
    const int hl = 32 * 2 + 33, rl = 15;
    ASSERT_EQ(static_cast<std::size_t>(hl + 4 * rl + 1), b.size());
    EXPECT_EQ(4u, U32(b, 4));
    EXPECT_EQ(static_cast<unsigned>(hl), U16(b, 8));
    EXPECT_EQ(static_cast<unsigned>(rl), U16(b, 10));
    // Record 1 starts at 97 + 15 = 112: a blank deletion flag, "row1" padded to 6 on the right,
    // then 1.5 padded to 8 on the left. The "xtra" column is gone.
    EXPECT_EQ(" row1       1.5", b.substr(hl + rl, rl));
    EXPECT_EQ(" row2       2.5", b.substr(hl + 2 * rl, rl));
    EXPECT_EQ(0x1A, b.back());
    EXPECT_EQ(QStringList{QStringLiteral("T.dbf")}, QDir(QString::fromStdString(m_card)).entryList(QDir::Files))
        << "no backup or temporary file is left after a conversion";
}

TEST_F(SchemaCheckTest, FileWithFewerFieldsConvertsWithBlankColumn)
{
    {
        auto narrow = Schema(false);
        CDbfFile table(narrow.get(), false);
        ASSERT_TRUE(table.Open(QCard("N.dbf"), 3));
        ASSERT_TRUE(table.SetString(0, "only"));
        ASSERT_TRUE(table.AppendRecord(false));
    }
    auto wide = Schema(true);
    CPolicyTable converter(wide.get(), 1);
    ASSERT_TRUE(converter.Open(QCard("N.dbf"), 3));
    // The opposite case: the file has two columns and three are expected.
    EXPECT_EQ(CDbfFile::eFileHasFewer, converter.CompareFieldDefinitions());
    ASSERT_TRUE(converter.CheckFieldDefinitions());
    ASSERT_TRUE(converter.ReadRecord(0));
    QString text;
    ASSERT_TRUE(converter.GetString(0, text));
    EXPECT_EQ(QStringLiteral("only"), text);
    // The added column reads successfully as empty text; it is not an error.
    ASSERT_TRUE(converter.GetString(2, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(SchemaCheckTest, DifferingFieldAndDescription)
{
    WriteWide("D.dbf", 1);
    // Rate is 9 wide here but 8 in the file, while the number of columns agrees.
    auto other = Schema(true, 9);
    CDbfFile table(other.get(), false);
    ASSERT_TRUE(table.Open(QCard("D.dbf"), 1));
    EXPECT_EQ(CDbfFile::eFieldDiffers, table.CompareFieldDefinitions());
    // The index counts from 0, whereas the description names the same column as 2.
    EXPECT_EQ(1, table.GetDifferenceIndex());
    EXPECT_EQ(QStringLiteral("Column 2: Expected \"Rate\", N, 9, 2 -- Found \"Rate\", N, 8, 2"), table.DescribeMismatch());
    EXPECT_FALSE(table.CheckFieldDefinitions()) << "a differing column is refused even read-only";
    EXPECT_EQ(CDbfFile::eDefinitionsDiffer, table.GetLastError());

    // names are not compared
    auto renamed = Schema(true, 8, "Label");
    // The first column is called "Label" here and "Name" in the file, yet the definitions match.
    CDbfFile same(renamed.get(), false);
    ASSERT_TRUE(same.Open(QCard("D.dbf"), 1));
    EXPECT_EQ(CDbfFile::eDefinitionsMatch, same.CompareFieldDefinitions());
    EXPECT_TRUE(same.DescribeMismatch().isEmpty());
    EXPECT_TRUE(same.CheckFieldDefinitions());

    // a differing column cannot be converted
    CPolicyTable converter(other.get(), 1);
    ASSERT_TRUE(converter.Open(QCard("D.dbf"), 3));
    EXPECT_FALSE(converter.CheckFieldDefinitions());
    EXPECT_EQ(CDbfFile::eConvertFailed, converter.GetLastError());

    // An action without a case is logged and ends in a refusal, not in a conversion or back-up.
    CPolicyTable odd(other.get(), 7);
    ASSERT_TRUE(odd.Open(QCard("D.dbf"), 3));
    EXPECT_FALSE(odd.CheckFieldDefinitions());
    EXPECT_NE(std::string::npos, Log().find("INVALID CASE"));
}

TEST_F(SchemaCheckTest, BackupNames)
{
    Write(Card("Coverage.dbf"), "x");
    Write(Card("Coverage_Old.dbf"), "x");
    Write(Card("Coverage_Old1.shx"), "x");
    Write(Card("Coverage_Old2.prj"), "x");
    CDbfFile table;
    // A suffix counts as taken if a file with one of the set's extensions has it: _Old by .dbf,
    // _Old1 by .shx and _Old2 by .prj, which leaves _Old3. The result carries no extension, so it
    // can serve for the whole set.
    EXPECT_EQ(QCard("Coverage_Old3"), table.MakeBackupName(QCard("Coverage")));
    EXPECT_EQ(QCard("Fresh_Old"), table.MakeBackupName(QCard("Fresh")));
}

// The back-up policy moves the table and its shapefile members aside and
// starts a new, empty table in the expected layout at once.
TEST_F(SchemaCheckTest, BackupPolicyStartsANewTable)
{
    WriteWide("Line.dbf", 2);
    const std::string old = Read(Card("Line.dbf"));
    Write(Card("Line.shp"), "shapes");
    Write(Card("Line.shx"), "index");
    Write(Card("Line.prj"), "system");
    // Occupies the first back-up name, so the whole set must move to Line_Old1 although no
    // Line_Old.dbf exists.
    Write(Card("Line_Old.shp"), "taken");

    auto expected = Schema(false);
    CPolicyTable table(expected.get(), 0);
    // Opened by the .shp name; the table worked on is Line.dbf beside it.
    ASSERT_TRUE(table.Open(QCard("Line.shp"), 3));
    ASSERT_TRUE(table.CheckFieldDefinitions());
    EXPECT_EQ(old, Read(Card("Line_Old1.dbf")));
    EXPECT_EQ("shapes", Read(Card("Line_Old1.shp")));
    EXPECT_EQ("index", Read(Card("Line_Old1.shx")));
    EXPECT_EQ("system", Read(Card("Line_Old1.prj"))) << "the set's coordinate system goes with it";
    EXPECT_EQ("taken", Read(Card("Line_Old.shp")));
    EXPECT_EQ(0, table.GetRecordCount());
    ASSERT_TRUE(table.SetString(0, "first"));
    ASSERT_TRUE(table.AppendRecord(false));
    table.Close();
    const std::string b = Read(Card("Line.dbf"));
    // Header 97, one record of 15 and the end mark: 113 bytes, so none of the two old records is
    // left.
    ASSERT_EQ(static_cast<std::size_t>(97 + 15 + 1), b.size());
    EXPECT_EQ(1u, U32(b, 4));
    EXPECT_EQ(" first", b.substr(97, 6));
}

TEST_F(SchemaCheckTest, ConversionOfEmptyTable)
{
    WriteWide("E.dbf", 0);
    auto expected = Schema(false);
    CPolicyTable table(expected.get(), 1);
    ASSERT_TRUE(table.Open(QCard("E.dbf"), 3));
    ASSERT_TRUE(table.CheckFieldDefinitions());
    table.Close();
    const std::string b = Read(Card("E.dbf"));
    // With no records the end mark follows the header directly: byte 96 is the descriptor
    // terminator and byte 97 the end of file.
    ASSERT_EQ(static_cast<std::size_t>(97 + 1), b.size());
    EXPECT_EQ(0u, U32(b, 4));
    EXPECT_EQ(0x0D, b[96]);
    EXPECT_EQ(0x1A, b[97]);
    EXPECT_EQ(QStringList{QStringLiteral("E.dbf")}, QDir(QString::fromStdString(m_card)).entryList(QDir::Files));
}

// A conversion that cannot finish (the card goes away) leaves the table as
// it was, byte for byte.
TEST_F(SchemaCheckTest, FailedConversionKeepsTheTable)
{
    WriteWide("K.dbf", 5);
    const std::string original = Read(Card("K.dbf"));
    auto expected = Schema(false);
    CPolicyTable table(expected.get(), 1);
    // The comparison runs while the card is still writable; ConvertTable is then called directly
    // on the closed table, without going through CheckFieldDefinitions.
    ASSERT_TRUE(table.Open(QCard("K.dbf"), 1));
    ASSERT_EQ(CDbfFile::eFileHasMore, table.CompareFieldDefinitions());
    table.Close();
    Platform::Card::SetWritable(false);
    // the card layer refuses the replacement; CardReady() is false too, so use
    // the write check alone by keeping the card "ready" for the question
    FieldFiles::SetCardReadyQuery([] { return true; });
    EXPECT_FALSE(table.ConvertTable());
    EXPECT_EQ(CDbfFile::eConvertFailed, table.GetLastError());
    // The override has to go before the door check at the end, or the query would go on answering
    // that the card is ready.
    FieldFiles::SetCardReadyQuery(nullptr);
    Platform::Card::SetWritable(true);
    EXPECT_EQ(original, Read(Card("K.dbf")));
    EXPECT_EQ(QStringList{QStringLiteral("K.dbf")}, QDir(QString::fromStdString(m_card)).entryList(QDir::Files));

    // With the query removed and writing allowed again, the open card door alone must make the
    // conversion fail.
    KestroHost::SetCardDoorOpen(true);
    EXPECT_FALSE(table.ConvertTable());
}
