// dBase table speed: appending a coverage row (96 bytes) and a track-log row
// (262 bytes) with the record count deferred, as the logging threads do, and
// reading a 100,000-row track log. Where shapelib is installed the same rows
// go through DBFWrite*Attribute / DBFRead*Attribute in the same run, and the
// ratio lines at the end compare the two (below 1: ours takes less time).

#include "RatioReport.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "utilities/ProgramLog.h"

#include <QDateTime>
#include <QDir>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#ifdef PELVAN_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace {

// Installed by Folder() as the card query, so the tables can be written without a card present.
bool AlwaysReady()
{
    return true;
}

// Lets main find out whether the folder was made without calling Folder(), since that call would
// itself make it.
bool g_folderMade = false;

// A fresh folder for the run's tables, removed when the run ends.
const QString& Folder()
{
    // Runs once, on the first call, and does the common setup as well as making the folder: card
    // query, log level and dBase field definitions. A benchmark must therefore call Folder()
    // before it opens a table or reads m_FieldDefinitions.
    static QString folder = [] {
        g_folderMade = true;
        char pattern[] = "/tmp/bench-dbase-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        InitDbfFieldDefinitions();
        return QString::fromLatin1(dir ? dir : "/tmp");
    }();
    return folder;
}

// Used both to write the big table and to count the items read, so the two cannot drift apart.
const int kReadRows = 100000;

// Sets the ten columns that BM_Shapelib_AppendCoverageRow writes as 0 to 9. Values must be changed
// in both places, or the ratio compares different rows.
void FillCoverage(CCoverageRecordDbfFile& t, int n, const QDateTime& now)
{
    typedef CCoverageRecordDbfFile T;
    t.SetString(T::eVersion, "5.20");
    t.SetInt(T::eGPSStatus, 4);
    t.SetString(T::eStatusTxt, "RTK Fix");
    t.SetInt(T::eSwath, n % 200);
    // The height takes seven values in turn, 231.456 to 237.456, so the number is not the same in
    // successive rows.
    t.SetDouble(T::eHeight, 231.456 + (n % 7));
    t.SetDate(T::eDateClosed, now);
    t.SetTime(T::eTimeClosed, now, 1, 0);
    t.SetDouble(T::eAppldRate, 142.5);
    t.SetString(T::eMaterial, "Urea 46-0-0");
    t.SetInt(T::eMaterialID, 2);
}

// Sets 22 columns, the same number as BM_Shapelib_AppendTrackLogRow writes. It also fills the
// table for both read benchmarks.
void FillTrack(CPositionLogDbfFile& t, int n, const QDateTime& utc)
{
    typedef CPositionLogDbfFile T;
    t.SetString(T::eVersion, "5.20");
    t.SetDate(T::eUTCDate, utc);
    t.SetTime(T::eUTCTime, utc, 0, 1);
    // Local time is given the UTC value as it is, so no time zone conversion enters the
    // measurement.
    t.SetTime(T::eLocalTime, utc, 0, 1);
    t.SetInt(T::eLoggingOn, 1);
    t.SetInt(T::eAutoSteer, 0);
    t.SetInt(T::eGPSStatus, 4);
    t.SetString(T::eStatusTxt, "RTK Fix");
    t.SetInt(T::eNumSats, 12);
    t.SetDouble(T::eHDOP, 0.9);
    t.SetDouble(T::eVDOP, 1.4);
    t.SetDouble(T::eCorctAge, 1.0);
    // Latitude rises and longitude falls by 1e-7 per row, so positions differ from row to row. The
    // last of 100,000 rows has latitude 41.12345678 + 0.0099999 = 41.13345668.
    t.SetDouble(T::eAntLat, 41.12345678 + n * 1e-7);
    t.SetDouble(T::eAntLong, -93.87654321 - n * 1e-7);
    t.SetDouble(T::eHeight, 301.234);
    t.SetDouble(T::eSpeed, 12.34);
    t.SetDouble(T::eHeading, 187.5);
    t.SetString(T::eSwathNum, "17");
    t.SetDouble(T::eOffline, -0.123);
    t.SetDouble(T::eSwathWdth, 36.58);
    t.SetDouble(T::eApplnWdth, 36.58);
    t.SetString(T::eFieldName, "Front Corn");
}

