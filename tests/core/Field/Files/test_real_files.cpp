/*
 * Puts the .dbf tables of the shared sample folder through CDbaseTable and CDbfFile and, where the
 * dbfdump tool runs, checks the text CDbfFile returns against the tool's output. SampleTables
 * supplies the paths, Dump turns the tool's text into one map per record, and the first test joins
 * both sides by record index and field name. The second test takes two particular files, one
 * damaged and one garbage. Missing sample files or a missing tool lead to a skip, not a failure.
 */
#include "DbaseTestSupport.h"

#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/DbfFile.h"

#include <QDir>

#include <map>

namespace {

// An empty list means there is no shared data directory or no .dbf in it, and the caller skips on
// that. Sorting by name keeps the order of the tables the same from run to run.
QStringList SampleTables()
{
    const std::string dir = SharedDataDir();
    if (dir.empty())
        return {};
    QDir folder(QString::fromStdString(dir) + QStringLiteral("/shapefile"));
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("*.dbf")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

// dbfdump -m -r: one map of field name to raw value per record.
bool Dump(const QString& path, std::vector<std::map<QString, QString>>& records)
{
    QString out;
    // On failure the records stay untouched, and the caller goes on to the next table without
    // comparing.
    if (!RunTool(QStringLiteral("dbfdump"), {QStringLiteral("-m"), QStringLiteral("-r"), path}, out))
        return false;
    const QStringList pieces = out.split(QStringLiteral("Record: "));
    for (int p = 1; p < pieces.size(); ++p) { // what precedes the first record is no record
        const QString& piece = pieces[p];
        std::map<QString, QString> values;
        const QStringList lines = piece.split(QLatin1Char('\n'));
        for (int i = 1; i < lines.size(); ++i) {
            // Splitting at the first colon keeps later ones in the value: "T: 10:30" gives "T" and
            // "10:30". A line without a colon (-1) or with nothing before it (0) is dropped.
            const int colon = lines[i].indexOf(QLatin1Char(':'));
            if (colon > 0)
                values[lines[i].left(colon).trimmed()] = lines[i].mid(colon + 1).trimmed();
        }
        // Pushed even when no field was parsed, so that entry r stays record r of the table.
        records.push_back(values);
    }
    return true;
}

} // namespace

class RealFilesTest : public CardTest
{
};

// Every sample table, the broken ones included, goes through both classes
// and every accessor without a crash; what the record class accepts it reads
// as shapelib does.
TEST_F(RealFilesTest, SampleTablesReadAsFarAsTheirContentAllows)
{
    const QStringList tables = SampleTables();
    if (tables.isEmpty())
        GTEST_SKIP() << "no sample files";
    int accepted = 0, compared = 0;
    for (const QString& path : tables) {
        SCOPED_TRACE(path.toStdString());
        CDbaseTable memory;
        memory.Read(QFileInfo(path));
        for (int r = 0; r < memory.GetRecordCount(); ++r)
            for (int i = 0; i < memory.GetFieldCount(); ++i) {
                const CDbaseValue* v = memory.GetRecord(r)->GetValue(i);
                ASSERT_NE(nullptr, v);
                (void)v->GetText();
                (void)v->GetDouble();
                (void)v->GetInt();
            }

        CDbfFile table;
        // A refused table is no failure here; the minimum on accepted after the loop catches a
        // reader that refuses too many.
        if (!table.Open(path, 1))
            continue;
        ++accepted;
        std::vector<std::vector<QString>> texts;
        for (int r = 0; r < table.GetRecordCount(); ++r) {
            ASSERT_TRUE(table.ReadRecord(r)) << r;
            std::vector<QString> row;
            for (int i = 0; i < table.GetFieldCount(); ++i) {
                QString text;
                double d = 0;
                int n = 0;
                QDate date;
                QDateTime dt;
                table.GetString(i, text);
                table.GetDouble(i, d);
                table.GetInt(i, n);
                table.GetDate(i, date);
                table.GetTime(i, dt);
                row.push_back(text.trimmed());
            }
            texts.push_back(row);
        }
        // Valid indexes end at the count minus one.
        EXPECT_FALSE(table.ReadRecord(table.GetRecordCount()));

        std::vector<std::map<QString, QString>> dump;
        if (!Dump(path, dump))
            continue;
        // Fatal on a mismatch, because dump[r] below is indexed by the other side's record count.
        ASSERT_EQ(dump.size(), texts.size());
        CDbfFieldDefinitions* d = nullptr;
        ASSERT_TRUE(table.GetFieldDefinitions(d));
        for (std::size_t r = 0; r < texts.size(); ++r)
            for (int i = 0; i < table.GetFieldCount(); ++i) {
                const char type = d->GetField(i)->GetType();
                if (type != 'C' && type != 'N' && type != 'D')
                    continue;
                const QString name = QString::fromLatin1(d->GetField(i)->GetName());
                if (!dump[r].count(name))
                    continue; // shapelib drops duplicate or odd names
                const QString text = texts[r][static_cast<std::size_t>(i)];
                // Dump parses line by line, so a value holding a newline or a null character
                // cannot be matched with its output.
                if (text.contains(QLatin1Char('\0')) || text.contains(QLatin1Char('\n')))
                    continue;
                EXPECT_EQ(dump[r][name], text) << name.toStdString() << " row " << r;
                ++compared;
            }
    }
    EXPECT_GT(accepted, 20);
    if (compared == 0)
        GTEST_SKIP() << "dbfdump not installed: read without comparison";
}

TEST_F(RealFilesTest, DamagedTerminatorAndGarbage)
{
    const std::string dir = SharedDataDir();
    if (dir.empty())
        GTEST_SKIP() << "no sample files";
    const QString damaged = QString::fromStdString(dir + "/shapefile/shapelib-3dpoints.dbf");
    const QString garbage = QString::fromStdString(dir + "/shapefile/cmjs-bad.dbf");
    if (!QFileInfo::exists(damaged) || !QFileInfo::exists(garbage))
        GTEST_SKIP() << "sample files missing";

    CDbfFile table;
    // The two classes differ on purpose of use: CDbfFile refuses this header, while CDbaseTable
    // still delivers fields and records and logs the damage.
    EXPECT_FALSE(table.Open(damaged, 1));
    EXPECT_EQ(CDbfFile::eBadHeader, table.GetLastError());
    CDbaseTable memory;
    memory.Read(QFileInfo(damaged));
    EXPECT_GT(memory.GetFieldCount(), 0);
    EXPECT_GT(memory.GetRecordCount(), 0);
    EXPECT_NE(std::string::npos, Log().find("appears corrupt"));

    CDbaseTable bad;
    bad.Read(QFileInfo(garbage));
    CDbfFile badTable;
    // Neither outcome is required for garbage; if it opens, reading through its records must
    // merely come to an end.
    if (badTable.Open(garbage, 1)) {
        for (int r = 0; r < badTable.GetRecordCount(); ++r)
            badTable.ReadRecord(r);
    }
}
