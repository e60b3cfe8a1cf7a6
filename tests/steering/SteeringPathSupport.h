#ifndef TESTS_PLUGINS_STEERLINE_STEERINGPATHSUPPORT_H
#define TESTS_PLUGINS_STEERLINE_STEERINGPATHSUPPORT_H

// A ready steering controller for the path and field-computer tests: the
// setup sequence is off, a field is open, the scripted controller answers
// heartbeats with system state 2 and stamps the path packets it reads with
// the test clock. Records reach the manager as the bus would hand them over.

#include "SteeringTestSupport.h"

#include "core/Guidance/SwathRecords.h"
#include "steering/SteeringPacket.h"

#include <cstring>

namespace SteeringTest {

inline LLAPoint Point(double latitude, double longitude, double altitude = 10.0)
{
    return LLAPoint{latitude, longitude, altitude};
}

inline SSwathBySwathInit Swath(int number, int points = 2, int shape = eTransferShapeLine)
{
    SSwathBySwathInit s{};
    s.swathNumber = number;
    s.pointCount = points;
    s.shape = shape;
    s.firstPoint = Point(52.10, 5.20);
    s.lastPoint = Point(52.11, 5.21);
    return s;
}

// count points from startIndex, spaced along a line that starts at lat0, lon0.
inline SSwathSectionDefinition Section(int swath, int swathPoints, int count, int startIndex, double lat0 = 52.10,
                                       double lon0 = 5.20)
{
    SSwathSectionDefinition s{};
    s.swathNumber = swath;
    s.pointCount = swathPoints;
    s.sectionCount = count;
    s.startIndex = startIndex;
    for (int i = 0; i < count && i < kFPLSectionPoints; ++i)
        s.points[i] = Point(lat0 + 1e-4 * (startIndex + i), lon0 + 1e-4 * (startIndex + i));
    return s;
}

inline SPivotPatternDefinition Pivot()
{
    SPivotPatternDefinition p{};
    p.pointA = Point(52.0, 5.0, 1.0);
    p.directionPoint = Point(52.00001, 5.0, 2.0);
    p.centre = Point(52.001, 5.001, 3.0);
    p.radius = 120.5;
    p.value = 3;
    return p;
}

inline double DoubleAt(const Bytes& b, std::size_t at)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | b[at + static_cast<std::size_t>(i)];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The 16-bit sum of bytes 2 .. n-5 matches bytes n-4, n-3, and the length
// byte says n - 7.
inline bool FramedAndSummed(const std::uint8_t* p, std::size_t n)
{
    if (n < 9 || p[0] != 0x10 || p[n - 2] != 0x10 || p[n - 1] != 0x03 || p[n - 5] != static_cast<std::uint8_t>(n - 7))
        return false;
    unsigned sum = 0;
    for (std::size_t i = 2; i + 4 < n; ++i)
        sum += p[i];
    return p[n - 4] == ((sum >> 8) & 0xff) && p[n - 3] == (sum & 0xff);
}

class SteeringPathFixture : public SteeringManagerFixture
{
protected:
    CWiredManager& Ready(int purpose = eSteeringPurposeVehicle)
    {
        m_manager.reset(); // the old manager lets go of the controller first
        m_controller.systemState = 2;
        m_controller.answerHeartbeats = true;
        m_controller.ackPath = true;
        m_controller.answerEngage = true;
        m_controller.dropEvery = 0;
        m_controller.nackSections = 0;
        m_controller.missyncSections = 0;
        m_controller.clock = [this] { return static_cast<long long>(m_clock.NowMs()); };
        CWiredManager& m = Make(purpose);
        m.SetInitialisationEnabled(false);
        m.SetFieldOpen(true);
        m.SetControllerVersion(2.6f);
        EXPECT_TRUE(TasksUntil([&] { return m.ControlState() == 2; }, 20)) << "the controller reports ready";
        m_controller.ClearSent();
        m_controller.ClearPathSends();
        return m;
    }
    void Give(const SSwathBySwathInit& s)
    {
        m_manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathBySwathInit>(s)));
    }
    void Give(const SSwathSectionDefinition& s)
    {
        m_manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathSectionDefinition>(s)));
    }
    void Give(const SPivotPatternDefinition& s)
    {
        m_manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SPivotPatternDefinition>(s)));
    }
    // A controller packet on page 1, read by the manager in the next task.
    void FromController(std::uint8_t command, const Bytes& data)
    {
        m_controller.SendPacket(CScriptedSteeringController::FieldComputerPacket(command, data));
        Tasks(1);
    }
    std::size_t Engages(std::uint8_t on) const
    {
        std::size_t count = 0;
        for (const Bytes& b : m_controller.FieldComputerSends(0x0B))
            if (b.size() == 11 && b[5] == on)
                ++count;
        return count;
    }
};

} // namespace SteeringTest

#endif
