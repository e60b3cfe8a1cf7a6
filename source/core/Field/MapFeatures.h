#ifndef CORE_FIELD_MAPFEATURES_H
#define CORE_FIELD_MAPFEATURES_H

// The objects the driver records in a field: points, lines (the field
// border is one) and areas. A feature holds its dictionary id and its
// positions in recording order; name, colour and behaviour come from the
// feature dictionaries. Lines and areas also serve as plain polyline
// containers (stored guidance lines, design lines).
//
// A feature held by a feature set is shared with the recorder, the map
// views and section switching: whoever reads or changes its points while it
// is in a set holds CFeatureSet::FeatureMutex().

#include "core/Field/Files/RectExtent.h"
#include "libs/fpl/base/Position.h"

#include <vector>

class CFeature
{
public:
    CFeature() = default;
    CFeature(int id, const CPosition& first);
    virtual ~CFeature();

    virtual void SetId(int id) { m_Id = id; }
    // Whether the position lies inside (areas only; false for the others).
    virtual bool Contains(const CPosition& position) const;

    // The id; -1 (with a failed check logged) while it was never set.
    int GetId() const;
    int GetIdOrUnset() const { return m_Id; }

    void AddPoint(const CPosition& position) { m_Points.push_back(position); }
    // Removes the last point (if any) and appends the given one.
    void ReplaceLastPoint(const CPosition& position);
    int GetNumPoints() const { return static_cast<int>(m_Points.size()); }
    // i must lie in 0 .. count - 1.
    CPosition& GetPoint(int i) { return m_Points[static_cast<std::size_t>(i)]; }
    const CPosition& GetPoint(int i) const { return m_Points[static_cast<std::size_t>(i)]; }
    const std::vector<CPosition>& GetPoints() const { return m_Points; }
    // Keeps the first count points (count from 0 up to the number held).
    void TruncatePoints(int count)
    {
        if (count >= 0 && count < GetNumPoints())
            m_Points.resize(static_cast<std::size_t>(count));
    }
    void ReservePoints(int count) { m_Points.reserve(static_cast<std::size_t>(count > 0 ? count : 0)); }

    bool IsSaved() const { return m_bSaved; }
    void SetSaved(bool saved) { m_bSaved = saved; }

protected:
    int m_Id = -1;
    bool m_bSaved = false;
    std::vector<CPosition> m_Points;
};

class CPointFeature : public CFeature
{
public:
    CPointFeature() = default;
    CPointFeature(int id, const CPosition& position) : CFeature(id, position) {}

    void SetHeight(double height) { m_height = height; }
    double GetHeight() const { return m_height; }
    void SetVisible(int visible) { m_visible = visible; }
    int IsVisible() const { return m_visible; }

private:
    double m_height = 0.0;
    int m_visible = 1;
};

class CLineFeature : public CFeature
{
public:
    CLineFeature() = default;
    CLineFeature(int id, const CPosition& first) : CFeature(id, first) {}
};

class CAreaFeature : public CFeature
{
public:
    // Where the vehicle stands against the area, as the area warnings keep
    // it.
    enum EProximity { eOutside = 0, eJustEntered = 1, eJustLeft = 2, eInside = 3, eUnknown = 4 };

    CAreaFeature() = default;
    CAreaFeature(int id, const CPosition& first) : CFeature(id, first) {}

    // Crossing test on the local east/north of the points; the outline must
    // be closed (first point repeated) with at least four points. Nothing is
    // inside before UpdateExtent has run.
    bool Contains(const CPosition& position) const override;
    // The east/north box of the points, the quick pre-test of Contains.
    void UpdateExtent();
    const CRectExtent& GetExtent() const { return m_extent; }
    // True when the area dictionary marks the id as not productive.
    bool IsNonProductiveArea() const;

    int GetProximityState() const { return m_proximityState; }
    void SetProximityState(int state) { m_proximityState = state; }

private:
    int m_proximityState = eUnknown;
    CRectExtent m_extent{0};
    bool m_bExtentSet = false;
};

#endif
