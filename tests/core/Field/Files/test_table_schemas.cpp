#include "DbaseTestSupport.h"

#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/PindleDbfFiles.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

struct Column {
    std::string name;
    char type;
    int length;
    int decimals;
};

std::vector<Column> Columns(const CDbfFieldDefinitions& d)
{
    std::vector<Column> c;
    for (int i = 0; i < d.size(); ++i)
        c.push_back({d.GetField(i)->GetName(), d.GetField(i)->GetType(), d.GetField(i)->GetLength(),
                     d.GetField(i)->GetDecimals()});
    return c;
}

// The value a test row puts into a column, as the text the file must hold
// (trimmed), worked out with printf rather than the table code.
struct Cell {
    double number = 0;  // N
    QString text;       // C, and N as text
    QDate date;         // D
    bool null = false;  // a null number: blank column
};

Cell MakeCell(const Column& c, int row, int col)
{
    Cell cell;
    if (c.type == 'C') {
        cell.text = QStringLiteral("r%1c%2 text").arg(row).arg(col).left(c.length).trimmed();
    } else if (c.type == 'D') {
        cell.date = QDate(2008, 9, 17).addDays(row * 40 + col);
    } else {
        if (row == 1 && col % 5 == 0) {
            cell.null = true;
            return cell;
        }
        double v = (row + col) % 9;
        if (c.decimals >= 2)
            v += 0.25;
        else if (c.decimals == 1)
            v += 0.5;
        if (row == 2 && c.length - c.decimals >= 4)
            v = -v;
        cell.number = v;
        char text[64];
        std::snprintf(text, sizeof(text), "%.*f", c.decimals, v);
        std::string t = text;
        if (t.find('.') != std::string::npos) {
            while (t.back() == '0')
                t.pop_back();
            if (t.back() == '.')
                t.pop_back();
        }
        cell.text = QString::fromStdString(t);
    }
    return cell;
}

const int kRows = 3;

void FillAndAppend(CDbfFile& table, const std::vector<Column>& columns)
{
    for (int r = 0; r < kRows; ++r) {
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const Cell cell = MakeCell(columns[static_cast<std::size_t>(i)], r, i);
            switch (columns[static_cast<std::size_t>(i)].type) {
            case 'C':
                ASSERT_TRUE(table.SetString(i, cell.text));
                break;
            case 'D':
                ASSERT_TRUE(table.SetDate(i, QDateTime(cell.date, QTime(12, 0))));
                break;
            default:
                ASSERT_TRUE(table.SetDouble(i, cell.null ? 1e308 : cell.number));
            }
        }
        ASSERT_TRUE(table.AppendRecord(true));
    }
}

} // namespace

