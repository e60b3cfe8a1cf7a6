// The generated drive that ./scripts/run replays and the moving-receiver
// tests use, read sentence by sentence without the program's parser: five
// epochs a second, RTK-fixed, A-B passes a swath apart at 8 to 12 km/h
// with headland turns, one short loss of fix, and the same bytes on every
// run of the script.

#include "NmeaLogText.h"
#include "ShellCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// Metres of the WGS84 ellipsoid per radian of latitude (the meridian's
// radius of curvature) and of longitude (the parallel's radius) there.
double NorthRadius(double latitude)
{
    const double a = 6378137.0, f = 1.0 / 298.257223563, e2 = f * (2.0 - f);
    const double s = std::sin(latitude * kPi / 180.0);
    return a * (1.0 - e2) / std::pow(1.0 - e2 * s * s, 1.5);
}
double EastRadius(double latitude)
{
    const double a = 6378137.0, f = 1.0 / 298.257223563, e2 = f * (2.0 - f);
    const double s = std::sin(latitude * kPi / 180.0);
    return a / std::sqrt(1.0 - e2 * s * s) * std::cos(latitude * kPi / 180.0);
}

struct SEpoch {
    double time = 0.0; // s of the day
    int quality = -1;
    double lat = 0.0, lon = 0.0;
    double kmh = -1.0; // from the RMC's knots
    double course = 0.0;
    bool rmcValid = false;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<SEpoch> Epochs(const std::string& text)
{
    std::vector<SEpoch> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        EXPECT_TRUE(NmeaLogText::ChecksumHolds(line)) << line;
        const std::vector<std::string> f = NmeaLogText::SplitFields(line);
        if (f[0] == "$GNGGA") {
            SEpoch e;
            const std::string& t = f[1];
            e.time = std::atof(t.substr(0, 2).c_str()) * 3600 + std::atof(t.substr(2, 2).c_str()) * 60 +
                     std::atof(t.substr(4).c_str());
            e.quality = std::atoi(f[6].c_str());
            if (!f[2].empty()) {
                e.lat = NmeaLogText::Degrees(std::atof(f[2].c_str())) * (f[3] == "S" ? -1 : 1);
                e.lon = NmeaLogText::Degrees(std::atof(f[4].c_str())) * (f[5] == "W" ? -1 : 1);
            }
            out.push_back(e);
        } else if (f[0] == "$GNRMC" && !out.empty()) {
            out.back().rmcValid = f[2] == "A";
            if (out.back().rmcValid) {
                out.back().kmh = std::atof(f[7].c_str()) * 1.852;
                out.back().course = std::atof(f[8].c_str());
            }
        }
    }
    return out;
}

TEST(DemoDriveTest, TheVehicleWorksAbPassesAtItsSpeedsWithOneShortLossOfFix)
{
    const std::string text = ReadFile(PELVAN_DEMO_DRIVE);
    ASSERT_FALSE(text.empty()) << PELVAN_DEMO_DRIVE;
    const std::vector<SEpoch> epochs = Epochs(text);
    ASSERT_GT(epochs.size(), 2000u);

    const SEpoch& first = epochs.front();
    // The field's metres on the ellipsoid, as the display's plane has them.
    const double eastRadius = EastRadius(first.lat), northRadius = NorthRadius(first.lat);
    auto east = [&](const SEpoch& e) { return (e.lon - first.lon) * kPi / 180.0 * eastRadius; };
    auto north = [&](const SEpoch& e) { return (e.lat - first.lat) * kPi / 180.0 * northRadius; };

    int lossRuns = 0, lostEpochs = 0;
    bool lost = false;
    std::vector<double> passEasts; // the east of each straight stretch heading north or south
    double lastPassEast = -1e9;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const SEpoch& e = epochs[i];
        SCOPED_TRACE(testing::Message() << "epoch " << i);
        if (i > 0) {
            ASSERT_NEAR(e.time - epochs[i - 1].time, 0.2, 1e-6) << "five epochs a second";
        }
        if (e.quality == 0) {
            EXPECT_FALSE(e.rmcValid);
            ++lostEpochs;
            if (!lost)
                ++lossRuns;
            lost = true;
            continue;
        }
        lost = false;
        ASSERT_EQ(e.quality, 4) << "RTK fixed";
        ASSERT_TRUE(e.rmcValid);
        EXPECT_GE(e.kmh, 8.0 - 0.01);
        EXPECT_LE(e.kmh, 12.0 + 0.01);
        const bool straight = std::fabs(e.course) < 0.01 || std::fabs(e.course - 180.0) < 0.01;
        if (straight && std::fabs(east(e) - lastPassEast) > 1.0) {
            passEasts.push_back(east(e));
            lastPassEast = east(e);
        }
        // Inside the field and its headlands.
        EXPECT_GT(north(e), -15.0);
        EXPECT_LT(north(e), 265.0);
    }
    EXPECT_EQ(lossRuns, 1);
    EXPECT_EQ(lostEpochs, 15) << "3 s without a fix";
    ASSERT_EQ(passEasts.size(), 6u);
    for (std::size_t n = 0; n < passEasts.size(); ++n)
        EXPECT_NEAR(passEasts[n], 20.0 * static_cast<double>(n), 0.005) << "pass " << n;
    // Passes alternate: north, then south after the turn, and so on.
    EXPECT_NEAR(north(epochs[10]) - north(epochs[0]), 10 * 0.2 * epochs[0].kmh / 3.6, 1.0);
}

TEST(DemoDriveTest, TheScriptWritesTheSameDriveEveryTime)
{
    const std::string again = testing::TempDir() + "demo-drive-again.nmea";
    const std::string script = "'" + std::string(PELVAN_SOURCE_DIR) + "/scripts/make-demo-drive'";
    EXPECT_EQ(testtools::RunCommand(script + " '" + again + "' && echo written"), "written\n");
    EXPECT_EQ(ReadFile(again), ReadFile(PELVAN_DEMO_DRIVE));
    std::remove(again.c_str());
    // A spacing out of range is refused, with no file.
    const std::string bad = testing::TempDir() + "demo-drive-bad.nmea";
    EXPECT_EQ(testtools::RunCommand(script + " '" + bad + "' --spacing 0 2>/dev/null || echo refused"), "refused\n");
    EXPECT_FALSE(std::ifstream(bad).good());
}

} // namespace
