// The shape of the coverage a drive leaves: strips recorded fix by fix from
// a receiver with the noise of a real one (2 cm of position, 0.5 degree of
// heading, 10 Hz) at a slow 4 km/h, where a wide implement's ends swing
// further between two fixes than the vehicle moves, and the demo drive
// (scripts/make-demo-drive) with its headland turns, as it is and slowed to
// 4 km/h with that noise. Every ring written must be simple and clockwise
// (checked here, and with shapely and shpdump -validate when installed), the
// area the layer reports must be the ground swept and what a GIS sums the
// written polygons to, and a reload must give the same area again. Short
// made-up drives state how each fix is taken: standing, moved or a jump.

#include "core/Bus/GPSFix.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/FixMotion.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "utilities/GPSStatusAssociation.h"
#include "NmeaLogText.h"
#include "ShellCommand.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testtools::HaveTool;
using testtools::RunCommand;

const LLAPoint kOrigin{-33.86, 151.20, 40.0};
const char* const kPython = "/usr/bin/python3";
const double kSlowStep = 4.0 / 3.6 * 0.1; // m between fixes at 4 km/h, 10 Hz
const double kHeadingNoise = 0.5 * M_PI / 180.0;
const double kPositionNoise = 0.02;

bool HaveShapely()
{
    static const bool have = std::system((std::string(kPython) + " -c 'import shapely' >/dev/null 2>&1").c_str()) == 0;
    return have;
}

struct SPoint {
    double east;
    double north;
};

// Twice the signed area (anticlockwise positive) of a closed ring.
double TwiceSignedArea(const std::vector<SPoint>& ring)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i].east * ring[i + 1].north - ring[i + 1].east * ring[i].north;
    return sum;
}

double Cross(const SPoint& o, const SPoint& a, const SPoint& b)
{
    return (a.east - o.east) * (b.north - o.north) - (a.north - o.north) * (b.east - o.east);
}

// The segments a-b and c-d share a point (touching counts).
bool SegmentsMeet(const SPoint& a, const SPoint& b, const SPoint& c, const SPoint& d)
{
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto onSegment = [](const SPoint& p, const SPoint& q, const SPoint& r, double cross) {
        return cross == 0.0 && std::min(p.east, q.east) <= r.east && r.east <= std::max(p.east, q.east) &&
               std::min(p.north, q.north) <= r.north && r.north <= std::max(p.north, q.north);
    };
    return onSegment(c, d, a, d1) || onSegment(c, d, b, d2) || onSegment(a, b, c, d3) || onSegment(a, b, d, d4);
}

// No two edges of the closed ring meet but neighbours at their shared
// vertex (edges of no length, a vertex repeated, are passed over).
bool IsSimple(const std::vector<SPoint>& ring)
{
    std::vector<SPoint> v;
    for (const SPoint& p : ring)
        if (v.empty() || p.east != v.back().east || p.north != v.back().north)
            v.push_back(p);
    const size_t edges = v.size() - 1;
    if (edges < 3)
        return false;
    for (size_t i = 0; i < edges; ++i) {
        for (size_t j = i + 1; j < edges; ++j) {
            if (j == i + 1 || (i == 0 && j == edges - 1))
                continue;
            if (SegmentsMeet(v[i], v[i + 1], v[j], v[j + 1]))
                return false;
        }
    }
    return true;
}

// What the written coverage file holds, read back record by record onto
// the plane.
struct SRings {
    std::vector<std::vector<SPoint>> rings;
    int notSimple = 0;
    int anticlockwise = 0;
    double sum = 0.0; // m², the rings' own areas added up
};

// The points are put at the height of the plane's origin, where the layer
// measured them (a GIS measures on the ellipsoid: less by twice the height
// over the earth's radius, 0.016 % at the demo drive's 512 m).
SRings ReadRings(const QString& shp)
{
    const double height = FPL_ltp_enu_to_lla(ENUPoint{0.0, 0.0, 0.0}).altitude;
    SRings out;
    CShapeFileReader reader(shp);
    EXPECT_TRUE(reader.IsHeaderRead()) << shp.toStdString();
    if (!reader.IsHeaderRead())
        return out;
    for (int r = 0; r < reader.GetRecordCount(); ++r) {
        bool isNull = false;
        C2DPositionVector* points = nullptr;
        int count = 0;
        int* parts = nullptr;
        int partCount = 0;
        if (!reader.ReadNextPolyShape(isNull, points, count, parts, partCount)) {
            ADD_FAILURE() << "record " << r << " unreadable";
            break;
        }
        std::unique_ptr<C2DPositionVector> ownedPoints(points);
        std::unique_ptr<int[]> ownedParts(parts);
        std::vector<SPoint> ring;
        for (int k = 0; k < count; ++k) {
            const ENUPoint p = FPL_ltp_lla_to_enu(LLAPoint{(*points)[k].GetY(), (*points)[k].GetX(), height});
            ring.push_back({p.east, p.north});
        }
        const double twice = TwiceSignedArea(ring);
        if (twice > 0.0)
            ++out.anticlockwise;
        if (!IsSimple(ring))
            ++out.notSimple;
        out.sum += std::fabs(twice) / 2.0;
        out.rings.push_back(std::move(ring));
    }
    return out;
}

