#ifndef TESTS_CORE_GUIDANCE_PATTERNTESTSUPPORT_H
#define TESTS_CORE_GUIDANCE_PATTERNTESTSUPPORT_H

// Helpers of the pattern generation tests: a generation thread driven step
// by step (not started) behind the system object, with what it publishes
// kept (its own messages and the swath records for the steering side), the
// field's store replaced by the test's own, navigation records built from
// local points, and patterns made in the library the way the definition
// makes them.

#include "GuidanceTestSupport.h"

#include "core/Field/Field.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Guidance/GenerationServices.h"
#include "core/Guidance/GenerationThread.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Guidance/SwathRecords.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PatternTest {

using GuidanceTest::CSink;
using GuidanceTest::CStepClock;

const LLAPoint kOrigin = {51.5, -1.25, 80.0};
const double kWidth = 12.0;

// The swath records the library hands to the steering side.
inline CSink& RecordSink()
{
    static CSink sink;
    return sink;
}
inline void KeepRecord(const SThreadedMessagePtr& m)
{
    RecordSink()(m);
}

// What the test's field holds.
struct CTestField
{
    std::mutex lock;
    std::vector<SSwathLine> stored;
    std::vector<SSwathLine> boundaries;
    std::vector<SStoredLine> lineFeatures;
    bool hasLineFeatures = false;
    std::vector<SStoredLine> freeform;
    bool hasFreeform = true;
    std::vector<int> featureReads; // indexes read, in order

    void Install()
    {
        SGenerationServices s;
        s.storeSwath = [this](const SSwathLine& w) {
            std::lock_guard<std::mutex> g(lock);
            stored.push_back(w);
            return true;
        };
        s.storeBoundary = [this](const SSwathLine& w) {
            std::lock_guard<std::mutex> g(lock);
            boundaries.push_back(w);
            return true;
        };
        s.lineFeatureCount = [this] {
            std::lock_guard<std::mutex> g(lock);
            return hasLineFeatures ? static_cast<int>(lineFeatures.size()) : -1;
        };
        s.lineFeature = [this](int i, SStoredLine& out) {
            std::lock_guard<std::mutex> g(lock);
            featureReads.push_back(i);
            if (i < 0 || i >= static_cast<int>(lineFeatures.size()))
                return false;
            out = lineFeatures[static_cast<size_t>(i)];
            return true;
        };
        s.freeformSwaths = [this](std::vector<SStoredLine>& out) {
            std::lock_guard<std::mutex> g(lock);
            if (!hasFreeform)
                return false;
            out = freeform;
            return true;
        };
        GenerationServices::Install(s);
    }
};

// A navigation record of a vehicle fix at a local point.
inline SThreadedMessagePtr Nav(double east, double north, double heading, int level = eGPSLevelGood,
                               double crossTrack = 0.0, double time = 1.0)
{
    SGPSData fix;
    fix.m_Time = time;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Position.SetLLAHeld(true);
    fix.m_QualityLevel = level;
    fix.m_GPSQuality = level >= eGPSLevelGood ? 3 : 1;
    fix.m_Heading = heading;
    fix.m_Speed = 8.0;
    auto nav = std::make_shared<SNavDataMessage>();
    nav->m_pVehicleGPSData = std::make_shared<const SGPSData>(fix);
    auto info = std::make_shared<FPL_GuidanceInfo>();
    FPL_ClearGuidanceInfo(info.get());
    info->LookAheadXTE = crossTrack;
    nav->m_pNavParam = info;
    return nav;
}

inline CPosition Local(double east, double north)
{
    CPosition p;
    p.SetENU(east, north, 0.0);
    p.SetLLAHeld(true);
    return p;
}

inline SThreadedMessagePtr Command(int id)
{
    return std::make_shared<SThreadedMessage>(kCoreUIMessage, id);
}