TEST(TableSchemas, ListsAndRecordLengths)
{
    InitDbfFieldDefinitions();
    InitLayerDbfFieldDefinitions();
    EXPECT_EQ(10, CCoverageRecordDbfFile::m_FieldDefinitions.size());
    EXPECT_EQ(96, CCoverageRecordDbfFile::m_FieldDefinitions.GetRecordLength());
    EXPECT_EQ(33, CPositionLogDbfFile::m_FieldDefinitions.size());
    EXPECT_EQ(262, CPositionLogDbfFile::m_FieldDefinitions.GetRecordLength());
    EXPECT_EQ(39, CEventHistoryDbfFile::m_FieldDefinitions.size());
    EXPECT_EQ(889, CEventHistoryDbfFile::m_FieldDefinitions.GetRecordLength());
    EXPECT_EQ(11, CFieldSummaryDbfFile::m_FieldDefinitions.size());
    EXPECT_EQ(117, CFieldSummaryDbfFile::m_FieldDefinitions.GetRecordLength());

    CDbfFieldDefinitions* d = nullptr;
    CPointFeatureDbfFile point;
    CLineFeatureDbfFile line;
    CAreaFeatureDbfFile area;
    d = point.GetExpectedDefinitions();
    EXPECT_EQ(12, d->size());
    EXPECT_EQ(1 + 8 + 10 + 8 + 4 + 32 + 13 + 13 + 10 + 9 + 9 + 8 + 1, d->GetRecordLength());
    d = line.GetExpectedDefinitions();
    EXPECT_EQ(8, d->size());
    EXPECT_EQ(1 + 8 + 10 + 8 + 4 + 48 + 9 + 9 + 9, d->GetRecordLength());
    d = area.GetExpectedDefinitions();
    EXPECT_EQ(10, d->size());
    EXPECT_EQ(1 + 8 + 10 + 8 + 4 + 32 + 10 + 9 + 1 + 9 + 9, d->GetRecordLength());
    EXPECT_STREQ("SwathsIn", d->GetField(CAreaFeatureDbfFile::eSwathsIn)->GetName());

    const auto name = [](const CDbfFieldDefinitions& defs, int i) { return std::string(defs.GetField(i)->GetName()); };
    EXPECT_EQ("Date_Open", name(CEventHistoryDbfFile::m_FieldDefinitions, CEventHistoryDbfFile::eDateOpen));
    EXPECT_EQ("Cover_Area", name(CEventHistoryDbfFile::m_FieldDefinitions, CEventHistoryDbfFile::eCoverArea));
    EXPECT_EQ("SoilType", name(CEventHistoryDbfFile::m_FieldDefinitions, CEventHistoryDbfFile::eSoilType));
    EXPECT_EQ("Custom4", name(CEventHistoryDbfFile::m_FieldDefinitions, CEventHistoryDbfFile::eCustom4));
    EXPECT_EQ("UTC_Date", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eUTCDate));
    EXPECT_EQ("Along_Line", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eAlongLine));
    EXPECT_EQ("As_Applied", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eAsApplied));
    EXPECT_EQ("Field_Name", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eFieldName));
    EXPECT_EQ("Total_Qty", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eTotalQty));
    EXPECT_EQ("Relatv_Hgt", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eRelatvHgt));
    EXPECT_EQ("Auto_Steer", name(CPositionLogDbfFile::m_FieldDefinitions, CPositionLogDbfFile::eAutoSteer));
    EXPECT_EQ("MaterialID", name(CCoverageRecordDbfFile::m_FieldDefinitions, CCoverageRecordDbfFile::eMaterialID));
    EXPECT_EQ("Prodv_Area", name(CFieldSummaryDbfFile::m_FieldDefinitions, CFieldSummaryDbfFile::eProdvArea));
    EXPECT_EQ("AB_Length", name(CFieldSummaryDbfFile::m_FieldDefinitions, CFieldSummaryDbfFile::eABLength));
}

class SchemaFileTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        InitDbfFieldDefinitions();
        InitLayerDbfFieldDefinitions();
    }
};

TEST_F(SchemaFileTest, TimeColumnsAsTheTablesStoreThem)
{
    CPositionLogDbfFile log;
    ASSERT_TRUE(log.Open(QCard("Track3D_17Sep08_1405.dbf"), 3));
    const QDateTime at(QDate(2008, 9, 17), QTime(14, 5, 9, 456));
    ASSERT_TRUE(log.SetTime(CPositionLogDbfFile::eUTCTime, at, 0, 1));
    QString text;
    ASSERT_TRUE(log.GetString(CPositionLogDbfFile::eUTCTime, text));
    EXPECT_EQ(QStringLiteral("14:05:09.4"), text);

    CEventHistoryDbfFile history;
    ASSERT_TRUE(history.Open(QCard("EventHistory.dbf"), 3));
    ASSERT_TRUE(history.SetTime(CEventHistoryDbfFile::eTimeOpen, QDateTime(QDate(2008, 9, 17), QTime(14, 5, 9)), 1, 0));
    ASSERT_TRUE(history.GetString(CEventHistoryDbfFile::eTimeOpen, text));
    EXPECT_EQ(QStringLiteral("02:05:09pm"), text);

    CPointFeatureDbfFile points;
    ASSERT_TRUE(points.Open(QCard("PointFeature.dbf"), 3));
    ASSERT_TRUE(points.SetFeatureTime(QDateTime(QDate(2008, 9, 17), QTime(0, 5, 0))));
    ASSERT_TRUE(points.GetString(CFeatureDbfFile::eTime, text));
    EXPECT_EQ(QStringLiteral("12:05:00am"), text);
    ASSERT_TRUE(points.SetId(3001));
    ASSERT_TRUE(points.SetLatitude(-33.123456789));
    ASSERT_TRUE(points.SetName(QStringLiteral("Rock")));
    ASSERT_TRUE(points.AppendRecord(false));
    ASSERT_TRUE(points.ReadRecord(0));
    int id = 0;
    double lat = 0;
    ASSERT_TRUE(points.GetId(id));
    ASSERT_TRUE(points.GetLatitude(lat));
    EXPECT_EQ(3001, id);
    EXPECT_DOUBLE_EQ(-33.12345679, lat);
    double blank = 0;
    ASSERT_TRUE(points.GetHeight(blank));
    EXPECT_EQ(1e308, blank);
}