// shapely's view of the rings: how many are invalid, the area of their
// union and their areas summed; false when shapely is not there.
struct SShapely {
    int invalid = -1;
    double unionArea = 0.0;
    double sum = 0.0;
};

bool MeasureWithShapely(const SRings& rings, const QString& folder, SShapely& out)
{
    if (!HaveShapely())
        return false;
    const std::string wkt = QDir(folder).filePath("rings.wkt").toStdString();
    {
        std::ofstream file(wkt);
        file.precision(17);
        for (const std::vector<SPoint>& ring : rings.rings) {
            file << "POLYGON((";
            for (size_t k = 0; k < ring.size(); ++k)
                file << (k ? "," : "") << ring[k].east << " " << ring[k].north;
            file << "))\n";
        }
    }
    const std::string script =
        std::string(kPython) +
        " -c 'import sys\nfrom shapely import wkt\nfrom shapely.ops import unary_union\n"
        "g = [wkt.loads(l) for l in open(sys.argv[1]) if l.strip()]\n"
        "print(sum(1 for p in g if not p.is_valid), \"%.6f\" % unary_union([p.buffer(0) for p in g]).area, "
        "\"%.6f\" % sum(p.area for p in g))' '" + wkt + "'";
    std::istringstream result(RunCommand(script));
    result >> out.invalid >> out.unionArea >> out.sum;
    return out.invalid >= 0;
}

// The written file as shpdump -validate sees it: the lines it complains
// with (empty when every ring is in order); "-" when it is not installed.
std::string ShpdumpComplaints(const QString& shp)
{
    if (!HaveTool("shpdump"))
        return "-";
    const std::string dump = RunCommand("shpdump -validate '" + shp.toStdString() + "' 2>&1");
    std::string complaints;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        // "N object has invalid ring orderings." (N of 0 is its all-clear).
        if (line.find("invalid") != std::string::npos && std::atoi(line.c_str()) != 0)
            complaints += line + "\n";
        if (line.find("rror") != std::string::npos)
            complaints += line + "\n";
    }
    return complaints;
}

// The written polygons' areas summed by GDAL's SQLite dialect on the
// ellipsoid; negative when it cannot measure them.
double OgrGeodesicSum(const QString& shp)
{
    if (!HaveTool("ogrinfo"))
        return -1.0;
    const std::string out = RunCommand("ogrinfo -ro -q -dialect SQLite -sql 'SELECT SUM(ST_Area(SetSRID(GEOMETRY, "
                                       "4326), 1)) AS total FROM Coverage' '" + shp.toStdString() + "' 2>/dev/null");
    const size_t at = out.find("total (Real) = ");
    if (at == std::string::npos)
        return -1.0;
    return std::atof(out.c_str() + at + 15);
}

SGPSData Fix(double east, double north, double up, double heading, double time)
{
    SGPSData fix;
    fix.m_Position.SetENU(east, north, up);
    fix.m_Heading = heading;
    fix.m_GPSQuality = 2;
    fix.m_Time = time;
    return fix;
}

// One receiver epoch of the demo drive with a position.
struct SDriveFix {
    double time;
    double lat, lon, alt;
    double course; // degrees
};

std::vector<SDriveFix> ReadDemoDrive()
{
    std::vector<SDriveFix> fixes;
    std::ifstream in(PELVAN_DEMO_DRIVE);
    std::string line;
    bool pending = false;
    SDriveFix fix{};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || !NmeaLogText::ChecksumHolds(line))
            continue;
        const std::vector<std::string> f = NmeaLogText::SplitFields(line);
        if (f[0] == "$GNGGA") {
            pending = !f[2].empty() && std::atoi(f[6].c_str()) > 0;
            if (pending) {
                const std::string& t = f[1];
                fix.time = std::atof(t.substr(0, 2).c_str()) * 3600 + std::atof(t.substr(2, 2).c_str()) * 60 +
                           std::atof(t.substr(4).c_str());
                fix.lat = NmeaLogText::Degrees(std::atof(f[2].c_str())) * (f[3] == "S" ? -1 : 1);
                fix.lon = NmeaLogText::Degrees(std::atof(f[4].c_str())) * (f[5] == "W" ? -1 : 1);
                fix.alt = std::atof(f[9].c_str());
            }
        } else if (f[0] == "$GNRMC" && pending && f[2] == "A") {
            fix.course = std::atof(f[8].c_str());
            fixes.push_back(fix);
            pending = false;
        }
    }
    return fixes;
}

class CoverageGeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::make_unique<LoggedTempRoot>(14);
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        m_folder = QString::fromStdString(Platform::Card::MountPoint() + "/Tillnav/Data/Client/Farm/Field/Event");
        QDir().mkpath(m_folder);
        FPL_ltp_set_origin(kOrigin);
        CGPSStatusAssociation::SetTextSource(&m_texts);
        CCoverageLayer::NoteStateRequest(2);
        SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
    }
    void TearDown() override
    {
        SetCoverageWallClock(nullptr);
        CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
        CGPSStatusAssociation::SetTextSource(nullptr);
        FPL_ltp_clear_origin();
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
        m_root.reset();
    }

    // A folder of its own for the layer's file.
    QString UseFolder(const QString& name)
    {
        const QString sub = QDir(m_folder).filePath(name);
        QDir().mkpath(sub);
        CCoverageLayer::SEventAccess access;
        access.eventFolder = [sub] { return sub; };
        CCoverageLayer::SetEventAccess(access);
        return sub;
    }

    // The layer on a layout of equal sections, all on.
    void MakeLayer(CCoverageLayer& layer, double width, int sections)
    {
        m_implement.setSectionCount(sections);
        m_implement.setApplicationWidth(width);
        m_layout.SetSectionCount(sections);
        for (int i = 0; i < sections; ++i)
            m_layout.SetSectionWidth(i, width / sections);
        m_layout.SetSectionOnMask((1 << sections) - 1);
        layer.SetIndex(0);
        layer.SetSource(&m_layout);
        layer.SetImplement(&m_implement);
        layer.SetCoverageHistory(&m_history);
        layer.LoadAllExistingCoverage();
    }

    std::unique_ptr<LoggedTempRoot> m_root;
    QString m_folder;
    CGPSQualityTexts m_texts;
    CImplement m_implement;
    CSectionLayout m_layout;
    CCoverageHistory m_history;
};

} // namespace

