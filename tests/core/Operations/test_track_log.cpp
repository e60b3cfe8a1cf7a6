// The track log: its name and M values (Python's datetime as the oracle of
// the numbers below), the columns of a record as dbfdump and shpdump read
// them, the distance-and-time and jump rules, the track buffer's growth, and
// a same-minute group already on the card (appended to or moved aside whole).

#include "TrackTestSupport.h"

#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <sstream>

using namespace TrackTest;

namespace {

QDateTime At(int y, int mo, int d, int h, int mi, int s, int ms, int offsetSeconds)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::OffsetFromUTC, offsetSeconds);
}

int RecordCount(const QString& base)
{
    return CShapeFileGroup::RecordCountFromIndex(base);
}

} // namespace

TEST(TrackLogName, NamesFollowTheLocalClockAndMeasuresTheUtcMoment)
{
    struct Row {
        QDateTime local;
        const char* name;
        double measure; // the moment's Unix time (datetime's timestamp()): one moment, one M in every zone
    };
    const Row rows[] = {
        {At(2008, 9, 17, 14, 32, 0, 0, 36000), "Track3D_17Sep08_1432", 1221625920.0},
        {At(2008, 9, 17, 4, 32, 0, 0, 0), "Track3D_17Sep08_0432", 1221625920.0},
        {At(2026, 12, 31, 23, 59, 59, 500, -18000), "Track3D_31Dec26_2359", 1798779599.5},
        {At(2000, 2, 29, 0, 5, 0, 0, 19800), "Track3D_29Feb00_0005", 951762900.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CTrackLoggingThread::TrackLogName(row.local).toStdString(), row.name);
        EXPECT_DOUBLE_EQ(CTrackLoggingThread::TrackMeasure(row.local), row.measure);
    }
}

class TrackLogTest : public TrackFixture
{
protected:
    void SetThresholds(double metres, double seconds)
    {
        m_preferences->m_trackLoggingDistance.Set(metres);
        m_preferences->m_trackLoggingTime.Set(seconds);
    }

    QString Base() const { return m_thread ? m_thread->GetTrackLogBaseName() : QString(); }
};

