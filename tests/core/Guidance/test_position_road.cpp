// A position's whole road in the running system: the Manual Guidance plugin
// makes its NMEA receiver on port 0 (a pseudo-terminal the test writes the
// recorded receiver logs into), the controller manager owns it, its fixes
// reach the guidance thread on the bus, and the thread publishes one
// navigation record per fix against an A-B line the test lays in an open
// field. The cross-track values are checked against GeographicLib's
// CartConvert, the quality against the receiver's correction type, and the
// no-GPS record against a silent receiver on the guidance clock.

#include "GuidanceTestSupport.h"

#include "core/ControllerManager.h"
#include "core/Field/Field.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/NMEAController.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "platform/SerialLine.h"
#include "utilities/Configuration.h"

#include "../Receiver/ReceiverTestSupport.h"
#include "../../libs/fpl/ToolRunner.h"
#include "NmeaLogText.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <sstream>

using namespace GuidanceTest;
using ReceiverTest::WaitFor;

namespace {

const double kLineHeading = 30.0 * kFPLPi / 180.0;
// The line runs this far each way from its point: every log stays on it.
const double kLineHalfLength = 50000.0;

// Signed distance of p from the line through a at heading h, positive to
// the right of h.
double RightOfLine(const ENUPoint& a, double h, const ENUPoint& p)
{
    return (p.east - a.east) * std::cos(h) - (p.north - a.north) * std::sin(h);
}

struct SGGA {
    double latitude, longitude, altitude;
    int quality;
};

// The first checksum-valid GGA of the log with a position and a fix
// quality of 1 to 5 (a good fix under the correction type "Auto").
bool FirstGoodGGA(const std::string& log, SGGA* first)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find('$');
        if (at == std::string::npos)
            continue;
        std::string s = line.substr(at);
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
            s.pop_back();
        if (s.size() < 12 || (s.compare(1, 5, "GPGGA") != 0 && s.compare(1, 5, "GNGGA") != 0))
            continue;
        if (!NmeaLogText::ChecksumHolds(s))
            continue;
        const std::vector<std::string> f = NmeaLogText::SplitFields(s);
        if (f.size() < 15 || f[2].empty() || f[4].empty() || f[9].empty() || f[6].empty())
            continue;
        const int quality = std::atoi(f[6].c_str());
        if (quality < 1 || quality > 5)
            continue;
        const double lat = std::atof(f[2].c_str()), lon = std::atof(f[4].c_str());
        first->latitude = NmeaLogText::Degrees(lat) * (f[3] == "S" ? -1 : 1);
        first->longitude = NmeaLogText::Degrees(lon) * (f[5] == "W" ? -1 : 1);
        first->altitude = std::atof(f[9].c_str());
        first->quality = quality;
        return std::fabs(first->latitude) <= 90 && std::fabs(first->longitude) <= 180;
    }
    return false;
}

// Local east/north/up of each point in the plane at the origin, by CartConvert.
bool LocalByCartConvert(const LLAPoint& origin, const std::vector<LLAPoint>& points, std::vector<ENUPoint>* out)
{
    out->clear();
    if (points.empty())
        return true;
    std::ostringstream input;
    input.precision(12);
    for (const LLAPoint& p : points)
        input << p.latitude << ' ' << p.longitude << ' ' << p.altitude << ';';
    std::ostringstream o;
    o.precision(12);
    o << origin.latitude;
    const std::string lat0 = o.str();
    o.str("");
    o << origin.longitude;
    const std::string lon0 = o.str();
    o.str("");
    o << origin.altitude;
    const std::string h0 = o.str();
    std::string text;
    if (!fpltest::RunTool({"CartConvert", "-l", lat0, lon0, h0, "-p", "6", "--input-string", input.str(),
                           "--line-separator", ";"},
                          &text))
        return false;
    std::istringstream values(text);
    ENUPoint p;
    while (values >> p.east >> p.north >> p.up)
        out->push_back(p);
    return out->size() == points.size();
}

class PositionRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_peer.Open());
        std::filesystem::create_symlink(m_peer.SlavePath(), m_root.path("/dev/ttyS1"));
        ReceiverPluginServices::Install();
        CSystem::create();
        g_pPreferences->m_steerline.Set(false);
        // Only Manual Guidance, with an NMEA receiver on port 0.
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            plugins->getItem(plugin->name(0).toStdString(), true)->setBool("active", plugin->type() == 2);
        ConfigItem* gps = plugins->getItem("Manual Guidance", true)->getItem("gps", true);
        gps->setInt("selected_receiver_type", 2);
        gps->setInt("port", 0);

        m_records = std::make_unique<ReceiverTest::RecordingSubscriber>();
        m_records->Subscribe(kGPSDataMessage);
        m_records->Subscribe(kNavDataMessage);
        m_records->Start(QThread::NormalPriority);
        CSystem::start();
    }
    void TearDown() override
    {
        m_records.reset();
        CSystem::stop();
        CSystem::destroy();
        ReceiverPluginServices::Uninstall();
    }

    void Publish(const SThreadedMessagePtr& m) { g_Dispatcher.Publish(m); }

    CGuidanceThread* Guidance() { return CSystem::getGuidanceManager()->GetGuidanceThread(); }

    // Opens a field whose origin file holds the origin, and brings the
    // guidance thread into it.
    void OpenField(const std::string& name, const CPosition& origin)
    {
        const std::string folder = m_root.path("/fields/" + name);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + CField::OriginFileName(origin).toStdString()).close();
        if (Guidance()->IsFieldDefined()) {
            Publish(State(eClosingField));
            Publish(State(eNoField));
            ASSERT_TRUE(WaitFor([&] { return !Guidance()->IsFieldDefined(); }, 5000));
        }
        ASSERT_TRUE(CSystem::getField()->Open(QString::fromStdString(folder)));
        Publish(State(eCreatingField));
        Publish(State(eFieldDefined));
        ASSERT_TRUE(WaitFor([&] { return Guidance()->IsFieldDefined(); }, 5000));
    }

    std::vector<std::shared_ptr<const SNavDataMessage>> Navs()
    {
        std::vector<std::shared_ptr<const SNavDataMessage>> out;
        for (const auto& m : m_records->Messages())
            if (m->m_Type == kNavDataMessage)
                out.push_back(std::static_pointer_cast<const SNavDataMessage>(m));
        return out;
    }

    LoggedTempRoot m_root{8, 4 * 1048576, 8192};
    CStepClock m_clock;
    ReceiverTest::PtyPeer m_peer;
    std::unique_ptr<ReceiverTest::RecordingSubscriber> m_records;
};