TEST_F(SchemaFileTest, PolicyOfEachTable)
{
    CPositionLogDbfFile log;
    CCoverageRecordDbfFile coverage;
    CEventHistoryDbfFile history;
    CLineFeatureDbfFile line;
    EXPECT_EQ(0, log.GetWriteMismatchAction());
    EXPECT_EQ(1, coverage.GetWriteMismatchAction());
    EXPECT_EQ(2, history.GetWriteMismatchAction());
    EXPECT_EQ(0, line.GetWriteMismatchAction());
    CDbfFieldDefinition a("A", 'N', 8, 2), b("B", 'N', 8, 3), c("C", 'N', 9, 2);
    EXPECT_FALSE(log.FieldDefinitionDiffers(&a, &b)) << "the track log ignores decimals";
    EXPECT_TRUE(log.FieldDefinitionDiffers(&a, &c));
    EXPECT_TRUE(coverage.FieldDefinitionDiffers(&a, &b));
}

// Every table of the field data is written with rows through its class and
// read back the same through both table classes and two outside readers.
TEST_F(SchemaFileTest, EveryTableReadsBackEverywhere)
{
    struct Table {
        const char* file;
        std::function<std::unique_ptr<CDbfFile>()> make;
    };
    const Table tables[] = {
        {"Coverage.dbf", [] { return std::make_unique<CCoverageRecordDbfFile>(); }},
        {"Track3D_17Sep08_1405.dbf", [] { return std::make_unique<CPositionLogDbfFile>(); }},
        {"EventHistory.dbf", [] { return std::make_unique<CEventHistoryDbfFile>(); }},
        {"Summary.dbf", [] { return std::make_unique<CFieldSummaryDbfFile>(); }},
        {"PointFeature.dbf", [] { return std::make_unique<CPointFeatureDbfFile>(); }},
        {"LineFeature.dbf", [] { return std::make_unique<CLineFeatureDbfFile>(); }},
        {"AreaFeature.dbf", [] { return std::make_unique<CAreaFeatureDbfFile>(); }},
    };
    bool anyTool = false;
    for (const Table& t : tables) {
        SCOPED_TRACE(t.file);
        std::vector<Column> columns;
        {
            auto table = t.make();
            columns = Columns(*table->GetExpectedDefinitions());
            ASSERT_TRUE(table->Open(QCard(t.file), 3));
            FillAndAppend(*table, columns);
        }
        const std::string bytes = Read(Card(t.file));
        int recordLength = 1;
        for (const Column& c : columns)
            recordLength += c.length;
        const int headerLength = 32 * static_cast<int>(columns.size()) + 33;
        ASSERT_EQ(static_cast<std::size_t>(headerLength + kRows * recordLength + 1), bytes.size());
        EXPECT_EQ(static_cast<std::uint32_t>(kRows), U32(bytes, 4));

        // the record class, by the column types
        auto reader = t.make();
        ASSERT_TRUE(reader->Open(QCard(t.file), 1));
        EXPECT_EQ(CDbfFile::eDefinitionsMatch, reader->CompareFieldDefinitions());
        // the in-memory class
        CDbaseTable memory;
        ASSERT_TRUE(memory.Read(QFileInfo(QCard(t.file))));
        ASSERT_EQ(kRows, memory.GetRecordCount());
        ASSERT_EQ(static_cast<int>(columns.size()), memory.GetFieldCount());

        for (int r = 0; r < kRows; ++r) {
            ASSERT_TRUE(reader->ReadRecord(r));
            for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                const Column& c = columns[static_cast<std::size_t>(i)];
                const Cell cell = MakeCell(c, r, i);
                const QString inMemory = memory.GetRecord(r)->GetValue(i)->GetText();
                if (c.type == 'C') {
                    QString text;
                    ASSERT_TRUE(reader->GetString(i, text));
                    EXPECT_EQ(cell.text, text) << c.name;
                    EXPECT_EQ(cell.text, inMemory) << c.name;
                } else if (c.type == 'D') {
                    QDate date;
                    ASSERT_TRUE(reader->GetDate(i, date));
                    EXPECT_EQ(cell.date, date) << c.name;
                    EXPECT_EQ(cell.date.toString(QStringLiteral("yyyyMMdd")), inMemory) << c.name;
                } else {
                    double v = 0;
                    ASSERT_TRUE(reader->GetDouble(i, v));
                    if (cell.null) {
                        EXPECT_EQ(1e308, v) << c.name;
                        EXPECT_TRUE(inMemory.isEmpty()) << c.name;
                    } else {
                        EXPECT_DOUBLE_EQ(cell.number, v) << c.name;
                        EXPECT_EQ(cell.text, inMemory) << c.name;
                    }
                }
            }
        }

        // shapelib's dbfdump: raw values, one line per field
        QString out;
        if (RunTool(QStringLiteral("dbfdump"), {QStringLiteral("-m"), QStringLiteral("-r"), QCard(t.file)}, out)) {
            anyTool = true;
            QStringList records;
            for (const QString& piece : out.split(QStringLiteral("Record: ")))
                if (!piece.trimmed().isEmpty())
                    records << piece;
            ASSERT_EQ(kRows, records.size()) << out.toStdString();
            for (int r = 0; r < kRows; ++r) {
                std::map<QString, QString> values;
                for (const QString& line : records[r].split(QLatin1Char('\n'))) {
                    const int colon = line.indexOf(QLatin1Char(':'));
                    if (colon > 0)
                        values[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed();
                }
                for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                    const Column& c = columns[static_cast<std::size_t>(i)];
                    const Cell cell = MakeCell(c, r, i);
                    const QString got = values[QString::fromStdString(c.name)];
                    if (c.type == 'D')
                        EXPECT_EQ(cell.date.toString(QStringLiteral("yyyyMMdd")), got) << "dbfdump " << c.name;
                    else if (c.type == 'N' && cell.null)
                        EXPECT_TRUE(got.isEmpty() || got == QStringLiteral("(NULL)")) << "dbfdump " << c.name << got.toStdString();
                    else
                        EXPECT_EQ(cell.text, got) << "dbfdump " << c.name;
                }
            }
        }

        // GDAL's ogrinfo: typed values per feature
        if (RunTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), QCard(t.file)}, out)) {
            anyTool = true;
            const QStringList features = out.split(QRegularExpression(QStringLiteral("OGRFeature\\([^)]*\\):")), Qt::SkipEmptyParts);
            ASSERT_EQ(kRows + 1, features.size()) << out.toStdString(); // the layer lines come first
            const QRegularExpression fieldLine(QStringLiteral("^\\s*(\\S+) \\((\\w+)\\) = (.*)$"));
            for (int r = 0; r < kRows; ++r) {
                std::map<QString, QString> values;
                for (const QString& line : features[r + 1].split(QLatin1Char('\n'))) {
                    const auto m = fieldLine.match(line);
                    if (m.hasMatch())
                        values[m.captured(1)] = m.captured(3).trimmed();
                }
                ASSERT_EQ(columns.size(), values.size()) << features[r + 1].toStdString();
                for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                    const Column& c = columns[static_cast<std::size_t>(i)];
                    const Cell cell = MakeCell(c, r, i);
                    const QString got = values[QString::fromStdString(c.name)];
                    if (c.type == 'D')
                        EXPECT_EQ(cell.date.toString(QStringLiteral("yyyy/MM/dd")), got) << "ogrinfo " << c.name;
                    else if (c.type == 'N' && cell.null)
                        EXPECT_EQ(QStringLiteral("(null)"), got) << "ogrinfo " << c.name;
                    else if (c.type == 'N')
                        EXPECT_DOUBLE_EQ(cell.number, got.toDouble()) << "ogrinfo " << c.name << " " << got.toStdString();
                    else
                        EXPECT_EQ(cell.text, got) << "ogrinfo " << c.name;
                }
            }
        }
    }
    if (!anyTool)
        GTEST_SKIP() << "neither dbfdump nor ogrinfo is installed";
}
