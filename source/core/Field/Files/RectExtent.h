#ifndef CORE_FIELD_FILES_RECTEXTENT_H
#define CORE_FIELD_FILES_RECTEXTENT_H

// An axis-aligned rectangle in the field's local plane (metres): minimum
// east, minimum north, maximum east, maximum north. Null while any bound is
// the null value 1e308 (nothing included yet).

#include "libs/fpl/base/Position.h"

class CRectExtent
{
public:
    // 1: null; any other value: all bounds 0.0.
    explicit CRectExtent(int kind = 1);
    CRectExtent(const CPosition& minCorner, const CPosition& maxCorner);
    CRectExtent(double minEast, double minNorth, double maxEast, double maxNorth);

    void SetMinCorner(const CPosition& p);
    void SetMaxCorner(const CPosition& p);

    bool IsNull() const;
    double GetWidth() const { return m_MaxEast - m_MinEast; }
    double GetHeight() const { return m_MaxNorth - m_MinNorth; }
    double GetMinEast() const { return m_MinEast; }
    double GetMinNorth() const { return m_MinNorth; }
    double GetMaxEast() const { return m_MaxEast; }
    double GetMaxNorth() const { return m_MaxNorth; }

    void Include(const CPosition& p);
    void Union(const CRectExtent& other);
    bool Intersects(const CRectExtent& other) const;
    bool Contains(const CPosition& p) const;
    void Expand(double margin);
    void Scale(double factor);
    // 0: east and north ascending; 1: east descending; 2: both descending;
    // 3: north descending.
    void Orient(int mode);
    CPosition GetCentre() const;

private:
    double m_MinEast;
    double m_MinNorth;
    double m_MaxEast;
    double m_MaxNorth;
};

#endif
