// The whole road of a position: a pseudo-terminal peer writes NMEA to port
// 0, the NMEA receiver component's threads parse it, and a bus subscriber
// receives the fixes.

#include "core/Receiver/NMEAController.h"

#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/NMEAGPSReceiver.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "ReceiverSystemFixture.h"

#include <cmath>
#include <cstdio>

using ReceiverTest::WaitFor;
using ReceiverTest::WithChecksum;

namespace {

// One GGA sentence paired with the position that must come out of it: signed decimal degrees, west
// negative, and the altitude in metres. The sentence has its checksum but no line end; the tests
// append "\r\n" when they write it.
struct Expected {
    std::string sentence;
    double latitude, longitude, altitude;
};

// A track of GGA sentences with positions that differ from one to the next.
std::vector<Expected> Track(int count)
{
    std::vector<Expected> track;
    for (int i = 0; i < count; ++i) {
        // Whole thousandths of a minute feed both the text and the expected value, so the sentence
        // loses no digits to rounding. For i = 1, 7013 becomes "4807.013" in the sentence and 48 +
        // 7013 / 60000 = 48.116883 degrees in the expectation.
        const int latMinutes = 7000 + i * 13; // thousandths of a minute
        const int lonMinutes = 31000 + i * 7;
        const double altitude = 500.0 + i * 0.5;
        char body[160];
        // The constant fields are checked again on the fixes: quality 4, 12 satellites, correction
        // age 1.0 and station "0042", which must be read as the number 42. Altitudes move in steps
        // of 0.5, so one decimal holds them exactly.
        std::snprintf(body, sizeof body, "GPGGA,1235%02d.00,48%02d.%03d,N,011%02d.%03d,W,4,12,0.8,%.1f,M,46.9,M,1.0,0042",
                      i % 60, latMinutes / 1000, latMinutes % 1000, lonMinutes / 1000, lonMinutes % 1000, altitude);
        // The sentence says W, hence the minus sign: 31000 thousandths give -(11 + 31 / 60) =
        // -11.516667 degrees.
        track.push_back({WithChecksum(body), 48 + latMinutes / 60000.0, -(11 + lonMinutes / 60000.0), altitude});
    }
    return track;
}

// Adds nothing to the fixture; the port, the peer that writes to it and the bus subscriber come
// from the base class.
class NMEAControllerTest : public ReceiverSystemFixture
{
};

TEST_F(NMEAControllerTest, EveryGGAOnTheLineReachesTheSubscriberAsAFix)
{
    auto* controller = new NMEAController(m_port, 1);
    // The NMEA settings of the preferences: 38400 baud, 8 data bits, no parity, 1 stop bit.
    const PortSettings settings = m_port->GetPortSettings();
    // Read before the wait for the open port: the constructor alone must have put the preferences
    // into the port's settings.
    EXPECT_EQ(settings.BaudRate, BAUD38400);
    EXPECT_EQ(settings.DataBits, DATA_8);
    EXPECT_EQ(settings.Parity, PAR_NONE);
    EXPECT_EQ(settings.StopBits, STOP_1);
    // The port opens some time after the constructor returns, so each test waits for it before the
    // peer writes.
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    EXPECT_EQ(m_port->GetDataReceiver(), controller->GetReceiverThread());

    std::vector<Expected> track = Track(26);
    for (const Expected& e : track) {
        // Other sentences in between, as a receiver sends them.
        ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") + "\r\n"));
        ASSERT_TRUE(m_peer.WriteAll(e.sentence + "\r\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the receiver's pace
    }
    // The last fix tells that every one before it has arrived: one each.
    const double lastLatitude = track.back().latitude;
    // Neighbouring latitudes differ by 13 / 60000, about 0.0002 degrees, so a tolerance of 1e-9
    // can match only the last sentence of the track.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<SGPSData> fixes = m_subscriber->Fixes();
        return !fixes.empty() && std::fabs(fixes.back().m_Position.GetLLA().latitude - lastLatitude) < 1e-9;
    }, 5000));
    // The last fix was already matched by the wait. It is dropped from both lists, which leaves 25
    // pairs to compare by index; a lost or doubled fix among them shows up as a size mismatch.
    track.pop_back();
    std::vector<SGPSData> fixes = m_subscriber->Fixes();
    fixes.pop_back();
    ASSERT_EQ(fixes.size(), track.size());
    int lastCounter = 0;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        SCOPED_TRACE(i);
        const LLAPoint lla = fixes[i].m_Position.GetLLA();
        EXPECT_NEAR(lla.latitude, track[i].latitude, 1e-9);
        EXPECT_NEAR(lla.longitude, track[i].longitude, 1e-9);
        EXPECT_NEAR(lla.altitude, track[i].altitude, 1e-9);
        EXPECT_EQ(fixes[i].m_NMEAQuality, 4);
        EXPECT_EQ(fixes[i].m_NumSatellites, 12);
        EXPECT_DOUBLE_EQ(fixes[i].m_CorrectionAge, 1.0);
        EXPECT_EQ(fixes[i].m_StationID, 42);
        EXPECT_EQ(fixes[i].m_DataSource, 1);
        // Starting from 0, this asks for a nonzero first counter and for a change from each fix to
        // the next, not for steps of one.
        EXPECT_NE(fixes[i].m_FixCounter, lastCounter);
        lastCounter = fixes[i].m_FixCounter;
    }

    // One configuration report at construction: correction 1, the purpose.
    ASSERT_EQ(m_subscriber->Count(5, 0), 1u);
    for (const SThreadedMessagePtr& m : m_subscriber->Messages()) {
        if (m->m_Type != 5)
            continue;
        // The cast relies on the type check above: only messages of type 5 are read as
        // configuration reports.
        const auto& info = *static_cast<SGPSConfigurationInfoMessage*>(m.get())->m_pInfo;
        EXPECT_EQ(info.m_SelectedCorrectionType, 1);
        EXPECT_EQ(info.m_Purpose, 1);
        EXPECT_EQ(info.m_RTKNetworkID, -2);
    }
    EXPECT_EQ(controller->GetType(), 5);
    EXPECT_EQ(controller->GetKind(), 1);
    EXPECT_TRUE(controller->IsReady());
    EXPECT_EQ(controller->GetStatusText(), "NMEA GPS Receiver<br>P4 38400 N 8 1 Flow Control: none ");
    delete controller;
}