TEST_F(PositionRoadTest, EveryLogGivesOneGuidanceRecordPerFixWithTheCrossTrackOfItsPositionAndNoGPSWhenItEnds)
{
    const std::string shared = SharedDataDir();
    const std::filesystem::path folder = std::filesystem::path(shared) / "nmea";
    // The recorded logs when they are there, and the generated drive of a
    // vehicle working a field (moving, with a loss of fix) always.
    std::vector<std::filesystem::path> logs;
    if (!shared.empty() && std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".log")
                logs.push_back(entry.path());
    std::sort(logs.begin(), logs.end());
    ASSERT_TRUE(std::filesystem::exists(PELVAN_DEMO_DRIVE)) << PELVAN_DEMO_DRIVE;
    logs.push_back(PELVAN_DEMO_DRIVE);
    if (!fpltest::ToolAvailable("CartConvert"))
        GTEST_SKIP() << "CartConvert (geographiclib-tools) is not installed";

    // The plugin made its receiver on port 0 and the controller manager has it.
    auto* plugin = static_cast<ManualGuidancePlugin*>(CSystem::getPlugin(2));
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(plugin->receiver(), nullptr);
    EXPECT_NE(dynamic_cast<NMEAController*>(plugin->receiver()), nullptr);
    EXPECT_EQ(CSystem::getControllerManager()->CountGPSReceivers(), 1);
    CPortThread* port = CSystem::getPortManager()->GetPortThread(0, true);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitFor([&] { return port->IsOpen(); }, 3000));

    // The receiver's correction type "Auto": fixes of quality 1 to 5 are good.
    SGPSConfigurationInfo auto_;
    auto_.m_SelectedCorrectionType = 1;
    Publish(std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, auto_));

    int logsReplayed = 0;
    double driveTravelled = 0.0; // metres between the generated drive's guided positions
    size_t fixesChecked = 0;
    size_t dgpsChecked = 0;
    for (const auto& path : logs) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        SGGA first;
        if (!FirstGoodGGA(content.str(), &first))
            continue; // no good fix: nothing to guide
        ++logsReplayed;

        // The field's origin is the first fix, as its origin file holds it.
        CPosition named;
        named.SetLLA(first.latitude, first.longitude, first.altitude, false);
        CPosition origin;
        ASSERT_TRUE(CField::ParseOriginFileName(CField::OriginFileName(named), origin));
        OpenField("log" + std::to_string(logsReplayed), origin);
        const LLAPoint plane = origin.GetLLA();

        // The A-B line through the first fix at 30 degrees.
        std::vector<ENUPoint> a;
        ASSERT_TRUE(LocalByCartConvert(plane, {{first.latitude, first.longitude, first.altitude}}, &a));
        const ENUPoint start = {a[0].east - std::sin(kLineHeading) * kLineHalfLength,
                                a[0].north - std::cos(kLineHeading) * kLineHalfLength, 0.0};
        LayLine(start, kLineHeading, 2 * kLineHalfLength);

        m_records->Clear();
        const std::string log = "\r\n" + content.str() + "\r\n";
        // Paced at 128 kB/s (over ten times a 115200-baud line), so the
        // receiver's buffer holds half a second of a reader held up.
        for (std::size_t at = 0; at < log.size(); at += 256) {
            ASSERT_TRUE(m_peer.WriteAll(log.substr(at, 256), 20000));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The marker (quality 8, 99 satellites: no log has them) ends the log.
        const std::string marker =
            ReceiverTest::WithChecksum("GPGGA,000000.00,0000.000,N,00000.000,E,8,99,1.0,-999.0,M,0.0,M,,") + "\r\n";
        ASSERT_TRUE(m_peer.WriteAll(marker));
        ASSERT_TRUE(WaitFor([&] {
            const auto navs = Navs();
            return !navs.empty() && navs.back()->m_pVehicleGPSData->m_NMEAQuality == 8 &&
                   navs.back()->m_pVehicleGPSData->m_NumSatellites == 99;
        }, 30000));

        const std::vector<SGPSData> fixes = m_records->Fixes();
        const auto navs = Navs();
        // Before the first good fix of the run there is no position to
        // guide from; later every fix gives a record (a fix without a
        // position quality at the last good position).
        auto good = [](const SGPSData& f) { return f.m_NMEAQuality >= 1 && f.m_NMEAQuality <= 5; };
        size_t firstGood = 0;
        while (firstGood < fixes.size() && !good(fixes[firstGood]))
            ++firstGood;
        ASSERT_LT(firstGood, fixes.size());
        const size_t unguidedBefore = logsReplayed == 1 ? firstGood : 0;
        ASSERT_EQ(navs.size(), fixes.size() - unguidedBefore) << "one guidance record per fix";

        // Until this field's first good fix the guidance is all null.
        for (size_t k = unguidedBefore; k < firstGood; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(AllNull(*navs[k - unguidedBefore]->m_pNavParam));
        }

        // Where each later record's fix was guided from: its own position,
        // or the last good one for a fix without a position quality.
        std::vector<LLAPoint> used;
        LLAPoint lastGood = fixes[firstGood].m_Position.GetLLA();
        for (size_t k = firstGood; k < fixes.size(); ++k) {
            if (good(fixes[k]))
                lastGood = fixes[k].m_Position.GetLLA();
            used.push_back(lastGood);
        }
        std::vector<ENUPoint> local;
        ASSERT_TRUE(LocalByCartConvert(plane, used, &local));

        if (path == PELVAN_DEMO_DRIVE)
            for (size_t k = 1; k < local.size(); ++k)
                driveTravelled += std::hypot(local[k].east - local[k - 1].east, local[k].north - local[k - 1].north);
        std::vector<double> history;
        for (size_t k = 0; k < used.size(); ++k) {
            const SNavDataMessage& nav = *navs[firstGood - unguidedBefore + k];
            const SGPSData& fix = fixes[firstGood + k];
            // The library's value is right of the direction of travel.
            const double right = RightOfLine(start, kLineHeading, local[k]);
            history.push_back(nav.m_pNavParam->Direction == 2 ? -right : right);
            if (history.size() > 10)
                history.erase(history.begin());
            double mean = 0.0;
            for (double v : history)
                mean += v;
            mean /= static_cast<double>(history.size());
            ASSERT_NEAR(nav.m_CrossTrackError, -mean, 0.01) << "record " << k;
            ++fixesChecked;
            if (fix.m_NMEAQuality == 2) {
                EXPECT_EQ(nav.m_pVehicleGPSData->m_GPSQuality, eGPSQualityDGPS);
                EXPECT_EQ(nav.m_pVehicleGPSData->m_QualityLevel, 3);
                ++dgpsChecked;
            }
        }
    }
    ASSERT_GT(logsReplayed, 0);
    // The drive's six passes of 250 m and their turns.
    EXPECT_GT(driveTravelled, 1500.0);
    EXPECT_GT(fixesChecked, 100u);
    if (logs.size() > 1) { // a recorded log has DGPS fixes
        EXPECT_GT(dgpsChecked, 0u);
    }

    // The receiver falls silent: 1500 ms later on the guidance clock, and not
    // before, the record shows no GPS.
    const size_t before = Navs().size();
    m_clock.Advance(1500);
    QThread::msleep(50); // several task periods of the guidance thread
    EXPECT_EQ(Navs().size(), before);
    m_clock.Advance(1);
    ASSERT_TRUE(WaitFor([&] { return Navs().size() > before; }, 5000));
    const SGPSData& none = *Navs().back()->m_pVehicleGPSData;
    EXPECT_EQ(none.m_GPSQuality, eGPSQualityNoGPS);
    EXPECT_EQ(none.m_Speed, 0.0);
    EXPECT_EQ(none.m_CorrectionAge, 999.0);
}