TEST_F(TrackLogTest, ARecordCarriesTheFixTheGuidanceAndTheClocks)
{
    if (!HaveTool("dbfdump") || !HaveTool("shpdump"))
        GTEST_SKIP() << "dbfdump or shpdump not installed";
    SetWallClock(At(2008, 9, 17, 14, 32, 0, 0, 36000));
    // The open field's name and the current implement's widths.
    CField field;
    field.GetEventRecord().m_Field = "North Paddock";
    CTrackLoggingThread::SServices services;
    services.field = [&field] { return &field; };
    CTrackLoggingThread::SetServices(services);
    CImplement implement;
    implement.setWidth(12.5);
    implement.setSectionCount(3);
    implement.setApplicationWidth(12.0);
    COperationsManager::SetImplementSource([&implement] { return &implement; });
    CTrackLoggingThread& thread = StartField();
    const QString base = thread.GetTrackLogBaseName();
    ASSERT_EQ(base, m_folder + "/Track3D_17Sep08_1432");
    thread.HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));

    SFixSpec spec;
    spec.east = 10.0;
    spec.north = 20.0;
    spec.utc = 4 * 3600 + 32 * 60;
    spec.speedKmh = 7.25;
    spec.vdop = 1.5f;
    spec.vehicleSteer = true; // a steering change writes a point at once
    spec.crossTrack = -0.125;
    spec.swath = -1024;
    spec.antennaHAE = 52.25;
    Feed(spec);
    EndField();
    CTrackLoggingThread::SetServices(CTrackLoggingThread::SServices());
    COperationsManager::SetImplementSource(nullptr);

    ASSERT_EQ(RecordCount(base), 1);
    const std::string dbf = (base + ".dbf").toStdString();
    const std::string dump = RunCommand("dbfdump -h -m '" + dbf + "' 2>&1");
    // The 33 columns, in order, with their types and widths.
    const char* const expected[] = {
        "Version C 8", "UTC_Date D 8", "UTC_Time C 10", "Local_Time C 10", "Logging_on N 1", "Auto_Steer N 1",
        "GPS_Status N 2", "Status_Txt C 8", "Num_Sats N 2", "HDOP N 4", "VDOP N 4", "Corct_Age N 4",
        "Ant_Lat N 13", "Ant_Long N 13", "Height N 10", "Ant_HAE N 10", "Ground_HAE N 10", "Speed N 6",
        "Heading N 7", "Swath_Num C 4", "Offline N 10", "Along_Line N 10", "Swath_Wdth N 6", "Appln_Wdth N 6",
        "Units C 6", "Field_Name C 30", "Target N 8", "As_Applied N 8", "Pitch N 8", "Roll N 8", "Yaw N 8",
        "Total_Qty N 8", "Relatv_Hgt N 10"};
    std::istringstream lines(dump);
    std::string line;
    std::vector<std::string> columns;
    std::map<std::string, std::string> values;
    while (std::getline(lines, line)) {
        char type = 0;
        char title[64] = {0};
        int number = 0;
        int width = 0;
        if (std::sscanf(line.c_str(), "Field %d: Type=%c/%*[^,], Title=`%63[^']', Width=%d", &number, &type, title,
                        &width) == 4) {
            columns.push_back(std::string(title) + " " + type + " " + std::to_string(width));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.compare(0, 7, "Record:") == 0)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        const std::size_t last = value.find_last_not_of(' ');
        value.erase(last == std::string::npos ? 0 : last + 1);
        values[line.substr(0, colon)] = value;
    }
    ASSERT_EQ(columns.size(), 33u) << dump;
    for (std::size_t i = 0; i < 33; ++i)
        EXPECT_EQ(columns[i], expected[i]) << i;

    CPosition antenna;
    antenna.SetENU(10.0, 20.0, 0.0);
    antenna.UpdateLLA();
    const LLAPoint lla = antenna.GetLLA();
    char lat[32];
    char lon[32];
    char height[32];
    std::snprintf(lat, sizeof lat, "%.8f", lla.latitude);
    std::snprintf(lon, sizeof lon, "%.8f", lla.longitude);
    std::snprintf(height, sizeof height, "%.3f", lla.altitude);
    const std::map<std::string, std::string> cells = {
        {"Version", "5.20"}, {"UTC_Time", "04:32:00.0"}, {"Local_Time", "14:32:00.0"}, {"Logging_on", "1"},
        {"Auto_Steer", "1"}, {"GPS_Status", "4"}, {"Num_Sats", "12"}, {"HDOP", "0.8"}, {"VDOP", "1.5"},
        {"Corct_Age", "1.0"}, {"Ant_Lat", lat}, {"Ant_Long", lon}, {"Height", height}, {"Speed", "7.25"},
        {"Heading", "28.648"}, {"Swath_Num", "-102"}, {"Offline", "-0.125"}, {"Ant_HAE", "52.250"}, {"Status_Txt", "RTK Fix"},
        {"Swath_Wdth", "12.50"}, {"Appln_Wdth", "12.00"}, {"Field_Name", "North Paddock"}, {"Along_Line", "(NULL)"}, {"Units", "(NULL)"}, {"Target", "(NULL)"}, {"Relatv_Hgt", "(NULL)"}};
    for (const auto& cell : cells)
        EXPECT_EQ(values[cell.first], cell.second) << cell.first;
    // dbfdump leaves dates out: the UTC date read from the record itself,
    // behind the deletion flag and the 8 characters of the version.
    QFile table(base + ".dbf");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray bytes = table.readAll();
    const int headerLength = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    EXPECT_EQ(bytes.mid(headerLength + 1 + 8, 8), QByteArray("20080917"));

    const std::string shapes = RunCommand("shpdump '" + (base + ".shp").toStdString() + "' 2>&1");
    EXPECT_NE(shapes.find("PointZ"), std::string::npos) << shapes;
    // X, Y, Z and M of the one point: M the Unix time of 04:32:00 UTC
    // (14:32 on the display's clock, 10 h east).
    double x = 0.0, y = 0.0, z = 0.0, m = 0.0;
    const std::size_t bounds = shapes.find("to (", shapes.find("Shape:0"));
    const std::size_t at = bounds == std::string::npos ? bounds : shapes.find('(', shapes.find('\n', bounds));
    ASSERT_NE(at, std::string::npos) << shapes;
    ASSERT_EQ(std::sscanf(shapes.c_str() + at, "(%lf,%lf, %lf, %lf)", &x, &y, &z, &m), 4) << shapes;
    EXPECT_NEAR(x, lla.longitude, 1e-9);
    EXPECT_NEAR(y, lla.latitude, 1e-9);
    EXPECT_NEAR(z, lla.altitude, 1e-6);
    EXPECT_DOUBLE_EQ(m, 1221625920.0);
}

