// Bad input on a position's road: fuzzed NMEA text goes through the sentence
// parser, and every fix it makes goes to the guidance thread (handled and
// its task run here, the thread not started) on a guidance clock the input
// moves, with an A-B line laid and a field defined. Nothing may crash, and
// nothing published may hold a NaN, an infinity or a value its field
// cannot hold (a heading outside [0, 2 pi), a latitude past the pole, a
// speed no vehicle drives); the null value stands for none.

#include "FuzzSupport.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Receiver/NMEASentenceParser.h"
#include "libs/fpl/FPL.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class CFuzzClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now; }
    qint64 m_now = 1000;
};

CFuzzClock g_clock;
int g_published = 0;

const double kTwoPi = 6.283185307179586;

bool Null(double v)
{
    return v == kFPLNullDouble;
}

// A number or the null value: no NaN, no infinity.
bool Finite(double v)
{
    return std::isfinite(v);
}

bool Within(double v, double low, double high)
{
    return Null(v) || (std::isfinite(v) && v >= low && v <= high);
}

bool Heading(double v)
{
    return Null(v) || (std::isfinite(v) && v >= 0.0 && v < kTwoPi);
}

void Check(const SThreadedMessagePtr& message)
{
    ++g_published;
    if (!message || message->m_Type != kNavDataMessage)
        return;
    const auto* nav = static_cast<const SNavDataMessage*>(message.get());
    bool ok = Finite(nav->m_CrossTrackError) && Finite(nav->m_ImplementCrossTrackError);
    if (nav->m_pNavParam) {
        const FPL_GuidanceInfo& g = *nav->m_pNavParam;
        for (double v : {g.LookAheadXTE, g.Spare0, g.XTE, g.AntennaLookAheadXTE, g.AntennaXTE, g.PathHeading,
                         g.StartDist, g.EndDist, g.SegmentAlong})
            ok = ok && Finite(v);
    }
    for (const auto& fix : {nav->m_pVehicleGPSData, nav->m_pImplementGPSData}) {
        if (!fix)
            continue;
        const ENUPoint e = fix->m_Position.GetENU();
        const LLAPoint l = fix->m_Position.GetLLA();
        ok = ok && Finite(e.east) && Finite(e.north) && Finite(e.up) && Within(l.latitude, -90.0, 90.0) &&
             Within(l.longitude, -180.0, 180.0) && Finite(l.altitude) && Heading(fix->m_Heading) &&
             Within(fix->m_Speed, -2000.0, 2000.0) && Finite(fix->m_Time) && Finite(fix->m_HDOP) &&
             Finite(fix->m_VDOP) && Finite(fix->m_CorrectionAge) && Finite(fix->m_AltitudeDeviation) &&
             Finite(fix->m_HorizontalError) && Finite(fix->m_GeoidSeparation);
    }
    if (!ok)
        std::abort();
}

class CFeed : public INMEAParserListener
{
public:
    explicit CFeed(CGuidanceThread* thread) : m_thread(thread) {}
    void OnGGAFix(const SGPSData& fix) override
    {
        // The fix's time moves the clock: gaps from none to several seconds.
        g_clock.m_now += static_cast<qint64>(fix.m_FixCounter % 7) * 300;
        m_thread->Handle(std::make_shared<SGPSDataMessage>(fix));
        m_thread->DoTask();
    }
    void OnZDA(int) override {}

private:
    CGuidanceThread* m_thread;
};

struct Setup {
    Setup()
    {
        FuzzSupport::Silence();
        SetGuidanceClock(&g_clock);
        FPL_Init();
        thread = std::make_unique<CGuidanceThread>(nullptr, 10);
        thread->SetPublisher(&Check);
    }
    std::unique_ptr<CGuidanceThread> thread;
};

// A line through the plane's origin, northwards, once the plane exists.
void LayLine()
{
    if (!FPL_ltp_origin_is_set())
        return;
    FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero];
    FPL_Lock();
    FPL_EmptySwath(s);
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(2 * sizeof(FPL_SwathPoint))));
    if (s->pPoint) {
        s->PointCount = 2;
        s->pPoint[0] = {0.0, -5000.0, 0.0, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        s->pPoint[1] = {0.0, 5000.0, 0.0, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        FPL_UpdateSwathGeometry(s);
        _fpl_Field.PatternDefined = true;
    }
    FPL_Unlock();
    FPL_SetCurrentSwath({0, eSwathMain});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    CGuidanceThread* thread = setup.thread.get();
    const int count = static_cast<int>(size > 1 << 15 ? 1 << 15 : size);
    const char* bytes = reinterpret_cast<const char*>(data);

    // A fresh field each input: the plane is founded by its first good fix.
    FPL_ltp_clear_origin();
    thread->Handle(std::make_shared<SThreadedMessage>(kAppStateMessage, eNoField));
    thread->Handle(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
    thread->Handle(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));

    CFeed feed(thread);
    CNMEASentenceParser parser;
    parser.SetListener(&feed);
    parser.SetPurpose(size && (data[0] & 1) ? 4 : 1);
    bool laid = false;
    for (int at = 0; at < count;) {
        const int piece = 1 + (data[at] & 63);
        const int n = piece < count - at ? piece : count - at;
        parser.Feed(bytes + at, n);
        at += n;
        if (!laid && FPL_ltp_origin_is_set()) {
            LayLine();
            laid = true;
        }
    }
    parser.Feed("\r\n", 2);
    // Silence after the input: the no-GPS record.
    g_clock.m_now += 2000;
    thread->DoTask();
    return 0;
}