// Straight 100 m passes at 4 km/h with a receiver's noise, 3, 12 and 24 m
// wide: one pass, two adjacent passes driven there and back, and one pass
// with its second section of four off from 40 to 60 m. The area the layer
// logs is the ground swept, the rings written are simple and clockwise, and
// their union is that ground too.
TEST_F(CoverageGeometryTest, SlowNoisyPassesNeverFoldBack)
{
    enum EKind { eSingle, eAdjacent, eSectionOff };
    struct SCase {
        const char* name;
        double width;
        EKind kind;
    };
    const SCase cases[] = {
        {"3 m, one pass", 3.0, eSingle},          {"12 m, one pass", 12.0, eSingle},
        {"24 m, one pass", 24.0, eSingle},        {"3 m, adjacent passes", 3.0, eAdjacent},
        {"12 m, adjacent passes", 12.0, eAdjacent}, {"24 m, adjacent passes", 24.0, eAdjacent},
        {"3 m, a section off", 3.0, eSectionOff}, {"12 m, a section off", 12.0, eSectionOff},
        {"24 m, a section off", 24.0, eSectionOff},
    };
    const int n = static_cast<int>(std::lround(100.0 / kSlowStep));
    const double length = n * kSlowStep;
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = UseFolder(QString("slow%1").arg(run++));
        CCoverageLayer layer;
        MakeLayer(layer, c.width, 4);
        std::mt19937 random(11 + run);
        std::normal_distribution<double> position(0.0, kPositionNoise);
        std::normal_distribution<double> heading(0.0, kHeadingNoise);
        double time = 36000.0;
        // One pass along east = offset, northward or back south.
        auto pass = [&](double offset, bool north) {
            for (int i = 0; i <= n; ++i, time += 0.1) {
                const double s = i * kSlowStep;
                if (c.kind == eSectionOff)
                    m_layout.SetSectionOnMask(s >= 40.0 && s < 60.0 ? 0xD : 0xF);
                const double y = north ? s : length - s;
                layer.OnFix(Fix(offset + position(random), y + position(random), 0.0,
                                (north ? 0.0 : M_PI) + heading(random), time));
            }
            layer.CloseStrips();
        };
        pass(0.0, true);
        double truth = length * c.width;
        if (c.kind == eAdjacent) {
            pass(c.width, false);
            truth *= 2.0;
        } else if (c.kind == eSectionOff) {
            // The section is off between the first fix at 40 m and the first at 60 m.
            const double off = (std::ceil(60.0 / kSlowStep) - std::ceil(40.0 / kSlowStep)) * kSlowStep;
            truth -= off * c.width / 4.0;
        }
        const double logged = layer.GetLoggedArea();
        const SRings rings = ReadRings(QDir(folder).filePath("Coverage.shp"));
        ASSERT_GT(rings.rings.size(), 4u);
        EXPECT_NEAR(logged, truth, truth * 0.003) << "the logged area is the ground swept";
        EXPECT_EQ(rings.notSimple, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_EQ(rings.anticlockwise, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_NEAR(rings.sum, logged, logged * 1e-6) << "the rings hold the area logged";
        SShapely shapely;
        if (MeasureWithShapely(rings, folder, shapely)) {
            EXPECT_EQ(shapely.invalid, 0);
            EXPECT_NEAR(shapely.unionArea, truth, truth * 0.003);
            std::printf("[ figure ] %-24s logged %+7.3f %%, union %+7.3f %% of the ground, %d of %zu rings invalid\n",
                        c.name, 100.0 * (logged - truth) / truth, 100.0 * (shapely.unionArea - truth) / truth,
                        shapely.invalid, rings.rings.size());
        } else {
            std::printf("[ figure ] %-24s logged %+7.3f %% of the ground, %d of %zu rings not simple\n", c.name,
                        100.0 * (logged - truth) / truth, rings.notSimple, rings.rings.size());
        }
    }
    if (!HaveShapely())
        std::fprintf(stderr, "python3-shapely not installed: the rings' union is not measured\n");
}

namespace {

// The ground the demo drive's 20 m implement sweeps: six passes of 250 m
// side by side, and five headland turns on a radius of 10 m, each a half
// disc of 20 m about the turn's centre, where the inner end stands.
const double kDemoGround = 6 * 250.0 * 20.0 + 5 * M_PI * 20.0 * 20.0 / 2.0;

struct SDemoFigures {
    double logged = 0.0;
    double reloaded = 0.0;
    SRings rings;
    SShapely shapely;
    bool haveShapely = false;
    std::string complaints;
    double ogrSum = -1.0;
};

} // namespace

// The demo drive through the layer as the receiver gives it (five fixes a
// second at 8 to 12 km/h, the headland turns), and slowed to 4 km/h at 10
// fixes a second with a receiver's noise: the written set is valid for
// shapely and shpdump -validate, the display's area and the GIS sum of the
// polygons agree within 0.1 %, both are the ground the implement swept,
// and the event opened again reloads the same area.
TEST_F(CoverageGeometryTest, TheDemoDriveLeavesValidRingsOfItsArea)
{
    const std::vector<SDriveFix> drive = ReadDemoDrive();
    ASSERT_GT(drive.size(), 2000u) << PELVAN_DEMO_DRIVE;
    const LLAPoint origin{drive.front().lat, drive.front().lon, drive.front().alt};

    // The drive on the plane: position, up, and course in radians.
    struct SPlanePoint {
        double east, north, up, heading, time;
    };
    auto onPlane = [&] {
        std::vector<SPlanePoint> points;
        for (const SDriveFix& f : drive) {
            const ENUPoint p = FPL_ltp_lla_to_enu(LLAPoint{f.lat, f.lon, f.alt});
            points.push_back({p.east, p.north, p.up, f.course * M_PI / 180.0, f.time});
        }
        return points;
    };

    auto record = [&](const char* name, const std::vector<SPlanePoint>& fixes, SDemoFigures& out) {
        const QString folder = UseFolder(name);
        {
            CCoverageHistory history;
            CCoverageLayer layer;
            MakeLayer(layer, 20.0, 4);
            layer.SetCoverageHistory(&history);
            for (const SPlanePoint& p : fixes)
                layer.OnFix(Fix(p.east, p.north, p.up, p.heading, p.time));
            layer.CloseStrips();
            out.logged = layer.GetLoggedArea();
        }
        CCoverageLayer again;
        MakeLayer(again, 20.0, 4);
        out.reloaded = again.GetLoadedArea();
        const QString shp = QDir(folder).filePath("Coverage.shp");
        out.rings = ReadRings(shp);
        out.haveShapely = MeasureWithShapely(out.rings, folder, out.shapely);
        out.complaints = ShpdumpComplaints(shp);
        out.ogrSum = OgrGeodesicSum(shp);
    };

    auto check = [&](const char* name, const SDemoFigures& f, double groundShare) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(f.logged, kDemoGround, kDemoGround * groundShare) << "the ground the implement swept";
        EXPECT_EQ(f.rings.notSimple, 0) << "of " << f.rings.rings.size() << " rings";
        EXPECT_EQ(f.rings.anticlockwise, 0) << "of " << f.rings.rings.size() << " rings";
        EXPECT_NEAR(f.rings.sum, f.logged, f.logged * 0.001) << "the GIS sum of the polygons";
        EXPECT_NEAR(f.reloaded, f.logged, f.logged * 1e-7) << "the same area after a reload";
        if (f.haveShapely) {
            EXPECT_EQ(f.shapely.invalid, 0);
            EXPECT_NEAR(f.shapely.sum, f.logged, f.logged * 0.001);
            EXPECT_NEAR(f.shapely.unionArea, kDemoGround, kDemoGround * groundShare);
        }
        if (f.complaints != "-") {
            EXPECT_EQ(f.complaints, "") << "shpdump -validate";
        }
        if (f.ogrSum >= 0.0) {
            EXPECT_NEAR(f.ogrSum, f.logged, f.logged * 0.001) << "ogrinfo's sum on the ellipsoid";
        }
        std::printf("[ figure ] %-22s %zu rings: display %.1f m², GIS sum %.1f m² (%+.3f %%), ogrinfo %.1f m², "
                    "union %.1f m², ground %.1f m²; %d invalid, %d not simple, %d anticlockwise; reloaded %.4f m² "
                    "(%+.2e); shpdump: %s\n",
                    name, f.rings.rings.size(), f.logged, f.rings.sum, 100.0 * (f.rings.sum - f.logged) / f.logged,
                    f.ogrSum, f.shapely.unionArea, kDemoGround, f.shapely.invalid, f.rings.notSimple,
                    f.rings.anticlockwise, f.reloaded, (f.reloaded - f.logged) / f.logged,
                    f.complaints.empty() ? "valid" : f.complaints.c_str());
    };

    FPL_ltp_set_origin(origin);
    const std::vector<SPlanePoint> real = onPlane();
    SDemoFigures asDriven;
    record("demo", real, asDriven);
    check("demo drive", asDriven, 0.003);

    // Slowed: the same track walked at 4 km/h, ten fixes a second, with
    // the receiver's noise on the position and the course.
    std::vector<SPlanePoint> slow;
    std::mt19937 random(5);
    std::normal_distribution<double> position(0.0, kPositionNoise);
    std::normal_distribution<double> heading(0.0, kHeadingNoise);
    double time = real.front().time;
    double along = 0.0; // m from the start of segment k
    for (size_t k = 0; k + 1 < real.size();) {
        const SPlanePoint& a = real[k];
        const SPlanePoint& b = real[k + 1];
        const double span = std::hypot(b.east - a.east, b.north - a.north);
        if (along > span) {
            along -= span;
            ++k;
            continue;
        }
        const double t = span > 0.0 ? along / span : 0.0;
        double turn = b.heading - a.heading;
        turn -= 2.0 * M_PI * std::round(turn / (2.0 * M_PI));
        slow.push_back({a.east + t * (b.east - a.east) + position(random),
                        a.north + t * (b.north - a.north) + position(random), a.up + t * (b.up - a.up),
                        a.heading + t * turn + heading(random), std::fmod(time, 86400.0)});
        along += kSlowStep;
        time += 0.1;
    }
    SDemoFigures slowed;
    record("slow", slow, slowed);
    check("slowed to 4 km/h", slowed, 0.004);
}