// The record's UTC date and time are the receiver's time of the fix (on the
// receiver's date when it gave one, otherwise on the display's date, a day
// on when the two lie across midnight), the local time that moment on the
// display's zone; a fix without a time keeps the display's clock. A
// dilution the receiver never gave (the fix's 999.9) leaves its cell
// blank; one above 99.9 is written as 99.9, the most its column holds, and
// no overflow is logged.
TEST_F(TrackLogTest, TheRecordTakesTheReceiversTimeAndDopsThatFitTheirColumns)
{
    struct SCase {
        const char* name;
        QDateTime wall;
        double fixUtc;
        float vdop;
        const char* utcTime;
        QDate utcDate;
        const char* localTime;
        double vdopCell;
        int fixDate = 0; // the receiver's date, yyyymmdd
    };
    const SCase cases[] = {
        {"a replayed log", At(2026, 5, 4, 18, 29, 40, 0, 0), 6 * 3600 + 12.3, 999.9f, "06:00:12.3", QDate(2026, 5, 4),
         "06:00:12.3", kFPLNullDouble},
        {"a replayed log with the receiver's date", At(2026, 12, 29, 18, 29, 40, 0, 0), 10 * 3600 + 95.0, 999.9f,
         "10:01:35.0", QDate(2026, 3, 15), "10:01:35.0", kFPLNullDouble, 20260315},
        {"the receiver's date a day on", At(2026, 12, 29, 9, 59, 50, 0, 36000), 86400.0 + 5.0, 1.5f, "00:00:05.0",
         QDate(2026, 3, 16), "10:00:05.0", 1.5, 20260316},
        {"the fix just after midnight", At(2026, 5, 5, 9, 59, 50, 0, 36000), 5.0, 1.5f, "00:00:05.0",
         QDate(2026, 5, 5), "10:00:05.0", 1.5},
        {"the fix just before midnight", At(2026, 5, 5, 0, 0, 10, 0, 0), 86395.0, 99.95f, "23:59:55.0",
         QDate(2026, 5, 4), "23:59:55.0", 99.9},
        {"a day's offset past midnight", At(2026, 5, 5, 1, 0, 0, 0, 0), 86400.0 + 3590.0, 2.0f, "00:59:50.0",
         QDate(2026, 5, 5), "00:59:50.0", 2.0},
        {"no time in the fix", At(2026, 5, 4, 18, 29, 40, 0, 0), 0.0, 2.0f, "18:29:40.0", QDate(2026, 5, 4),
         "18:29:40.0", 2.0},
    };
    bool steering = false;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetWallClock(c.wall);
        CTrackLoggingThread& thread = StartField();
        const QString base = thread.GetTrackLogBaseName();
        SFixSpec spec;
        spec.utc = c.fixUtc;
        spec.date = c.fixDate;
        spec.vdop = c.vdop;
        steering = !steering; // each change of the steering writes a point at once
        spec.vehicleSteer = steering;
        Feed(spec);
        EndField();
        CTrackLogDbfFile table;
        ASSERT_TRUE(table.Open(base + ".dbf", CDbfFile::eRead));
        ASSERT_EQ(table.GetRecordCount(), 1);
        ASSERT_TRUE(table.ReadRecord(0));
        typedef CPositionLogDbfFile T;
        QString text;
        table.GetString(T::eUTCTime, text);
        EXPECT_EQ(text.toStdString(), c.utcTime);
        table.GetString(T::eLocalTime, text);
        EXPECT_EQ(text.toStdString(), c.localTime);
        QDate date;
        ASSERT_TRUE(table.GetDate(T::eUTCDate, date));
        EXPECT_EQ(date, c.utcDate);
        double vdop = 0.0;
        ASSERT_TRUE(table.GetDouble(T::eVDOP, vdop));
        EXPECT_NEAR(vdop, c.vdopCell, 1e-9);
        table.Close(true);
        // Both the moved-aside group and this one are gone before the next.
        for (const char* ending : {".shp", ".shx", ".dbf", ".trx"})
            QFile::remove(base + ending);
    }
    EXPECT_EQ(Log().find("does not fit column"), std::string::npos) << Log();
}

