// Section switching fed arbitrary coverage strips, settings and fixes (all
// numbers taken from the bytes, extreme and unset values included). Checks:
//   - every line's intervals are sorted, apart and within 0..1;
//   - the store's marking of a line equals a pass over every polygon;
//   - covered percentages stay within 0..100;
//   - a fix without speed, heading or position leaves every section off;
//   - bits at and above the section count stay set while moving.

#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/ScanLine.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reading past the end gives zeros instead of failing, so a strip or fix begun on the last bytes
// is still completed. More() alone tells that the input is used up.
class CBytes
{
public:
    CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Mostly plain field-sized values, now and then an extreme one.
    double Number(double scale)
    {
        // The three extreme picks use up one byte; any other pick is followed by two more for the
        // value.
        const uint8_t pick = Byte();
        if (pick == 255)
            return 1e308;
        if (pick == 254)
            return NAN;
        if (pick == 253)
            return -1e300;
        const int16_t raw = static_cast<int16_t>(Byte() | (Byte() << 8));
        // The result runs from -scale to just below +scale: raw 16384 with scale 60 gives 30.
        return raw / 32768.0 * scale;
    }
    // Field-sized values only (coverage strips come from real fixes).
    double Finite(double scale)
    {
        const int16_t raw = static_cast<int16_t>(Byte() | (Byte() << 8));
        return raw / 32768.0 * scale;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Time moves only when the loop adds to m_now, so a given input runs the same way every time,
// whatever the real clock does.
class CStepClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now; }
    qint64 m_now = 0;
};

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

void CheckLine(const CScanLine& line)
{
    // Starting below 0 lets a first interval begin at exactly 0.
    float last = -1.0f;
    for (int i = 0; i < line.GetIntervalCount(); ++i) {
        const float s = line.GetIntervalStart(i);
        const float e = line.GetIntervalEnd(i);
        Check(s >= 0.0f && e <= 1.0f && s <= e, "interval within 0..1");
        // The comparison is strict: 0.2 to 0.5 followed by 0.5 to 0.7 fails, since touching
        // intervals have to be merged into one. A NaN start or end fails the range check above.
        Check(s > last, "intervals sorted and apart");
        last = e;
    }
    const float p = line.GetCoveredPercent(0.0f, 1.0f);
    // The small excess over 100 allows for float rounding.
    Check(p >= 0.0f && p <= 100.001f, "percentage within 0..100");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzSupport::Silence();
        FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
        // The query always answers false, so no boundary has a say in the switching tested here.
        CSectionSwitchController::SetBoundarySwitchQuery([] { return false; });
        return true;
    }();
    (void)ready;
    CBytes in(data, size);
    CCoverageStore store;
    const int strips = in.Byte() % 24;
    for (int s = 0; s < strips; ++s) {
        CCoveragePolygon* strip = new CCoveragePolygon();
        // From 2 to 7 pairs, as a strip needs two edge pairs to enclose any area.
        const int pairs = 2 + in.Byte() % 6;
        for (int p = 0; p < pairs; ++p) {
            SCoverageEdgePair pair;
            pair.m_CentreEast = in.Finite(60);
            pair.m_CentreNorth = in.Finite(60);
            pair.m_CentreUp = 0.0;
            pair.m_LeftEast = in.Finite(60);
            pair.m_LeftNorth = in.Finite(60);
            pair.m_RightEast = in.Finite(60);
            pair.m_RightNorth = in.Finite(60);
            strip->AddPair(pair, false);
        }
        // A strip that the store turns down still belongs to this function and is freed here; one
        // it accepts must not be.
        if (!store.Add(strip))
            delete strip;
    }
    CSectionSwitchController controller;
    CStepClock clock;
    controller.SetClock(&clock);
    // Up to 39 sections are asked for, more than the 32-bit mask has room for.
    const int count = in.Byte() % 40;
    controller.SetSectionCount(count);
    // Indexes run from -1 to 32, so calls below the first section and past the 32nd are tried too.
    for (int i = 0; i < 34; ++i)
        controller.SetSectionWidth(i - 1, in.Number(8));
    controller.SetCoverageThreshold(in.Number(120));
    controller.SetOverlapDistances(in.Number(5), in.Number(5));
    controller.SetValveLatencies(in.Number(3), in.Number(3));
    while (in.More()) {
        SGPSData fix;
        const double east = in.Number(60);
        const double north = in.Number(60);
        fix.m_Position.SetENU(east, north, 0.0);
        fix.m_Heading = in.Number(7);
        fix.m_Speed = in.Number(60);
        // Each fix comes 0 to 2550 ms after the last; a step of 0 repeats the same time.
        clock.m_now += in.Byte() * 10;
        controller.Update(fix, store);
        const quint32 mask = controller.GetSectionOnMask();
        const double v = fix.m_Speed * 0.2777777777777778;
        // The harness decides by itself when a fix is unusable. The factor above is 1 / 3.6, so a
        // speed of 0.03 becomes 0.0083 and counts as standing. Number's -1e300 meets the 1e300
        // limit exactly and counts as unset, and the negated comparisons on the position catch NaN
        // as well.
        const bool still = !std::isfinite(fix.m_Speed) || std::fabs(fix.m_Speed) >= 1e300 || std::fabs(v) < 0.01 ||
                           !std::isfinite(fix.m_Heading) || std::fabs(fix.m_Heading) >= 1e300 ||
                           fix.m_Position.IsNull() || !(std::fabs(fix.m_Position.GetENU().east) < 1e300) ||
                           !(std::fabs(fix.m_Position.GetENU().north) < 1e300);
        if (still) {
            Check(mask == 0, "no section on without speed, heading or position");
            continue;
        }
        // The count is asked back from the controller, since the number requested may exceed what
        // it holds. With 10 sections, mask >> 10 must be 0x3FFFFF. At 32 no bits are left to
        // check, and shifting a 32-bit value by 32 is undefined.
        const int held = controller.GetSectionCount();
        if (held < 32)
            Check((mask >> held) == (0xFFFFFFFFu >> held), "bits above the count stay set");
        CheckLine(controller.GetCoverageLine());
        CheckLine(controller.GetCurrentLine());
        // The store's marking is a full pass's.
        CScanLine byPass;
        // The comparison line takes the same ends as the controller's, then every polygon in the
        // store is added without any preselection.
        byPass.SetSegment(controller.GetCoverageLine().GetLeftEnd(), controller.GetCoverageLine().GetRightEnd());
        store.ForEach([&byPass](CCoveragePolygon* polygon) { byPass.AddCoveragePolygon(*polygon); });
        const CScanLine& byStore = controller.GetCoverageLine();
        // Equal counts are required first, so the loop below stays in range for both lines. The
        // ends are then compared without tolerance: the store may save work but may not change the
        // result.
        Check(byPass.GetIntervalCount() == byStore.GetIntervalCount(), "store marks as a full pass");
        for (int i = 0; i < byPass.GetIntervalCount(); ++i)
            Check(byPass.GetIntervalStart(i) == byStore.GetIntervalStart(i) &&
                      byPass.GetIntervalEnd(i) == byStore.GetIntervalEnd(i),
                  "same intervals as a full pass");
    }
    return 0;
}