void BM_AppendCoverageRow(benchmark::State& state)
{
    const QString path = Folder() + QStringLiteral("/Coverage.dbf");
    // The library may call this function again with more iterations. Removing the file keeps the
    // rows of an earlier call out of the new table.
    QFile::remove(path);
    CCoverageRecordDbfFile table;
    table.Open(path, 3);
    // Taken once before the loop, so reading the clock is not timed; turning it into column text
    // for each row is.
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (auto _ : state) {
        FillCoverage(table, n++, now);
        // The true defers the record count, so the loop measures the row and not a header update
        // after each one.
        benchmark::DoNotOptimize(table.AppendRecord(true));
    }
    table.Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendCoverageRow);

void BM_AppendTrackLogRow(benchmark::State& state)
{
    const QString path = Folder() + QStringLiteral("/Track3D.dbf");
    QFile::remove(path);
    CPositionLogDbfFile table;
    table.Open(path, 3);
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    int n = 0;
    for (auto _ : state) {
        FillTrack(table, n++, utc);
        benchmark::DoNotOptimize(table.AppendRecord(true));
    }
    // Closing comes after the loop, so the work left over from the deferred count is not timed.
    table.Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendTrackLogRow);

// Written on the first call only and then shared, so both read benchmarks go over the very same
// file. The table object is gone before the path is handed out.
const QString& BigTable()
{
    static QString path = [] {
        const QString p = Folder() + QStringLiteral("/Big.dbf");
        QFile::remove(p);
        CPositionLogDbfFile table;
        table.Open(p, 3);
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        for (int n = 0; n < kReadRows; ++n) {
            FillTrack(table, n, utc);
            table.AppendRecord(true);
        }
        return p;
    }();
    return path;
}

