#ifndef CORE_OPERATIONS_COVERAGE_SECTIONSWITCHCONTROLLER_H
#define CORE_OPERATIONS_COVERAGE_SECTIONSWITCHCONTROLLER_H

// Decides once per fix which boom sections of one product are on: a section
// goes off ahead of ground already covered, of non-productive area features
// and of the outside of the field boundary, and on again past them. The
// decision looks ahead of the boom by the distance driven during the longer
// switching lead time; each section's change then waits out the part of
// that time it does not need itself, so it takes effect at the right spot.
// Ground that is non-productive or outside the boundary under the boom
// itself turns a section off at once, unless the section will be over
// ground to be treated by the time a switch-on takes effect (its on lead
// time ahead): entering a field, or leaving a non-productive area, a
// section switches on at its lead, as it does at the far edge of old
// coverage.
//
// Runs on the thread of the product's controller, which configures it from
// its settings, calls Update on every fix with the store of the coverage
// layer recording its section layout, and sends the mask on. It has no lock
// of its own: the store, the area features and the boundary are each read
// under their own lock, one after the other.

#include "core/Operations/ScanLine.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class CCoverageStore;
class IGuidanceClock;
struct SGPSData;

// The lead times of the last Update that moved.
struct SSectionLeadTimes
{
    double onTime = 0.0;         // s
    double offTime = 0.0;        // s
    double lookAheadTime = 0.0;  // s
    double lookAheadDistance = 0.0; // m
    int onIn = 0;                // ms
    int offIn = 0;               // ms
};

class CSectionSwitchController
{
public:
    static const int kMaxSections = 32;

    // The open field's non-productive area features, each as its outline on
    // the local plane, copied out under the feature set's own lock. The field
    // side installs it while a field with features is open.
    typedef std::function<void(std::vector<std::vector<ENUPoint>>& outlines)> AreaFeatureSource;
    static void SetAreaFeatureSource(AreaFeatureSource source);
    // Whether the open field's boundary switches sections (the field's
    // boundaries switch); by default read from the system's field.
    typedef std::function<bool()> BoundarySwitchQuery;
    static void SetBoundarySwitchQuery(BoundarySwitchQuery query);

    CSectionSwitchController();
    virtual ~CSectionSwitchController();

    // Held within 0..32.
    void SetSectionCount(int count);
    int GetSectionCount() const { return m_SectionCount; }
    // Indexes outside 0..31 are ignored; a negative or non-finite width is 0.
    void SetSectionWidth(int index, double width);
    void SetCoverageThreshold(double percent);
    void SetOverlapDistances(double onOverlap, double offOverlap);
    void SetValveLatencies(double onLatency, double offLatency);
    // The clock the milliseconds between updates are measured on (null: the
    // system's monotonic clock). Restarts the measure.
    void SetClock(IGuidanceClock* clock);

    void Update(const SGPSData& fix, CCoverageStore& store);
    quint32 GetSectionOnMask() const { return m_SectionOnMask; }
    double GetTotalWidth() const;
    void GetLineEnds(const ENUPoint& centre, double heading, ENUPoint& left, ENUPoint& right) const;

    // What the last Update saw and left: for the owner's diagnostics.
    const SSectionLeadTimes& GetLeadTimes() const { return m_LeadTimes; }
    int GetOnTimer(int section) const;
    int GetOffTimer(int section) const;
    const CScanLine& GetCoverageLine() const { return m_CoverageLine; }
    const CScanLine& GetFeatureLine() const { return m_FeatureLine; }
    const CScanLine& GetCurrentLine() const { return m_CurrentLine; }

private:
    qint64 NowMs() const;
    // Copies the area features and the boundary ring, each under its lock.
    void CollectFeatures();
    void MarkFeatures(CScanLine& line) const;
    void SectionRange(int section, double total, float& from, float& to) const;

    int m_SectionCount;
    quint32 m_SectionOnMask;
    // The sections' state after their waits, before any is forced off at
    // the boom.
    quint32 m_SwitchedMask;
    IGuidanceClock* m_pClock;
    qint64 m_LastUpdateMs;
    CScanLine m_CoverageLine;
    CScanLine m_FeatureLine;
    CScanLine m_CurrentLine;
    // Where a section switched on now starts to apply (its on lead time
    // ahead), marked like the current line; not rebuilt while the lead is
    // not ahead of the boom.
    CScanLine m_LeadLine;
    double m_CoverageThreshold;
    double m_SectionWidths[kMaxSections];
    double m_OnLatency;
    double m_OffLatency;
    int m_OffTimers[kMaxSections];
    int m_OnTimers[kMaxSections];
    double m_OnOverlap;
    double m_OffOverlap;
    SSectionLeadTimes m_LeadTimes;
    // Copies of the features and the boundary for this fix; their storage is
    // kept from fix to fix.
    std::vector<std::vector<ENUPoint>> m_Areas;
    std::vector<FPL_SwathPoint> m_Boundary;
};

#endif