TEST_F(NMEAControllerTest, AntennaOffsetLowersAltitudesAndReconnectAppliesNewPortPreferences)
{
    NMEAController controller(m_port, 7);
    // Set before the first sentence is written, so that all three fixes are measured with the
    // offset.
    controller.SetAntennaHeightOffset(2.5);
    EXPECT_DOUBLE_EQ(controller.GetAntennaHeightOffset(), 2.5);
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    const std::vector<Expected> track = Track(3);
    for (const Expected& e : track)
        ASSERT_TRUE(m_peer.WriteAll(e.sentence + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= 3; }, 5000));
    const std::vector<SGPSData> fixes = m_subscriber->Fixes();
    for (std::size_t i = 0; i < 3; ++i) {
        // The offset is subtracted from the sentence's altitude: the second fix has 500.5 - 2.5 =
        // 498.0.
        EXPECT_NEAR(fixes[i].m_Position.GetLLA().altitude, track[i].altitude - 2.5, 1e-9);
        EXPECT_EQ(fixes[i].m_DataSource, 7);
    }

    // Pairs the indexes kept in the preferences with the port values they must select. In the
    // first row baud index 0 means 2400, data bits index 2 means 7, parity index 1 means odd and
    // stop bits index 2 means 2.
    struct Case { int baud, dataBits, parity, stopBits; BaudRateType rate; DataBitsType bits; ParityType par; StopBitsType stop; };
    const Case cases[] = {
        {0, 2, 1, 2, BAUD2400, DATA_7, PAR_ODD, STOP_2},
        {5, 3, 2, 0, BAUD57600, DATA_8, PAR_EVEN, STOP_1},
        {2, 0, 0, 1, BAUD9600, DATA_5, PAR_NONE, STOP_1_5},
    };
    for (const Case& c : cases) {
        g_pPreferences->m_nmeaBaudRate.Store(c.baud);
        g_pPreferences->m_nmeaDataBits.Store(c.dataBits);
        g_pPreferences->m_nmeaParity.Store(c.parity);
        g_pPreferences->m_nmeaStopBits.Store(c.stopBits);
        // Storing a preference is followed by this call to bring it to the port; the settings are
        // read straight after it, without a wait.
        controller.ReconnectPort();
        const PortSettings s = m_port->GetPortSettings();
        EXPECT_EQ(s.BaudRate, c.rate) << c.baud;
        EXPECT_EQ(s.DataBits, c.bits);
        EXPECT_EQ(s.Parity, c.par);
        EXPECT_EQ(s.StopBits, c.stop);
        EXPECT_EQ(s.FlowControl, FLOW_OFF);
    }
    // Looks at the serial line itself, not at the port's own settings: the last case, baud index
    // 2, must have arrived there as 9600.
    EXPECT_EQ(Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).settings.baudRate, 9600);
}


