#ifndef CORE_OPERATIONS_COVERAGEPOLYGON_H
#define CORE_OPERATIONS_COVERAGEPOLYGON_H

// One strip of ground covered by one coverage zone: a chain of edge pairs,
// one per recorded fix, each the left and right edge of the zone there. The
// outline runs up the left edge and back down the right one, clockwise for a
// strip driven forward. Local plane metres throughout.

#include "libs/fpl/base/FPLTypes.h"
#include "utilities/Geometry.h"

#include <vector>

class CVariety;

struct SCoverageEdgePair
{
    double m_CentreEast = 1e308;
    double m_CentreNorth = 1e308;
    double m_CentreUp = 1e308;
    double m_Heading = 1e308; // radians clockwise from north; null for reloaded pairs
    int m_GpsQuality = 0;
    double m_LeftEast = 0.0;
    double m_LeftNorth = 0.0;
    double m_LeftUp = 0.0;
    double m_RightEast = 0.0;
    double m_RightNorth = 0.0;
    double m_RightUp = 0.0;
};

class CCoveragePolygon
{
public:
    CCoveragePolygon();
    virtual ~CCoveragePolygon();

    // With reduce (live recording), the strip's outline never folds back:
    // an end of the new pair that lies behind the last pair's edge (along
    // the direction of travel that edge faces) is held where the last pair
    // left it, and a pair facing the other way (the implement cannot turn
    // round between two fixes) keeps both ends of the last pair (or, as a
    // strip's only pair, replaces it). Every fix still adds its centre.
    // So the outline stays simple and clockwise however the ends swing with
    // the receiver's noise, and the inner end of a tight turn stands still
    // while the outer one sweeps round it.
    // Nearly collinear fixes then replace the last pair instead of adding
    // one: while the deviation accumulated since the last kept pair stays
    // below 1 m², the strip's area between the last two kept pairs stays
    // within 0.1 % of the ground the fixes merged into them swept (on a bend
    // the chords between kept pairs would otherwise lose ground on the
    // outside: up to 1.4 % at a 15 m radius), and the merged pair does not
    // lie behind the pair before it.
    // Without reduce (a ring read back) every pair is kept as it is.
    void AddPair(const SCoverageEdgePair& pair, bool reduce);
    int GetPairCount() const { return static_cast<int>(m_Pairs.size()); }
    // An empty pair for an index outside the pairs.
    SCoverageEdgePair GetPair(int i) const;
    ENUPoint GetLeftPoint(int i) const;
    ENUPoint GetRightPoint(int i) const;
    int GetVertexCount() const { return 2 * GetPairCount(); }
    // 0 .. 2n, vertex 2n repeating vertex 0.
    ENUPoint GetVertex(int i) const;

    // The area of the outline (the ring written to the file, as a GIS
    // measures it): the same rule for a strip recorded and read back.
    double GetArea() const;
    double GetLength() const;
    bool IsInside(double east, double north) const;
    double GetMeanHeight() const;

    const CBoundingRect& GetRect() const { return m_Rect; }
    double GetRate() const { return m_Rate; }
    void SetRate(double rate) { m_Rate = rate; }
    int GetSwathNumber() const { return m_SwathNumber; }
    void SetSwathNumber(int swath) { m_SwathNumber = swath; }
    int GetGpsQuality() const { return m_GpsQuality; }
    void SetGpsQuality(int quality) { m_GpsQuality = quality; }
    CVariety* GetVariety() const { return m_pMaterial; }
    void SetVariety(CVariety* variety) { m_pMaterial = variety; }
    // The material id read back from a coverage file when no variety of the
    // event matches it; -1 otherwise. A variety's own index wins.
    int GetMaterialId() const;
    void SetMaterialId(int id) { m_MaterialId = id; }

    static int GetQualityClass(int gpsQuality);

private:
    CBoundingRect m_Rect;
    double m_Deviation;
    // The area swept fix by fix since the pair before the last one.
    double m_SweptSinceKept;
    double m_Rate;
    int m_SwathNumber;
    std::vector<SCoverageEdgePair> m_Pairs;
    int m_GpsQuality;
    CVariety* m_pMaterial;
    int m_MaterialId;
};

#endif
