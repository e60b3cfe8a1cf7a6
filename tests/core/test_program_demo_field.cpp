// The demo-field tool as the run commands start it, on a fresh root with the
// demo drive; what it wrote is then opened as the display opens a field: the
// stored line is the field's selected swath and runs along the drive's first
// pass, the other passes lie a swath width from it, and the field's origin
// is the line's A point.
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/StoredSwaths.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "NmeaLogText.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kField = "/mnt/cardext/Tillnav/Data/Demo Client/Demo Farm/Demo Field";

// Runs the tool on the root with the arguments; its exit code.
int RunTool(const TempRoot& root, const std::string& arguments)
{
    const std::string command =
        "PELVAN_ROOT='" + root.dir() + "' '" DEMO_FIELD_PROGRAM "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

struct SFix {
    double lat, lon, alt, course;
};

// The drive's RTK fixes with the course of their RMC, in order.
std::vector<SFix> Fixes(const std::string& path)
{
    std::vector<SFix> out;
    std::ifstream in(path);
    std::string line;
    SFix pending{};
    bool havePosition = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = NmeaLogText::SplitFields(line);
        if (f[0] == "$GNGGA") {
            havePosition = f.size() > 9 && f[6] == "4";
            if (havePosition) {
                pending.lat = NmeaLogText::Degrees(std::atof(f[2].c_str())) * (f[3] == "S" ? -1 : 1);
                pending.lon = NmeaLogText::Degrees(std::atof(f[4].c_str())) * (f[5] == "W" ? -1 : 1);
                pending.alt = std::atof(f[9].c_str());
            }
        } else if (f[0] == "$GNRMC" && havePosition && f.size() > 8 && f[2] == "A") {
            pending.course = std::atof(f[8].c_str());
            out.push_back(pending);
            havePosition = false;
        }
    }
    return out;
}

class DemoFieldProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        InitDbfFieldDefinitions();
        FPL_ltp_clear_origin();
    }
    void TearDown() override
    {
        FPL_ltp_clear_origin();
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
    }
    std::string Data() const { return root.path("/mnt/cardext/Tillnav/Data"); }
    std::vector<std::string> Entries(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
            names.push_back(std::filesystem::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    LoggedTempRoot root;
};

TEST_F(DemoFieldProgram, TheFieldHoldsTheLineOfTheDrivesPassesAsTheDisplayStoresOne)
{
    ASSERT_EQ(RunTool(root, Quoted(PELVAN_DEMO_DRIVE)), 0);

    // Opened as the display opens it: the line is the selected swath.
    ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
    ASSERT_TRUE(Platform::Card::IsReady());
    CField field;
    ASSERT_TRUE(field.Open(QString::fromStdString(root.path(kField))));
    CPosition origin;
    ASSERT_TRUE(field.GetFieldOrigin(origin));
    field.OpenStoredSwaths();
    const std::vector<SSwathDesc> swaths = field.GetSwathList();
    ASSERT_EQ(1u, swaths.size());
    EXPECT_EQ("AB Line 1", swaths[0].name.toStdString());
    EXPECT_EQ(eLine_ABStraight, swaths[0].patternCode);
    EXPECT_EQ(2, swaths[0].pointCount);
    EXPECT_EQ(0, field.GetActiveSwathIndex());
    const std::vector<std::vector<CPosition>> lines = field.GetFreeFormLines();
    ASSERT_EQ(1u, lines.size());
    ASSERT_EQ(2u, lines[0].size());
    const ENUPoint a = lines[0][0].GetENU();
    const ENUPoint b = lines[0][1].GetENU();
    const double length = std::hypot(b.east - a.east, b.north - a.north);
    ASSERT_GT(length, 200.0);

    // The drive: its first fix is the A point and the field's origin; every
    // fix of the first pass lies on the line, within it; the later passes
    // are parallel, one new implement's width (20 m) further each.
    const std::vector<SFix> fixes = Fixes(PELVAN_DEMO_DRIVE);
    ASSERT_GT(fixes.size(), 1000u);
    CPosition first;
    ASSERT_TRUE(first.SetLLA(fixes[0].lat, fixes[0].lon, fixes[0].alt, true));
    EXPECT_LT(first.DistanceTo(lines[0][0]), 0.01);
    EXPECT_LT(origin.DistanceTo(lines[0][0]), 0.01);
    const double ux = (b.east - a.east) / length, uy = (b.north - a.north) / length;
    int pass = 0;
    double previousCourse = fixes[0].course;
    std::vector<int> fixesOnPass(6, 0);
    for (const SFix& fix : fixes) {
        CPosition p;
        ASSERT_TRUE(p.SetLLA(fix.lat, fix.lon, fix.alt, true));
        const ENUPoint e = p.GetENU();
        const double along = (e.east - a.east) * ux + (e.north - a.north) * uy;
        const double across = (e.east - a.east) * uy - (e.north - a.north) * ux;
        const bool onPass = fix.course == 0.0 || fix.course == 180.0;
        if (onPass && fix.course != previousCourse && fixesOnPass[static_cast<std::size_t>(pass)] > 0)
            ++pass;
        previousCourse = fix.course;
        if (!onPass || pass >= 6)
            continue;
        ++fixesOnPass[static_cast<std::size_t>(pass)];
        SCOPED_TRACE(testing::Message() << "pass " << pass << " at " << along << " m");
        ASSERT_NEAR(20.0 * pass, across, 0.01);
        ASSERT_GE(along, -0.01);
        ASSERT_LE(along, length + 0.01);
    }
    for (int n = 0; n < 6; ++n)
        EXPECT_GT(fixesOnPass[static_cast<std::size_t>(n)], 300) << "pass " << n;
}

TEST_F(DemoFieldProgram, ACardWithFieldsIsLeftAndABadDriveLeavesNoField)
{
    const std::string drive = root.path("/drive.nmea");
    struct SCase {
        const char* what;
        std::string header; // the drive's first line
        int code;
    };
    const SCase cases[] = {
        {"no A-B line in the header", "# A vehicle working a field", 1},
        {"an A-B line of one point", "# A-B line: 48.152 11.903 512.0", 1},
        {"an A-B line off the earth", "# A-B line: 148.152 11.903 512.0 48.154 11.903 512.0", 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(drive) << c.header << "\n$GNGGA,100000.00,,,,,0,00,99.9,,M,,M,,*48\n";
        EXPECT_EQ(c.code, RunTool(root, Quoted(drive)));
        EXPECT_TRUE(Entries(Data()).empty()) << "the card holds no field";
    }
    EXPECT_EQ(1, RunTool(root, Quoted(root.path("/no such drive"))));
    EXPECT_EQ(2, RunTool(root, "--help"));

    // Without a drive: the folders only.
    ASSERT_EQ(0, RunTool(root, ""));
    const std::vector<std::string> folders = {"Demo Client", "Demo Client/Demo Farm", "Demo Client/Demo Farm/Demo Field",
                                              "Demo Client/Demo Farm/Demo Field/Demo Event"};
    EXPECT_EQ(folders, Entries(Data()));
    // Again without a drive: left as it is.
    ASSERT_EQ(0, RunTool(root, ""));
    EXPECT_EQ(folders, Entries(Data()));
}

TEST_F(DemoFieldProgram, TheDemoFieldWithoutALineGetsTheDrivesLineAndOtherFieldsStay)
{
    const std::string field = root.path(kField);
    const auto swathFiles = [&] {
        std::vector<std::string> names;
        for (const std::string& name : Entries(field))
            if (name.rfind("Swaths", 0) == 0)
                names.push_back(name);
        return names;
    };
    // The demo field as a run without the drive left it, with an event's
    // file of its own: it gets the line, the rest stays.
    ASSERT_EQ(0, RunTool(root, ""));
    std::ofstream(field + "/Demo Event/notes.txt") << "kept";
    ASSERT_TRUE(swathFiles().empty());
    ASSERT_EQ(0, RunTool(root, Quoted(PELVAN_DEMO_DRIVE)));
    const std::vector<std::string> stored = swathFiles();
    EXPECT_FALSE(stored.empty()) << "the line is stored";
    EXPECT_EQ("kept", TempRoot::ReadFile(field + "/Demo Event/notes.txt"));
    // A line is there: nothing more is stored.
    const std::vector<std::string> before = Entries(Data());
    ASSERT_EQ(0, RunTool(root, Quoted(PELVAN_DEMO_DRIVE)));
    EXPECT_EQ(before, Entries(Data()));
    ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
    {
        CField opened;
        ASSERT_TRUE(opened.Open(QString::fromStdString(field)));
        opened.OpenStoredSwaths();
        EXPECT_EQ(1u, opened.GetSwathList().size());
    }
    Platform::Shell::Umount("/mnt/cardext", false);
    FPL_ltp_clear_origin();

    // The demo field with an origin far from the line (a receiver log of
    // another place): left without the line.
    std::filesystem::remove_all(Data());
    ASSERT_EQ(0, RunTool(root, ""));
    CPosition far;
    ASSERT_TRUE(far.SetLLA(-33.86, 151.20, 40.0, true));
    std::ofstream(field + "/" + CField::OriginFileName(far).toStdString()).close();
    const std::vector<std::string> elsewhere = Entries(Data());
    ASSERT_EQ(0, RunTool(root, Quoted(PELVAN_DEMO_DRIVE)));
    EXPECT_EQ(elsewhere, Entries(Data()));

    // Another field only: left as it is.
    std::filesystem::remove_all(Data());
    std::filesystem::create_directories(Data() + "/Client/Farm/North/Spring");
    const std::vector<std::string> other = Entries(Data());
    ASSERT_EQ(0, RunTool(root, Quoted(PELVAN_DEMO_DRIVE)));
    EXPECT_EQ(other, Entries(Data()));
}

} // namespace