// The event opened again reads back the area the visit logged: one rule
// for a strip recorded and a strip read back, on a field whose height
// changes (passes up a slope of 1 in 10 some hundreds of metres from the
// plane's origin), where the ring's points are placed again at the height
// the file keeps for the strip.
TEST_F(CoverageGeometryTest, AReloadGivesTheAreaTheVisitLogged)
{
    struct SCase {
        const char* name;
        double slope;  // m of height a metre north
        double offset; // m east of the origin
    };
    const SCase cases[] = {
        {"flat, at the origin", 0.0, 0.0},
        {"slope 1 in 10, 300 m out", 0.1, 300.0},
        {"slope 1 in 20, 1 km out", 0.05, 1000.0},
    };
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(QString("reload%1").arg(run++));
        double logged = 0.0;
        {
            CCoverageLayer layer;
            MakeLayer(layer, 12.0, 1);
            const double step = 10.0 / 3.6 * 0.1;
            double time = 40000.0;
            for (int pass = 0; pass < 3; ++pass) {
                const double east = c.offset + pass * 12.0;
                const bool north = pass % 2 == 0;
                for (int i = 0; i <= 1000; ++i, time += 0.1) {
                    const double s = i * step;
                    const double y = north ? s : 1000 * step - s;
                    layer.OnFix(Fix(east, y, c.slope * y, north ? 0.0 : M_PI, time));
                }
                layer.CloseStrips();
            }
            logged = layer.GetLoggedArea();
        }
        CCoverageLayer again;
        MakeLayer(again, 12.0, 1);
        ASSERT_EQ(again.GetLoadState(), 2);
        // The summary shows six figures: the two agree far below them.
        EXPECT_NEAR(again.GetLoadedArea(), logged, logged * 1e-7);
        std::printf("[ figure ] %-26s logged %.6f m², reloaded %.6f m² (%+.2e)\n", c.name, logged,
                    again.GetLoadedArea(), (again.GetLoadedArea() - logged) / logged);
    }
}

