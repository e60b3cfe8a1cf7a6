#ifndef UTILITIES_POSITIONBUFFER_H
#define UTILITIES_POSITIONBUFFER_H

// The last 100 positions, for averaging (levelling and survey). Not locked:
// one thread at a time.

#include "utilities/Geometry.h"

class CPositionBuffer
{
public:
    static constexpr int kSize = 100;

    CPositionBuffer();
    virtual ~CPositionBuffer() = default;

    void Clear();
    void Add(const CPoint3D& point);
    int GetCount() const { return m_count; }
    // The mean of the stored points; (0, 0, 0) when none is stored.
    CPoint3D GetAverage() const;
    // The mean 3-D distance of the stored points from their mean; 0 with
    // fewer than two points.
    double GetSpread() const;
    // The larger side of the horizontal box around the stored points. With
    // no point stored it is the width of the empty box (-2e10).
    double GetExtent() const;

private:
    int m_writeIndex = 0;
    int m_count = 0;
    CPoint3D m_points[kSize];
};

#endif