inline SThreadedMessagePtr Press(int id, double east, double north)
{
    const CPosition p = Local(east, north);
    return std::make_shared<SIO2PosMessage>(id, p, p);
}

inline SThreadedMessagePtr Event(int id)
{
    return std::make_shared<SThreadedMessage>(kOperationEventMessage, id);
}

inline SThreadedMessagePtr IntEvent(int id, int value)
{
    return std::make_shared<SSingleIntMessage>(kOperationEventMessage, id, value);
}

// A fix record for the library at a local point.
inline FPL_VehicleFix LibraryFix(double east, double north, double heading = 0.0)
{
    const CPosition p = Local(east, north);
    FPL_VehicleFix f;
    f.position = p.GetLLA();
    f.heading = heading;
    f.speed = 8.0;
    f.local = kFPLNullENU;
    f._enu_Nature = eDirectPos;
    return f;
}

// A parallel A-B pattern made from A and B, the swath width kWidth.
inline bool MakeABPattern(ENUPoint a, ENUPoint b)
{
    FPL_SetPattern(0);
    FPL_SetImplementGeometry(kWidth, 0.0, 0.0, 10.0);
    FPL_VehicleFix fa = LibraryFix(a.east, a.north), fb = LibraryFix(b.east, b.north);
    {
        FPL_ScopedLock lock;
        FPL_SetPointA(&fa);
        FPL_SetPointB(&fb);
    }
    return FPL_MakePattern();
}

// Box requests of one id the thread published (shown ones: sub-type 0).
inline std::vector<QString> BoxTexts(CSink& sink, int id)
{
    std::vector<QString> out;
    for (const auto& m : sink.All()) {
        if (m->m_Type != kMessageBoxMessage || m->m_SubType != SMessageBoxDataMessage::eShow)
            continue;
        auto box = std::static_pointer_cast<SMessageBoxDataMessage>(m);
        if (box->m_pRequest && box->m_pRequest->m_nRequestId == id)
            out.push_back(box->m_pRequest->m_Heading);
    }
    return out;
}

inline int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The common fixture: system object, library plane, a test field and a
// generation thread made on demand.
class PatternFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        m_implement.setWidth(kWidth);
        SGuidanceServices services;
        services.gpsReceiverCount = [] { return 1; };
        services.currentImplement = [this] { return m_implement; };
        services.isPluginActive = [](int) { return false; };
        services.field = [this] { return &m_field; };
        GuidanceServices::Install(services);
        m_store.Install();
        RecordSink().Clear();
        SetSwathRecordPublisher(&KeepRecord);
        FPL_SetPattern(0);
        FPL_ltp_clear_origin();
        FPL_ltp_set_origin(kOrigin);
        FPL_SetImplementGeometry(kWidth, 0.0, 0.0, 10.0);
        FPL_ResetGuidanceState();
    }
    void TearDown() override
    {
        m_thread.reset();
        SetSwathRecordPublisher(nullptr);
        GenerationServices::Uninstall();
        GuidanceServices::Uninstall();
        FPL_SetPattern(0);
        CSystem::destroy();
    }

    CGenerationThread& MakeThread()
    {
        m_thread = std::make_unique<CGenerationThread>(&m_manager, 50);
        m_thread->SetPublisher([this](const SThreadedMessagePtr& m) { m_sink(m); });
        return *m_thread;
    }

    // One fix in, one task.
    void Step(double east, double north, double heading, int level = eGPSLevelGood, double crossTrack = 0.0)
    {
        m_thread->Handle(Nav(east, north, heading, level, crossTrack, m_seconds += 1.0));
        m_thread->DoTask();
    }

    LoggedTempRoot m_root{14};
    CStepClock m_clock;
    CSink m_sink;
    CGuidanceManager m_manager;
    CField m_field;
    CImplement m_implement;
    CTestField m_store;
    double m_seconds = 36000.0;
    std::unique_ptr<CGenerationThread> m_thread;
};

} // namespace PatternTest

#endif