// A field without a track point leaves a group whose header holds the box
// of an empty shapefile; the readers take it as one.
TEST_F(TrackLogTest, AnEmptyTrackLogHasTheEmptyFileBox)
{
    CTrackLoggingThread& thread = StartField();
    const QString base = thread.GetTrackLogBaseName();
    EndField();
    QFile shp(base + ".shp");
    ASSERT_TRUE(shp.open(QIODevice::ReadOnly));
    const QByteArray header = shp.read(100);
    ASSERT_EQ(header.size(), 100);
    for (int at = 36; at < 100; ++at)
        EXPECT_EQ(header[at], '\0') << "byte " << at;
    if (HaveTool("ogrinfo")) {
        const std::string info = RunCommand("ogrinfo -ro -al -so '" + (base + ".shp").toStdString() + "' 2>&1");
        EXPECT_NE(info.find("Feature Count: 0"), std::string::npos) << info;
        EXPECT_EQ(info.find("e+308"), std::string::npos) << info;
    }
}

// One drive: a fix every period seconds at a speed (m/s) for a duration,
// with the thresholds given; the points written at the end and after three
// seconds.
struct SDriveRow {
    const char* name;
    double metres;
    double seconds;
    double speed;
    double period;
    double duration;
    int timing; // 0 rising UTC times, 1 every time 0, 2 whole seconds (repeated)
    int pointsAfter3s;
    int points;
};

class TrackRuleTest : public TrackLogTest, public ::testing::WithParamInterface<SDriveRow>
{
};

