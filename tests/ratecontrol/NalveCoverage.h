#ifndef TESTS_PLUGINS_VRCONTROL_NALVECOVERAGE_H
#define TESTS_PLUGINS_VRCONTROL_NALVECOVERAGE_H

// Stored coverage and a stepped clock for the boom driver's automatic
// section switching (its tests and its benchmark).

#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/CoveragePolygon.h"

namespace NalveCoverage {

class CStepClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return now; }
    qint64 now = 5000;
};

// Ground covered from (e0, n0) to (e1, n1), recorded driving north; the
// store that takes it owns it.
inline CCoveragePolygon* Covered(double e0, double n0, double e1, double n1)
{
    auto* strip = new CCoveragePolygon();
    SCoverageEdgePair a{};
    a.m_CentreEast = (e0 + e1) / 2;
    a.m_CentreNorth = n0;
    a.m_LeftEast = e0;
    a.m_LeftNorth = n0;
    a.m_RightEast = e1;
    a.m_RightNorth = n0;
    SCoverageEdgePair b = a;
    b.m_CentreNorth = b.m_LeftNorth = b.m_RightNorth = n1;
    strip->AddPair(a, false);
    strip->AddPair(b, false);
    return strip;
}

} // namespace NalveCoverage

#endif
