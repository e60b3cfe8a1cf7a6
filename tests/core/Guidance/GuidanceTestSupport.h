#ifndef TESTS_CORE_GUIDANCE_GUIDANCETESTSUPPORT_H
#define TESTS_CORE_GUIDANCE_GUIDANCETESTSUPPORT_H

// Helpers of the guidance thread tests: a clock the test moves, a guidance
// thread driven step by step (not started) with the messages it publishes
// kept, fixes built on the local plane, and an A-B line laid straight into
// the library.

#include "core/Bus/NavDataMessage.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Guidance/GuidanceThread.h"
#include "libs/fpl/FPL.h"

#include "../../libs/fpl/OwnedSwath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace GuidanceTest {

class CStepClock : public IGuidanceClock
{
public:
    CStepClock() { SetGuidanceClock(this); }
    ~CStepClock() override { SetGuidanceClock(nullptr); }
    qint64 NowMs() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_now;
    }
    void Advance(qint64 ms)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_now += ms;
    }

private:
    std::mutex m_lock;
    qint64 m_now = 100000;
};

// What a guidance thread published, kept in order.
class CSink
{
public:
    void operator()(const SThreadedMessagePtr& m)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back(m);
    }
    std::vector<SThreadedMessagePtr> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }
    std::vector<std::shared_ptr<const SNavDataMessage>> Nav()
    {
        std::vector<std::shared_ptr<const SNavDataMessage>> out;
        for (const auto& m : All())
            if (m->m_Type == kNavDataMessage)
                out.push_back(std::static_pointer_cast<const SNavDataMessage>(m));
        return out;
    }
    std::vector<SThreadedMessagePtr> Of(int type, int subType)
    {
        std::vector<SThreadedMessagePtr> out;
        for (const auto& m : All())
            if (m->m_Type == type && m->m_SubType == subType)
                out.push_back(m);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.clear();
    }

private:
    std::mutex m_lock;
    std::vector<SThreadedMessagePtr> m_messages;
};

// A fix of the given source at a local point (the plane's origin must be
// set), GGA quality raw.
inline SGPSData FixAt(double east, double north, double up, double heading, double kmh, int raw = 2,
                      int source = 1, double time = 0.0)
{
    SGPSData fix;
    fix.m_Time = time;
    fix.m_Position.SetENU(east, north, up);
    fix.m_Position.SetLLAHeld(true);
    fix.m_NMEAQuality = raw;
    fix.m_NumSatellites = 9;
    fix.m_Speed = kmh;
    fix.m_Heading = heading;
    fix.m_CorrectionAge = 2.0;
    fix.m_DataSource = source;
    return fix;
}

inline SThreadedMessagePtr Fix(const SGPSData& fix)
{
    return std::make_shared<SGPSDataMessage>(fix);
}

inline SThreadedMessagePtr State(int state)
{
    return std::make_shared<SThreadedMessage>(kAppStateMessage, state);
}

// Main swath 0 of an A-B pattern: a straight line from a at the heading,
// made current and the pattern marked defined. The guidance thread may be
// running: the line is laid under the library lock, as the pattern
// generation thread lays one.
inline void LayLine(ENUPoint a, double heading, double length)
{
    std::vector<ENUPoint> pts;
    const int n = 2;
    for (int i = 0; i < n; ++i)
        pts.push_back({a.east + std::sin(heading) * length * i, a.north + std::cos(heading) * length * i, a.up});
    FPL_ScopedLock lock;
    const bool filled = fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], pts);
    _fpl_Field.PatternDefined = true;
    ASSERT_TRUE(filled);
    FPL_ResetGuidanceState();
    FPL_SetLookAhead(4, 0.0, 0.0, 1);
    ASSERT_EQ(FPL_SetCurrentSwath({0, eSwathMain}).kind, eSwathMain);
}

inline bool AllNull(const FPL_GuidanceInfo& g)
{
    for (double v : {g.LookAheadXTE, g.Spare0, g.XTE, g.AntennaLookAheadXTE, g.AntennaXTE, g.PathHeading})
        if (v < 1e307)
            return false;
    return true;
}

} // namespace GuidanceTest

#endif
