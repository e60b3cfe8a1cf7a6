#ifndef CORE_GUI_MAP_FIELDFEATURESOURCE_H
#define CORE_GUI_MAP_FIELDFEATURESOURCE_H

// The open field's point, line and area features as both map views draw
// them: each call copies one set under the feature lock, with the colour,
// name and radii of each feature's kind from the feature dictionaries.
// Points without a place in the local plane are left out.

#include "core/GUI/Map/AbstractMap.h"

class CField;

class CFieldFeatureSource : public CMapFeatureSource
{
public:
    explicit CFieldFeatureSource(CField* field) : m_pField(field) {}

    void PointFeatures(std::vector<SMapFeature>& out) const override;
    void LineFeatures(std::vector<SMapFeature>& out) const override;
    void AreaFeatures(std::vector<SMapFeature>& out) const override;

private:
    CField* m_pField;
};

#endif