void BM_Read100kRows(benchmark::State& state)
{
    // Fetched before the loop because the first call writes 100,000 rows, which must not be timed.
    const QString path = BigTable();
    typedef CPositionLogDbfFile T;
    for (auto _ : state) {
        // The table is opened anew in each iteration, as the Shapelib counterpart does, so opening
        // and closing count in both.
        T table;
        table.Open(path, 1);
        double sum = 0, v = 0;
        QString text;
        // Reads each record once and then takes four columns from it: three numbers and one text.
        // The Shapelib loop asks for the same four.
        for (int n = 0; n < table.GetRecordCount(); ++n) {
            table.ReadRecord(n);
            table.GetDouble(T::eAntLat, v);
            sum += v;
            table.GetDouble(T::eAntLong, v);
            sum += v;
            table.GetDouble(T::eSpeed, v);
            sum += v;
            table.GetString(T::eStatusTxt, text);
        }
        // Using the sum keeps the compiler from dropping the number reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReadRows);
}
BENCHMARK(BM_Read100kRows)->Unit(benchmark::kMillisecond);

#ifdef PELVAN_HAVE_SHAPELIB

// Adds the columns in the order of our own definitions, with the same type, length and decimals.
// Shapelib numbers columns in the order they are added, so its indices equal the positions in the
// definitions, and the rows have the same layout.
DBFHandle CreateLike(const char* path, const CDbfFieldDefinitions& d)
{
    DBFHandle h = DBFCreate(path);
    for (int i = 0; i < d.size(); ++i) {
        const CDbfFieldDefinition* f = d.GetField(i);
        DBFAddNativeFieldType(h, f->GetName(), f->GetType(), f->GetLength(), f->GetDecimals());
    }
    return h;
}

void BM_Shapelib_AppendCoverageRow(benchmark::State& state)
{
    // Calling Folder() first also fills the field definitions that CreateLike reads on the next
    // line.
    const std::string path = (Folder() + QStringLiteral("/ShpCoverage.dbf")).toStdString();
    DBFHandle h = CreateLike(path.c_str(), CCoverageRecordDbfFile::m_FieldDefinitions);
    // The date text is prepared once and the time below is a constant, so this loop formats
    // neither, whereas FillCoverage passes a QDateTime for each row.
    const std::string date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    int n = 0;
    for (auto _ : state) {
        DBFWriteStringAttribute(h, n, 0, "5.20");
        DBFWriteIntegerAttribute(h, n, 1, 4);
        DBFWriteStringAttribute(h, n, 2, "RTK Fix");
        DBFWriteIntegerAttribute(h, n, 3, n % 200);
        DBFWriteDoubleAttribute(h, n, 4, 231.456 + (n % 7));
        DBFWriteStringAttribute(h, n, 5, date.c_str());
        DBFWriteStringAttribute(h, n, 6, "02:05:09pm");
        DBFWriteDoubleAttribute(h, n, 7, 142.5);
        DBFWriteStringAttribute(h, n, 8, "Urea 46-0-0");
        DBFWriteIntegerAttribute(h, n, 9, 2);
        // n is the record number. Writing to the number just past the last record appends one, so
        // it may advance only after all columns of the row are written.
        ++n;
    }
    DBFClose(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Shapelib_AppendCoverageRow);

void BM_Shapelib_AppendTrackLogRow(benchmark::State& state)
{
    const std::string path = (Folder() + QStringLiteral("/ShpTrack.dbf")).toStdString();
    // Created anew on each call, so no earlier file needs to be removed: DBFCreate starts an empty
    // table.
    DBFHandle h = CreateLike(path.c_str(), CPositionLogDbfFile::m_FieldDefinitions);
    const std::string date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    int n = 0;
    for (auto _ : state) {
        DBFWriteStringAttribute(h, n, 0, "5.20");
        DBFWriteStringAttribute(h, n, 1, date.c_str());
        DBFWriteStringAttribute(h, n, 2, "14:05:09.4");
        DBFWriteStringAttribute(h, n, 3, "09:05:09.4");
        DBFWriteIntegerAttribute(h, n, 4, 1);
        DBFWriteIntegerAttribute(h, n, 5, 0);
        DBFWriteIntegerAttribute(h, n, 6, 4);
        DBFWriteStringAttribute(h, n, 7, "RTK Fix");
        DBFWriteIntegerAttribute(h, n, 8, 12);
        DBFWriteDoubleAttribute(h, n, 9, 0.9);
        DBFWriteDoubleAttribute(h, n, 10, 1.4);
        DBFWriteDoubleAttribute(h, n, 11, 1.0);
        DBFWriteDoubleAttribute(h, n, 12, 41.12345678 + n * 1e-7);
        DBFWriteDoubleAttribute(h, n, 13, -93.87654321 - n * 1e-7);
        DBFWriteDoubleAttribute(h, n, 14, 301.234);
        // Jumps from column 14 to 17; 15, 16, 21 and 24 are not written. The numbers are positions
        // in the field definitions, so a column inserted there shifts all those after it.
        DBFWriteDoubleAttribute(h, n, 17, 12.34);
        DBFWriteDoubleAttribute(h, n, 18, 187.5);
        DBFWriteStringAttribute(h, n, 19, "17");
        DBFWriteDoubleAttribute(h, n, 20, -0.123);
        DBFWriteDoubleAttribute(h, n, 22, 36.58);
        DBFWriteDoubleAttribute(h, n, 23, 36.58);
        DBFWriteStringAttribute(h, n, 25, "Front Corn");
        ++n;
    }
    DBFClose(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Shapelib_AppendTrackLogRow);

void BM_Shapelib_Read100kRows(benchmark::State& state)
{
    const std::string path = BigTable().toStdString();
    for (auto _ : state) {
        DBFHandle h = DBFOpen(path.c_str(), "rb");
        double sum = 0;
        const int rows = DBFGetRecordCount(h);
        for (int n = 0; n < rows; ++n) {
            // The enumerators of our own class serve as Shapelib column numbers, which works
            // because the file was written from the same definitions.
            sum += DBFReadDoubleAttribute(h, n, CPositionLogDbfFile::eAntLat);
            sum += DBFReadDoubleAttribute(h, n, CPositionLogDbfFile::eAntLong);
            sum += DBFReadDoubleAttribute(h, n, CPositionLogDbfFile::eSpeed);
            // The returned text belongs to the table handle and is only good until a later read,
            // so just the pointer is consumed here.
            benchmark::DoNotOptimize(DBFReadStringAttribute(h, n, CPositionLogDbfFile::eStatusTxt));
        }
        DBFClose(h);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReadRows);
}
BENCHMARK(BM_Shapelib_Read100kRows)->Unit(benchmark::kMillisecond);

#endif

} // namespace

int main(int argc, char** argv)
{
    // Each pair names our benchmark first and the Shapelib one second. The names are plain
    // strings, so renaming a benchmark function means changing them here too. Without shapelib the
    // second ones are not registered.
    const int result = pelvanbench::RunWithRatios(argc, argv,
                                                   {{"BM_Read100kRows", "BM_Shapelib_Read100kRows"},
                                                    {"BM_AppendCoverageRow", "BM_Shapelib_AppendCoverageRow"},
                                                    {"BM_AppendTrackLogRow", "BM_Shapelib_AppendTrackLogRow"}});
    // The flag is tested first, so a run that made no folder does not create one here just to
    // delete it. The comparison protects the shared /tmp, which Folder() returns when mkdtemp
    // fails.
    if (g_folderMade && Folder() != QLatin1String("/tmp"))
        QDir(Folder()).removeRecursively();
    return result;
}
