#ifndef CORE_OPERATIONS_COMBINEDSECTIONLAYOUT_H
#define CORE_OPERATIONS_COMBINEDSECTIONLAYOUT_H

// Up to four section layouts presented as one boom: their sections lie side
// by side in the order added and their rows follow one another. Locks are
// taken combined layout first, part second.

#include "core/Operations/SectionLayout.h"

class CCombinedSectionLayout : public CSectionLayout
{
public:
    static const int kMaxLayouts = 4;

    CCombinedSectionLayout();

    // False (nothing added, logged) for null or a fifth part.
    bool AddLayout(CSectionLayout* layout);
    int GetLayoutCount() const { return m_LayoutCount; }

    double GetTotalWidth() override;
    int GetZoneCount() override;
    void GetZoneEdges(int zone, double& left, double& right) override;
    bool IsAnySectionOn() override;
    void StampAppliedRate(int zone, CCoveragePolygon& strip) override;
    bool TestAndClearChanged() override;
    int GetMaterialType() override;
    CVariety* GetZoneVariety(int zone) override;
    void ClearRowVarieties() override;
    void SetRowVariety(int row, CVariety* variety) override;
    void RefreshVarieties() override;

private:
    // The part holding a zone (or row) and its number there; -1 for none.
    int MapZone(int zone, int& local, double& offset);
    int MapRow(int row, int& local);

    int m_LayoutCount;
    CSectionLayout* m_Layouts[kMaxLayouts];
};

#endif