TEST_F(NMEAControllerTest, DestroyingTheComponentUnbindsThePortBeforeTheThreadsStop)
{
    // On the heap so that the test chooses the moment of destruction, while the port and the peer
    // live on.
    auto* controller = new NMEAController(m_port, 1);
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    CNMEAGPSReceiver* receiver = controller->GetReceiverThread();
    ASSERT_EQ(m_port->GetDataReceiver(), receiver);
    // Traffic keeps flowing while the component goes.
    std::atomic<bool> writing{true};
    // Counts the writer's passes, whatever WriteAll returns; atomic because the test thread reads
    // it while the writer runs.
    std::atomic<int> lines{0};
    std::thread writer([&] {
        const std::string line = Track(1)[0].sentence + "\r\n";
        while (writing) {
            m_peer.WriteAll(line, 100);
            ++lines;
        }
    });
    // A first fix proves that data is passing through the component's threads at the moment it is
    // deleted.
    ASSERT_TRUE(WaitFor([&] { return !m_subscriber->Fixes().empty(); }, 5000));
    delete controller;
    // Checked directly after the delete: the port must have let go of the receiver by the time the
    // destructor returns.
    EXPECT_EQ(m_port->GetDataReceiver(), nullptr);
    // The line goes on after the component went.
    const int after = lines.load();
    EXPECT_TRUE(WaitFor([&] { return lines.load() > after + 10; }, 5000));
    // Must come before the join, since the writer loops until the flag is cleared.
    writing = false;
    writer.join();
    // The port can be claimed again.
    EXPECT_EQ(CSystem::getPortManager()->GetPortThread(0, false), m_port);
}

TEST_F(NMEAControllerTest, StatusTextsAndAReceiverWithoutProcessor)
{
    CNMEAGPSReceiver lonely(1, nullptr);
    EXPECT_EQ(lonely.GetStatusText(true), "NMEA GPS Receiver");
    EXPECT_EQ(lonely.GetName(), "CNMEAGPSReceiver");
    // With no processor to hand the 7 bytes to, the receiver must log the fact and return.
    lonely.ReceiveData("$GPGGA,", 7);
    EXPECT_NE(Log().find("m_pNMEAProcessor == NULL"), std::string::npos);
}

TEST_F(NMEAControllerTest, ZDASetsTheTimeZoneFromTheLongitudeOnceWhileNoneIsChosen)
{
    // The automatic choice applies only while the preference is 0, so the test depends on starting
    // there.
    ASSERT_EQ(g_pPreferences->m_timeZone.Get(), 0);
    // Gives the environment a known value, so that the check before the GUI events run can tell
    // "not yet changed" from "changed".
    qputenv("TZ", "UTC");
    NMEAController controller(m_port, 1);
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    // 97 degrees west: 6 hours behind (POSIX sign: UTC6).
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGGA,123519.00,4807.038,N,09700.000,W,1,08,0.9,545.4,M,46.9,M,,") + "\r\n"));
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPZDA,123519.00,04,07,2002,00,00") + "\r\n"));
    // Stored at once by the NMEA thread, but set only on the GUI thread (the
    // test's own, whose events have not run yet), and only then announced.
    ASSERT_TRUE(WaitFor([&] { return g_pPreferences->m_timeZone.Get() == 6; }, 3000));
    EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC"));
    EXPECT_EQ(m_subscriber->Count(kCoreUIMessage, eTimeZoneChanged), 0u);
    // Unlike the wait above, this one lets the test thread's events run; without them the zone
    // would never be set or announced.
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Count(kCoreUIMessage, eTimeZoneChanged) == 1; }, 3000, true));
    EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC6"));
    EXPECT_NE(Log().find("Timezone auto adjusted to 6."), std::string::npos);

    // Chosen now: a later longitude changes nothing (the GGA after the ZDA
    // tells that the ZDA has been taken).
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGGA,123520.00,4807.038,N,14000.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n"));
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPZDA,123520.00,04,07,2002,00,00") + "\r\n"));
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGGA,123521.00,4807.038,N,14000.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n"));
    // Three fixes in all: the one at 97 degrees west and the two at 140 degrees east around the
    // second ZDA.
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() == 3; }, 3000, true));
    // Runs whatever is still queued, so that an unwanted second change would show in the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC6"));
    EXPECT_EQ(g_pPreferences->m_timeZone.Get(), 6);
    EXPECT_EQ(m_subscriber->Count(kCoreUIMessage, eTimeZoneChanged), 1u);
}

TEST_F(NMEAControllerTest, ASmallLongitudeLeavesTheTimeZoneAlone)
{
    NMEAController controller(m_port, 1);
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    // 44 degrees west is about 2.9 hours at 15 degrees an hour, yet the zone must stay at 0.
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGGA,123519.00,4807.038,N,04400.000,W,1,08,0.9,545.4,M,46.9,M,,") + "\r\n"));
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPZDA,123519.00,04,07,2002,00,00") + "\r\n"));
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGGA,123520.00,4807.038,N,04400.000,W,1,08,0.9,545.4,M,46.9,M,,") + "\r\n"));
    // The second GGA follows the ZDA on the line, so its fix tells that the ZDA has been taken.
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() == 2; }, 3000, true));
    QCoreApplication::processEvents();
    // Guards against an empty success: the receiver's date must be there even though the time zone
    // did not move.
    EXPECT_TRUE(g_GPSDateTime.IsValid());
    EXPECT_EQ(m_subscriber->Count(kCoreUIMessage, eTimeZoneChanged), 0u);
    EXPECT_EQ(g_pPreferences->m_timeZone.Get(), 0);
}

} // namespace