// Headland turns of a 20 m implement onto the next pass, at 8 km/h and five
// fixes a second: wide (radius 16 m, both ends go forward), on the inner
// end (radius 10 m, it stands still) and tight (radius 4 m, it runs back
// round a circle of 6 m), without and with the receiver's noise. The rings
// stay simple and clockwise, and their union is the ground the implement
// swept: the two passes (overlapping on a tight turn) and the half ring
// the implement sweeps beyond the headland (a half disc when the inner end
// stands or runs back).
TEST_F(CoverageGeometryTest, HeadlandTurnsCoverTheirGround)
{
    struct SCase {
        const char* name;
        double radius;
        bool noise;
    };
    const SCase cases[] = {
        {"radius 16 m", 16.0, false},       {"radius 10 m", 10.0, false},       {"radius 4 m", 4.0, false},
        {"radius 16 m, noise", 16.0, true}, {"radius 10 m, noise", 10.0, true}, {"radius 4 m, noise", 4.0, true},
    };
    const double width = 20.0;
    const double length = 60.0;
    const double step = 8.0 / 3.6 * 0.2;
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = UseFolder(QString("turn%1").arg(run++));
        std::mt19937 random(3 + run);
        std::normal_distribution<double> position(0.0, c.noise ? kPositionNoise : 0.0);
        std::normal_distribution<double> heading(0.0, c.noise ? kHeadingNoise : 0.0);
        double logged = 0.0;
        {
            CCoverageLayer layer;
            MakeLayer(layer, width, 1);
            double time = 30000.0;
            auto fix = [&](double east, double north, double course) {
                layer.OnFix(Fix(east + position(random), north + position(random), 0.0, course + heading(random), time));
                time += 0.2;
            };
            const double r = c.radius;
            for (double s = 0.0; s < length; s += step)
                fix(-r, s, 0.0);
            for (double a = 0.0; a < M_PI; a += step / r) // clockwise over the headland
                fix(-r * std::cos(a), length + r * std::sin(a), a);
            for (double s = 0.0; s <= length; s += step)
                fix(r, length - s, M_PI);
            layer.CloseStrips();
            logged = layer.GetLoggedArea();
        }
        const SRings rings = ReadRings(QDir(folder).filePath("Coverage.shp"));
        EXPECT_EQ(rings.notSimple, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_EQ(rings.anticlockwise, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_NEAR(rings.sum, logged, logged * 1e-6);
        const double outer = c.radius + width / 2.0;
        const double inner = std::max(0.0, c.radius - width / 2.0);
        const double ground =
            length * (width + std::min(2.0 * c.radius, width)) + M_PI * (outer * outer - inner * inner) / 2.0;
        SShapely shapely;
        if (MeasureWithShapely(rings, folder, shapely)) {
            EXPECT_EQ(shapely.invalid, 0);
            EXPECT_NEAR(shapely.unionArea, ground, ground * 0.004) << "the ground swept";
            std::printf("[ figure ] %-20s %2zu rings, logged %.1f m², union %.1f m² (%+.3f %% of the ground swept, "
                        "%.1f m²), %d invalid\n",
                        c.name, rings.rings.size(), logged, shapely.unionArea,
                        100.0 * (shapely.unionArea - ground) / ground, ground, shapely.invalid);
        }
    }
}

// A pass that starts where the vehicle stood: the receiver's course at a
// standstill is the last one it had (the headland turn's, or the other way
// round), the sections go on while it stands, and it drives off down the
// pass. The strip covers the pass from where the implement stood: the
// course it stood with is no edge of the strip, and no fix of the new
// course is held back behind it.
TEST_F(CoverageGeometryTest, AStripStartedStandingCoversThePassDrivenOff)
{
    struct SCase {
        const char* name;
        double standingCourse; // radians; the pass runs south (pi)
        int standing;          // fixes standing before driving off
        int oldCourseMetres;   // metres driven on with the standing course
        bool noise;
    };
    const SCase cases[] = {
        {"the headland's course, standing", 0.526, 40, 0, false},
        {"the course turned right round, standing", 0.0, 40, 0, false},
        {"the headland's course, standing, then a metre on it", 0.526, 40, 1, false},
        {"one fix of the headland's course", 0.526, 1, 0, false},
        {"the headland's course, standing with noise", 0.526, 40, 1, true},
    };
    const double width = 6.0;
    const double length = 50.0;
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = UseFolder(QString("standing%1").arg(run++));
        std::mt19937 random(11 + run);
        std::normal_distribution<double> position(0.0, c.noise ? kPositionNoise : 0.0);
        std::normal_distribution<double> heading(0.0, c.noise ? kHeadingNoise : 0.0);
        double logged = 0.0;
        {
            CCoverageLayer layer;
            MakeLayer(layer, width, 2);
            double time = 21600.0;
            auto fix = [&](double north, double course) {
                layer.OnFix(Fix(position(random), north + position(random), 0.0, course + heading(random), time));
                time += 0.1;
            };
            for (int i = 0; i < c.standing; ++i)
                fix(0.0, c.standingCourse);
            for (int m = 1; m <= length; ++m)
                fix(-m, m <= c.oldCourseMetres ? c.standingCourse : M_PI);
            layer.CloseStrips();
            logged = layer.GetLoggedArea();
        }
        const double ground = length * width;
        EXPECT_NEAR(logged, ground, ground * 0.002) << "the pass from where the implement stood";
        const SRings rings = ReadRings(QDir(folder).filePath("Coverage.shp"));
        EXPECT_EQ(rings.notSimple, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_EQ(rings.anticlockwise, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_NEAR(rings.sum, logged, logged * 1e-6);
        SShapely shapely;
        if (MeasureWithShapely(rings, folder, shapely)) {
            EXPECT_EQ(shapely.invalid, 0);
            EXPECT_NEAR(shapely.unionArea, ground, ground * 0.002) << "the ground swept";
        }
        std::printf("[ figure ] %-52s logged %.2f m² of %.2f m², %zu rings\n", c.name, logged, ground,
                    rings.rings.size());
    }
}

// A receiver parked with the sections on: its position scatters (3 cm)
// and its course is noise or none, its speed (when it gives one) the 0.04
// to 0.2 km/h of a receiver standing. A minute of it covers nothing. Then
// the same start with the vehicle pulling away at 0.25 m/s² to 8 km/h down
// the pass: the strip covers the pass from where the implement stood, and
// no edge swings round it.
TEST_F(CoverageGeometryTest, AParkedReceiverCoversNothingAndASlowStartThePassFromWhereItStood)
{
    struct SCase {
        const char* name;
        bool speed;    // the receiver gives its speed
        bool course;   // ... and a course standing (noise)
        bool pullAway; // then drives off
    };
    const SCase cases[] = {
        {"parked, speed and a course of noise", true, true, false},
        {"parked, no speed, a course of noise", false, true, false},
        {"parked, no speed, no course", false, false, false},
        {"a slow start, speed and a course of noise standing", true, true, true},
        {"a slow start, no speed, a course of noise standing", false, true, true},
    };
    const double width = 20.0;
    const double length = 50.0;
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = UseFolder(QString("parked%1").arg(run++));
        std::mt19937 random(17 + run);
        std::normal_distribution<double> scatter(0.0, 0.03);
        std::uniform_real_distribution<double> creep(0.04, 0.2);
        std::uniform_real_distribution<double> anyCourse(0.0, 2.0 * M_PI);
        std::normal_distribution<double> heading(0.0, kHeadingNoise);
        double logged = 0.0;
        {
            CCoverageLayer layer;
            MakeLayer(layer, width, 4);
            double time = 21600.0;
            auto fix = [&](double north, double course, double kmh) {
                SGPSData f = Fix(scatter(random), north + scatter(random), 0.0, course, time);
                f.m_Speed = c.speed ? kmh : kFPLNullDouble;
                layer.OnFix(f);
                time += 0.1;
            };
            for (int i = 0; i < 600; ++i)
                fix(0.0, c.course ? anyCourse(random) : kFPLNullDouble, creep(random));
            if (c.pullAway) {
                double along = 0.0;
                double speed = 0.0;
                while (along < length) {
                    speed = std::min(speed + 0.025, 8.0 / 3.6);
                    along = std::min(along + speed * 0.1, length);
                    fix(-along, M_PI + heading(random), speed * 3.6);
                }
            }
            layer.CloseStrips();
            logged = layer.GetLoggedArea();
        }
        const double ground = c.pullAway ? length * width : 0.0;
        EXPECT_NEAR(logged, ground, width * 0.2) << "m²";
        const QString shp = QDir(folder).filePath("Coverage.shp");
        if (!c.pullAway && !QFile::exists(shp)) {
            std::printf("[ figure ] %-52s logged %.2f m², no coverage file\n", c.name, logged);
            continue; // nothing covered, nothing written
        }
        const SRings rings = ReadRings(shp);
        EXPECT_EQ(rings.notSimple, 0) << "of " << rings.rings.size() << " rings";
        EXPECT_EQ(rings.anticlockwise, 0) << "of " << rings.rings.size() << " rings";
        double widest = 0.0;
        for (const std::vector<SPoint>& ring : rings.rings) {
            double west = 1e9, east = -1e9;
            for (const SPoint& p : ring) {
                west = std::min(west, p.east);
                east = std::max(east, p.east);
            }
            widest = std::max(widest, east - west);
        }
        EXPECT_LT(widest, width + 0.5) << "an edge swung round the standing implement";
        if (!c.pullAway) {
            EXPECT_TRUE(rings.rings.empty()) << rings.rings.size() << " rings";
        }
        SShapely shapely;
        if (c.pullAway && MeasureWithShapely(rings, folder, shapely)) {
            EXPECT_EQ(shapely.invalid, 0);
            EXPECT_NEAR(shapely.unionArea, ground, width * 0.2) << "the ground swept";
        }
        std::printf("[ figure ] %-52s logged %.2f m² of %.2f m², %zu rings, widest %.2f m\n", c.name, logged, ground,
                    rings.rings.size(), widest);
    }
}

// How the coverage takes each fix of a short drive, one fix a second along
// a line: standing (S), moved (M) or a jump (J). With the receiver's own
// speed, below the standing speed it stands whatever the positions do, a
// creeping one moves only with headway, and above the creep speed it moves
// as it says; without one, it moves only when its positions lie beyond the
// stated accuracy from where it last moved and made that much headway over
// the last 3 s. A lost fix stands; the next good one is a jump unless it
// lies where driving on at the pace before would have put it.
TEST_F(CoverageGeometryTest, EachFixStandsMovesOrJumpsByTheReceiversSpeedOrItsHeadway)
{
    struct SCase {
        const char* name;
        double kmh;       // the receiver's speed; kFPLNullDouble for none
        double step;      // metres north from one fix to the next
        double accuracy;  // the stated accuracy (GST), m
        int lost;         // the fix that lost its fix, or -1
        double offside;   // metres east of the line from the lost fix on
        const char* seen; // a letter a fix
    };
    const double none = kFPLNullDouble;
    const double creep = CFixMotion::kCreepSpeedKmh;
    const double stand = CFixMotion::kStandingSpeedKmh;
    const SCase cases[] = {
        {"just below the standing speed, the positions moving", stand - 0.05, 0.125, 0.1, -1, 0.0, "SSSSS"},
        {"just above the standing speed, the positions moving", stand + 0.05, 0.153, 0.1, -1, 0.0, "SMMMM"},
        {"creeping just below the creep speed, the positions still", creep - 0.1, 0.0, 0.1, -1, 0.0, "SSSSS"},
        {"creeping just below the creep speed, making headway", creep - 0.1, 0.53, 0.1, -1, 0.0, "SMMMM"},
        {"just above the creep speed, the positions still", creep + 0.1, 0.0, 0.1, -1, 0.0, "MMMMM"},
        {"no speed, 0.9 m in 3 s within an accuracy of 1 m", none, 0.30, 1.0, -1, 0.0, "SSSSSSS"},
        {"no speed, 1.08 m in 3 s beyond an accuracy of 1 m", none, 0.36, 1.0, -1, 0.0, "SSSMSSM"},
        {"the fix lost standing: the next one a jump", 0.0, 0.0, 0.1, 3, 0.0, "SSSSJ"},
        {"the fix lost driving on at the pace: bridged", 5.0, 5.0 / 3.6, 0.1, 3, 0.0, "MMMSM"},
        {"the fix lost driving, back 30 m aside: a jump", 5.0, 5.0 / 3.6, 0.1, 3, 30.0, "MMMSJ"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFixMotion motion;
        std::string seen;
        const int count = static_cast<int>(std::strlen(c.seen));
        for (int i = 0; i < count; ++i) {
            SGPSData fix = Fix(i >= c.lost && c.lost >= 0 ? c.offside : 0.0, i * c.step, 0.0, 0.0, 21600.0 + i);
            fix.m_NMEAQuality = i == c.lost ? kNMEAQualityInvalid : 4;
            fix.m_HorizontalError = c.accuracy;
            fix.m_Speed = c.kmh;
            const CFixMotion::SMotion taken = motion.Take(fix, false);
            seen += taken.jumped ? 'J' : taken.standing ? 'S' : 'M';
        }
        EXPECT_EQ(seen, c.seen);
    }
}

namespace {

SCoverageEdgePair Across(double leftEast, double leftNorth, double rightEast, double rightNorth)
{
    SCoverageEdgePair pair;
    pair.m_LeftEast = leftEast;
    pair.m_LeftNorth = leftNorth;
    pair.m_RightEast = rightEast;
    pair.m_RightNorth = rightNorth;
    pair.m_CentreEast = (leftEast + rightEast) / 2.0;
    pair.m_CentreNorth = (leftNorth + rightNorth) / 2.0;
    pair.m_CentreUp = 0.0;
    return pair;
}

} // namespace

// A strip recorded live holds an end that comes behind its last edge where
// that edge left it (the other end still moves on), keeps both ends of a
// pair that faces the other way (a lone first pair it replaces), and still
// takes every fix's centre; a ring read back keeps its pairs as they are.
TEST(CoveragePolygonEdges, AnEndBehindTheLastEdgeIsHeldWhereItWas)
{
    CCoveragePolygon strip;
    strip.AddPair(Across(-5, 0, 5, 0), true);
    strip.AddPair(Across(-5, 1, 5, 1), true);
    // The left end swings 0.2 m back, the right one 0.5 m on.
    strip.AddPair(Across(-5, 0.8, 5, 1.5), true);
    const int n = strip.GetPairCount();
    ASSERT_GE(n, 2);
    EXPECT_DOUBLE_EQ(strip.GetLeftPoint(n - 1).north, 1.0);
    EXPECT_DOUBLE_EQ(strip.GetRightPoint(n - 1).north, 1.5);
    EXPECT_NEAR(strip.GetArea(), 12.5, 1e-9);
    // Turned round: nothing more covered, the fix's centre taken.
    strip.AddPair(Across(5, 2, -5, 2), true);
    EXPECT_NEAR(strip.GetArea(), 12.5, 1e-9);
    EXPECT_DOUBLE_EQ(strip.GetPair(strip.GetPairCount() - 1).m_CentreNorth, 2.0);
    EXPECT_DOUBLE_EQ(strip.GetLeftPoint(strip.GetPairCount() - 1).east, -5.0);
    // Both ends back (the vehicle rolls back): held, nothing more covered.
    strip.AddPair(Across(-5, 0.5, 5, 0.5), true);
    EXPECT_NEAR(strip.GetArea(), 12.5, 1e-9);

    CCoveragePolygon lone;
    lone.AddPair(Across(-5, 0, 5, 0), true);
    lone.AddPair(Across(5, 1, -5, 1), true);
    ASSERT_EQ(lone.GetPairCount(), 1);
    EXPECT_DOUBLE_EQ(lone.GetLeftPoint(0).east, 5.0);

    // Read back: the fold stays, and the ring's area is what it encloses.
    CCoveragePolygon read;
    read.AddPair(Across(-5, 0, 5, 0), false);
    read.AddPair(Across(-5, 1, 5, 1), false);
    read.AddPair(Across(-5, 0.8, 5, 1.5), false);
    EXPECT_EQ(read.GetPairCount(), 3);
    EXPECT_DOUBLE_EQ(read.GetLeftPoint(2).north, 0.8);
}