TEST_P(TrackRuleTest, PointsFollowTheSlowerOfDistanceAndTime)
{
    const SDriveRow& row = GetParam();
    SetThresholds(row.metres, row.seconds);
    CTrackLoggingThread& thread = StartField();
    const int steps = static_cast<int>(std::lround(row.duration / row.period));
    int after3 = -1;
    for (int i = 0; i <= steps; ++i) {
        const double t = i * row.period;
        SFixSpec spec;
        spec.north = row.speed * t;
        spec.utc = row.timing == 0 ? 36000.0 + t : row.timing == 1 ? 0.0 : std::floor(36000.0 + t + 1e-9);
        spec.speedKmh = row.speed * 3.6;
        Feed(spec);
        if (std::fabs(t - 3.0) < 1e-9)
            after3 = thread.GetTrackCount();
        m_clock.Advance(static_cast<qint64>(std::lround(row.period * 1000.0)));
    }
    if (row.pointsAfter3s >= 0) {
        EXPECT_EQ(after3, row.pointsAfter3s);
    }
    EXPECT_EQ(thread.GetTrackCount(), row.points);
    const QString base = thread.GetTrackLogBaseName();
    EndField();
    EXPECT_EQ(RecordCount(base), row.points);
    EXPECT_EQ(Count(Log(), "Position Jump"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TrackRuleTest,
    ::testing::Values(
        // 60 m in 3 s: nothing before 5 s; points at 6 s and 12 s.
        SDriveRow{"Distance50Time5", 50, 5, 20, 1, 12, 0, 0, 2},
        SDriveRow{"StandingAMinute", 50, 5, 0, 1, 60, 0, 0, 0},
        // Distance 0: whenever more than 5 s passed and the vehicle moved.
        SDriveRow{"DistanceZeroMoving", 0, 5, 1, 1, 12, 0, 0, 2},
        SDriveRow{"DistanceZeroStanding", 0, 5, 0, 1, 12, 0, 0, 0},
        // Time 0: whenever more than 50 m from the last point.
        SDriveRow{"TimeZero", 50, 0, 10, 1, 20, 0, 0, 3},
        SDriveRow{"BothZero", 0, 0, 20, 1, 20, 0, 0, 0},
        // Fixes whose time does not move on (GGA times without fractional
        // seconds read 0, or a 10 Hz fix with a time of whole seconds): no
        // timing, so neither points on every fix nor jump lines.
        SDriveRow{"ZeroFixTimes", 50, 5, 1, 0.1, 8, 1, 0, 0},
        SDriveRow{"RepeatedFixTimes", 50, 5, 1, 0.1, 8, 2, 0, 0}),
    [](const ::testing::TestParamInfo<SDriveRow>& info) { return std::string(info.param.name); });

TEST_F(TrackLogTest, AFastStepWritesAPointAndLogsAJumpWithoutMovingTheLastPoint)
{
    SetThresholds(50, 5);
    CTrackLoggingThread& thread = StartField();
    SFixSpec spec;
    spec.utc = 1000.0;
    Feed(spec); // the last logged position
    m_clock.Advance(1000);
    spec.north = 30.0;
    spec.utc = 1001.0; // 30 m in 1 s
    Feed(spec);
    EXPECT_EQ(thread.GetTrackCount(), 1);
    EXPECT_EQ(Count(Log(), "Position Jump of 30.0m to "), 1);
    // The last logged position stayed at 0: 51 m on, after 6 s, is a point.
    m_clock.Advance(5000);
    spec.north = 51.0;
    spec.utc = 1006.0;
    Feed(spec);
    EXPECT_EQ(thread.GetTrackCount(), 2);
    // Both thresholds 0: not even a jump or a steering change writes.
    SetThresholds(0, 0);
    thread.HandleMessage(std::make_shared<SThreadedMessage>(kOperationEventMessage,
                                                             CTrackLoggingThread::eEventThresholdsChanged));
    spec.north = 200.0;
    spec.utc = 1007.0;
    Feed(spec);
    spec.utc = 1008.0;
    spec.vehicleSteer = true;
    Feed(spec);
    EXPECT_EQ(thread.GetTrackCount(), 2);
}

TEST_F(TrackLogTest, TheBufferGrowsBy1024AndHoldsThePointsInOrder)
{
    SetThresholds(0, 0.001);
    CTrackLoggingThread& thread = StartField();
    EXPECT_EQ(thread.GetTrackCapacity(), 1024);
    for (int i = 0; i <= 1025; ++i) {
        SFixSpec spec;
        spec.north = i * 0.5;
        spec.utc = 100.0 + i * 0.1;
        Feed(spec);
        m_clock.Advance(100);
        if (i == 1024) {
            EXPECT_EQ(thread.GetTrackCapacity(), 1024);
        }
    }
    EXPECT_EQ(thread.GetTrackCount(), 1025);
    EXPECT_EQ(thread.GetTrackCapacity(), 2048);
    EXPECT_EQ(Count(Log(), "Track logging vector resized 2 time(s). Current size is: 2048"), 1);
    {
        QMutexLocker guard(&g_TrackLock);
        ASSERT_NE(g_pTrackPoints, nullptr);
        ASSERT_EQ(g_pTrackPoints->size(), 2048u);
        for (int i = 0; i < 1025; ++i)
            ASSERT_NEAR((*g_pTrackPoints)[static_cast<std::size_t>(i)].north, (i + 1) * 0.5, 1e-6) << i;
        EXPECT_EQ((*g_pTrackPoints)[1025].north, kFPLNullDouble);
        EXPECT_EQ((*g_pTrackPoints)[2047].east, kFPLNullDouble);
    }
    const QString base = thread.GetTrackLogBaseName();
    EndField();
    EXPECT_EQ(RecordCount(base), 1025);
    EXPECT_EQ(thread.GetTrackCount(), 0); // emptied when the field ends
}

// ---------------------------------------------------------------------------
// A group of the same minute on the card.

enum EDamage { eIntact, eDecimalsDiffer, eWidthDiffers, eShpCut, eShxMissing, eDbfCut, eOld1Taken };

struct SGroupRow {
    const char* name;
    EDamage damage;
    bool appended;
    const char* movedTo;
};

class TrackGroupTest : public TrackLogTest, public ::testing::WithParamInterface<SGroupRow>
{
protected:
    // Writes n points into the group of the current minute, one field.
    QString WriteField(int n, double north)
    {
        CTrackLoggingThread& thread = StartField();
        for (int i = 0; i < n; ++i) {
            SFixSpec spec;
            spec.north = north + i;
            spec.utc = 500.0 + i;
            spec.vehicleSteer = (i % 2) == 0; // every fix changes steering: a point each
            Feed(spec);
            m_clock.Advance(100);
        }
        const QString base = thread.GetTrackLogBaseName();
        EndField();
        m_thread.reset();
        return base;
    }

    // The Version column one character narrower, the record one shorter:
    // a table that differs from the track log's only in a width.
    static void NarrowVersion(QByteArray& dbf)
    {
        dbf[32 + 16] = 7;
        const int length = (static_cast<unsigned char>(dbf[10]) | (static_cast<unsigned char>(dbf[11]) << 8)) - 1;
        dbf[10] = static_cast<char>(length & 0xFF);
        dbf[11] = static_cast<char>(length >> 8);
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_P(TrackGroupTest, AnOldGroupIsAppendedToOrMovedAsideNeverBoth)
{
    const SGroupRow& row = GetParam();
    const QString base = WriteField(3, 0.0);
    ASSERT_EQ(RecordCount(base), 3);
    QByteArray dbf = Read(base + ".dbf");
    QByteArray shp = Read(base + ".shp");
    switch (row.damage) {
    case eIntact:
        break;
    case eDecimalsDiffer:
        dbf[32 + 32 * 9 + 17] = 2; // HDOP with two decimals: same type and width
        Write(base + ".dbf", dbf);
        break;
    case eWidthDiffers:
        NarrowVersion(dbf);
        Write(base + ".dbf", dbf);
        break;
    case eShpCut:
        shp.chop(10);
        Write(base + ".shp", shp);
        break;
    case eShxMissing:
        QFile::remove(base + ".shx");
        break;
    case eDbfCut:
        dbf.chop(40);
        Write(base + ".dbf", dbf);
        break;
    case eOld1Taken:
        Write(base + "_Old1.dbf", "someone else's");
        NarrowVersion(dbf);
        Write(base + ".dbf", dbf);
        break;
    }
    const QByteArray dbfBefore = Read(base + ".dbf");
    const QByteArray shpBefore = Read(base + ".shp");
    const QByteArray shxBefore = Read(base + ".shx");
    const QByteArray prjBefore = Read(base + ".prj");
    ASSERT_TRUE(prjBefore.startsWith("GEOGCS[")) << prjBefore.toStdString();

    const QString again = WriteField(2, 100.0);
    ASSERT_EQ(again, base);
    if (row.appended) {
        EXPECT_EQ(RecordCount(base), 5);
        EXPECT_FALSE(QFileInfo::exists(base + "_Old1.shp"));
        // The old records are still there, byte for byte.
        EXPECT_EQ(Read(base + ".shp").mid(100, shpBefore.size() - 100), shpBefore.mid(100));
    } else {
        const QString moved = base + row.movedTo;
        EXPECT_EQ(RecordCount(base), 2);
        EXPECT_EQ(Read(moved + ".dbf"), dbfBefore);
        EXPECT_EQ(Read(moved + ".shp"), shpBefore);
        EXPECT_EQ(QFileInfo::exists(moved + ".shx"), !shxBefore.isEmpty());
        if (!shxBefore.isEmpty()) {
            EXPECT_EQ(Read(moved + ".shx"), shxBefore);
        }
        EXPECT_EQ(Read(moved + ".prj"), prjBefore) << "the set moved aside keeps its coordinate system";
    }
    EXPECT_EQ(Read(base + ".prj"), prjBefore) << "the track log names its coordinate system";
    if (row.damage == eOld1Taken) {
        EXPECT_EQ(Read(base + "_Old1.dbf"), QByteArray("someone else's"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SameMinute, TrackGroupTest,
    ::testing::Values(SGroupRow{"Intact", eIntact, true, ""}, SGroupRow{"DecimalsDiffer", eDecimalsDiffer, true, ""},
                      SGroupRow{"WidthDiffers", eWidthDiffers, false, "_Old1"},
                      SGroupRow{"ShpCut", eShpCut, false, "_Old1"},
                      SGroupRow{"ShxMissing", eShxMissing, false, "_Old1"},
                      SGroupRow{"DbfCut", eDbfCut, false, "_Old1"},
                      SGroupRow{"Old1Taken", eOld1Taken, false, "_Old2"}),
    [](const ::testing::TestParamInfo<SGroupRow>& info) { return std::string(info.param.name); });

TEST_F(TrackLogTest, ASecondFixBeforeTheTaskRanSkipsTheRulesButReplacesThePosition)
{
    SetThresholds(0, 0.001);
    CTrackLoggingThread& thread = StartField();
    SFixSpec spec;
    spec.utc = 10.0;
    Feed(spec); // the last logged position
    m_clock.Advance(100);
    spec.north = 1.0;
    spec.utc = 10.1;
    thread.HandleMessage(MakeNav(spec)); // a point
    m_clock.Advance(100);
    spec.north = 2.0;
    spec.utc = 10.2;
    thread.HandleMessage(MakeNav(spec)); // no task between: no rules
    EXPECT_EQ(thread.GetTrackCount(), 1);
    thread.RunTask();
    m_clock.Advance(100);
    spec.north = 2.5;
    spec.utc = 10.3;
    Feed(spec); // measured from the first point (1 m), 1.5 m on
    EXPECT_EQ(thread.GetTrackCount(), 2);
    QMutexLocker guard(&g_TrackLock);
    EXPECT_NEAR((*g_pTrackPoints)[1].north, 2.5, 1e-9);
}
