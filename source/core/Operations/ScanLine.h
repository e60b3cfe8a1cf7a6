#ifndef CORE_OPERATIONS_SCANLINE_H
#define CORE_OPERATIONS_SCANLINE_H

// A segment across the boom with the parts of it that lie on marked ground
// (coverage, non-productive areas, the outside of the field boundary). The
// parts are parameter intervals 0..1 from the left end to the right end,
// sorted, and merged wherever they overlap or touch, so that a run of
// adjoining strips reads as one covered stretch.
//
// Everything is held in fixed storage (the crossing list grows to the
// largest polygon seen and is then reused): marking a line allocates nothing
// per fix.

#include "libs/fpl/base/FPLTypes.h"
#include "utilities/Geometry.h"

#include <vector>

class CCoveragePolygon;

// The parameter along the line A-B at which the edge P-Q crosses it (both
// ends included), from east and north only; 1e38 when they do not cross.
float SegmentIntersection(const ENUPoint& lineStart, const ENUPoint& lineEnd, const ENUPoint& edgeStart,
                          const ENUPoint& edgeEnd);

class CScanLine
{
public:
    // Far more than a boom's width can hold apart: a line over a field of
    // thin strips with gaps between them. Should a line ever fill up, a
    // further interval is joined to its nearest neighbour (the gap between
    // them then reads as covered) rather than lost.
    static const int kMaxIntervals = 256;
    static const float kNoCrossing;

    CScanLine();
    virtual ~CScanLine();

    // No intervals, both ends unset (1e308).
    void Reset();
    // The ends, and bounds that hold them (each coordinate rounded to the
    // nearest metre, grown by 1 on every side).
    void SetSegment(const ENUPoint& left, const ENUPoint& right);

    void AddInterval(float start, float end);
    // The parts inside a stored coverage polygon (skipped at once when its
    // rectangle cannot touch the line).
    void AddCoveragePolygon(const CCoveragePolygon& polygon);
    // The parts inside a closed outline (an area feature's points).
    void AddAreaFeature(const std::vector<ENUPoint>& outline);
    // The parts outside a closed boundary ring (first point repeated last).
    void AddOutsideBoundary(const FPL_Swath& boundary);

    // Percentage 0..100 of the range from..to that the intervals cover.
    float GetCoveredPercent(float from, float to) const;

    int GetIntervalCount() const { return m_Count; }
    float GetIntervalStart(int i) const { return i >= 0 && i < m_Count ? m_Intervals[i][0] : 0.0f; }
    float GetIntervalEnd(int i) const { return i >= 0 && i < m_Count ? m_Intervals[i][1] : 0.0f; }
    const ENUPoint& GetLeftEnd() const { return m_Left; }
    const ENUPoint& GetRightEnd() const { return m_Right; }
    const CBoundingRect& GetBounds() const { return m_Bounds; }

private:
    // The crossings gathered (with the opening 0 when the left end starts
    // inside) are sorted, closed with 1 when odd, and added in pairs.
    void AddCrossingPairs();
    void Merge();

    int m_Count;
    float m_Intervals[kMaxIntervals][2];
    ENUPoint m_Left;
    ENUPoint m_Right;
    CBoundingRect m_Bounds;
    std::vector<float> m_Crossings;
};

#endif