// Arrival times of the navigation records by their fix time (hundredths of
// a second), at a thread of the usual 10 ms cycle that asks to be woken.
class RecordArrivals : public CSubscriberThread
{
public:
    RecordArrivals() : CSubscriberThread(10, 10)
    {
        Subscribe(kNavDataMessage, true, true);
        Start(QThread::NormalPriority);
    }
    ~RecordArrivals() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "RecordArrivals"; }
    std::map<long long, std::chrono::steady_clock::time_point> Arrivals()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_arrivals;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            const auto now = std::chrono::steady_clock::now();
            const auto* nav = static_cast<const SNavDataMessage*>(message.get());
            if (message->m_Type != kNavDataMessage || !nav->m_pVehicleGPSData)
                continue;
            std::lock_guard<std::mutex> guard(m_lock);
            m_arrivals.emplace(std::llround(nav->m_pVehicleGPSData->m_Time * 100.0), now);
        }
    }

private:
    std::mutex m_lock;
    std::map<long long, std::chrono::steady_clock::time_point> m_arrivals;
};

TEST_F(PositionRoadTest, AFixReachesGuidanceAndARecordSubscriberWithoutWaitingForTaskPeriods)
{
    CPortThread* port = CSystem::getPortManager()->GetPortThread(0, true);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitFor([&] { return port->IsOpen(); }, 3000));
    CPosition origin;
    origin.SetLLA(48.1173, 11.516667, 545.4, false);
    OpenField("prompt", origin);
    RecordArrivals arrivals;

    // One fix at a time, 40 ms apart: each waits alone on the road. Three
    // task periods of 10 ms (processing, dispatcher, guidance) took about
    // 21 ms; woken threads take well under one.
    std::map<long long, std::chrono::steady_clock::time_point> written;
    for (int i = 0; i < 40; ++i) {
        char body[128];
        std::snprintf(body, sizeof body, "GPGGA,1235%02d.%02d,4807.%03d,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                      i / 10, (i % 10) * 10, 38 + i);
        const std::string sentence = ReceiverTest::WithChecksum(body) + "\r\n";
        ASSERT_TRUE(m_peer.WriteAll(sentence));
        written.emplace(45300 * 100 + i * 10, std::chrono::steady_clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(WaitFor([&] { return arrivals.Arrivals().size() >= written.size(); }, 5000));
    const auto got = arrivals.Arrivals();
    std::vector<double> latencies;
    for (const auto& w : written) {
        const auto it = got.find(w.first);
        ASSERT_NE(it, got.end()) << "no record for the fix at " << w.first;
        latencies.push_back(std::chrono::duration<double, std::milli>(it->second - w.second).count());
    }
    std::sort(latencies.begin(), latencies.end());
    // The median, generous for a loaded machine.
    EXPECT_LT(latencies[latencies.size() / 2], 8.0);
}

} // namespace
