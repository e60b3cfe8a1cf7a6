#ifndef CORE_OPERATIONS_SECTIONLAYOUT_H
#define CORE_OPERATIONS_SECTIONLAYOUT_H

// The live state of one product's boom as coverage and rate control share
// it: section widths, which sections are on, the variety of every planter
// row, the applied rate since the coverage layer last took it, and from
// these the coverage zones (runs of lit sections, split where the row
// variety changes). Lateral positions are metres from the boom's left end.
//
// Section indexes outside 0..31 and row indexes outside 0..213 are ignored;
// at most 32 zones are kept (a further split is dropped, so the last zone
// then runs to the group's right edge).

#include "core/Operations/SectionGrouping.h"

#include <QMutex>

#include <atomic>
#include <functional>

class CCoveragePolygon;
class CVariety;

class CSectionLayout
{
public:
    static const int kMaxSections = 32;
    static const int kMaxZones = 32;
    static const int kMaxRows = 214;
    static const int kDefaultMaterialType = 6;

    // Registers a row variety with the open event and returns the event's
    // copy; installed by the field side while an event is open. Without one
    // RefreshVarieties only rebuilds the zones.
    typedef std::function<CVariety*(CVariety*)> VarietyRegistrar;
    static void SetVarietyRegistrar(VarietyRegistrar registrar);

    CSectionLayout();
    virtual ~CSectionLayout();
    CSectionLayout(const CSectionLayout&) = delete;
    CSectionLayout& operator=(const CSectionLayout&) = delete;

    virtual double GetTotalWidth();
    virtual int GetZoneCount();
    virtual void GetZoneEdges(int zone, double& left, double& right);
    virtual bool IsAnySectionOn();
    virtual void StampAppliedRate(int zone, CCoveragePolygon& strip);
    virtual bool TestAndClearChanged();
    virtual int GetMaterialType();
    virtual CVariety* GetZoneVariety(int zone);
    virtual void ClearRowVarieties();
    virtual void SetRowVariety(int row, CVariety* variety);
    virtual void RefreshVarieties();

    // Both rebuild the zones: a boom whose widths change keeps true zones.
    void SetSectionCount(int count);
    int GetSectionCount() const { return m_SectionCount; }
    void SetSectionWidth(int index, double metres);
    double GetSectionWidth(int index) const;
    void SetMaterialType(int type);
    void SetTargetRate(double rate) { m_TargetRate = rate; }
    double GetTargetRate() const { return m_TargetRate; }
    // Held within 0..214.
    void SetRowCount(int rows);
    int GetRowCount() const { return m_RowCount; }
    void AddAppliedRateSample(double rate);
    void SetSectionOnMask(int mask);
    int GetSectionOnMask();
    bool HasVariety(const CVariety* variety);
    CVariety* GetRowVariety(int row);
    double GetRowWidth();
    int CountVarietyRuns();
    void GetVarietyRunRows(int run, int& first, int& last);
    CVariety* GetVarietyOfRun(int run);
    void GetVarietyRunExtent(int run, double& start, double& end);
    void GetGroupExtent(int first, int last, double& left, double& right) const;
    CSectionGrouping GetGrouping();

protected:
    // With the lock held.
    void ReplaceVariety(CVariety* oldVariety, CVariety* replacement);
    void RebuildZones();
    void RebuildGrouping();
    void MarkChanged() { m_bChanged = true; }
    bool FindRun(int run, int& first, int& last) const;
    double TotalWidthLocked() const;

    QMutex m_Lock;

private:
    bool m_bChanged;
    std::atomic<int> m_ZoneCount; // written under the lock, read without it
    double m_Zones[kMaxZones][2];
    double m_SectionWidths[kMaxSections];
    int m_SectionCount;
    CSectionGrouping m_Grouping;
    // Set by the boom's owner, read without the lock by the coverage thread.
    std::atomic<int> m_SectionOnMask;
    double m_AppliedRate;
    int m_RateSampleCount;
    double m_RateSampleSum;
    double m_TargetRate;
    int m_RowCount;
    int m_MaterialType;
    CVariety* m_RowVarieties[kMaxRows];
};

#endif
