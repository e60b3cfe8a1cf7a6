#ifndef PLUGINS_GDCONTROL_DESIGNSURFACE_H
#define PLUGINS_GDCONTROL_DESIGNSURFACE_H

// The design surfaces the levelling blade follows: at a point of the local
// plane (east, north, up metres), the ellipsoidal altitude the blade should
// cut at, or kNoHeight. One kind per levelling model: point and slope, flat
// plane (laser or GPS), contour and multiplane design.
//
// GetDesignHeight is a query: the cut/fill theme asks it at every coverage
// point on the map drawing, the benchmark notice at the benchmark. It never
// changes the surface. UpdateDesignHeight is the blade's own fix: the one
// call that moves a surface which follows the driven path (point and slope)
// or holds its last height off the design (multiplane).
//
// Sharing: the active surface is held by shared pointer (g_pDesignSurface,
// the controller, the cut/fill theme), so the field close that drops it
// cannot delete it under the controller's cycle or the map drawing. Every
// surface guards its own state with a lock: the GUI thread changes the slope,
// the plane or the contour height while the controller and the drawing ask.

#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLTypes.h"

#include <QMutex>

#include <atomic>
#include <memory>

class CDesignGrid;

class CDesignSurface : public CLevellingDesign
{
public:
    // The levelling model (preference "Model" of the group Gradeon).
    enum EKind {
        ePointSlopeLeveling = 0,
        ePlaneLeveling = 1,
        eContourLeveling = 2,
        eMultiplaneLeveling = 3,
    };
    static constexpr double kNoHeight = 1e308;

    ~CDesignSurface() override = default;
    // The design altitude at a local point; kNoHeight for none. No state changes.
    double GetDesignHeight(double east, double north, double up) const override = 0;
    virtual int GetType() const = 0;
    // The surface can give heights.
    virtual bool IsAvailable() const = 0;
    // Forgets what the surface gathered along the path.
    virtual void Reset() {}
    // The blade's fix: may move the surface; returns the design altitude there.
    virtual double UpdateDesignHeight(double east, double north, double up)
    {
        return GetDesignHeight(east, north, up);
    }

    // The ellipsoidal altitude of a local point (kNoHeight without a local
    // plane or with an unset coordinate).
    static double AltitudeOf(double east, double north, double up);
};

// A slope along the driven path from a start point taken at a measured
// height: the design rises by the slope tangent per metre travelled.
class CPointSlopeSurface : public CDesignSurface
{
public:
    // Moves of this much or less change nothing; a jump of kJumpDistance
    // or more starts the surface again.
    static constexpr double kMinStep = 0.1;
    static constexpr double kJumpDistance = 10.0;

    explicit CPointSlopeSurface(double degrees);

    double GetDesignHeight(double east, double north, double up) const override;
    int GetType() const override { return ePointSlopeLeveling; }
    bool IsAvailable() const override { return true; }
    void Reset() override;
    double UpdateDesignHeight(double east, double north, double up) override;

    virtual double GetDistanceTravelled() const;
    // The next fix starts again from a new start point.
    virtual void StartSegment();
    // The slope as a tangent.
    virtual double GetSlope() const;
    virtual void SetSlope(double degrees);

    // The run-screen panel's slope in percent as an angle, and back.
    static double PercentToDegrees(double percent);
    static double DegreesToPercent(double degrees);

private:
    struct SPath {
        ENUPoint current;
        ENUPoint start;
        double travelled;
        double segment;
    };
    // One step of the path to point p; the design altitude after it.
    static double Step(SPath& path, ENUPoint p, double tangent);
    static void StartSegment(SPath& path);
    static void Reset(SPath& path);

    mutable QMutex m_Lock;
    SPath m_Path;
    double m_Tangent;
};

// One reference altitude everywhere, set when automatic control starts.
class CContourSurface : public CPointSlopeSurface
{
public:
    CContourSurface();

    double GetDesignHeight(double east, double north, double up) const override;
    int GetType() const override { return eContourLeveling; }
    void Reset() override {}
    double UpdateDesignHeight(double east, double north, double up) override
    {
        return GetDesignHeight(east, north, up);
    }
    double GetSlope() const override { return 0.0; }
    void SetSlope(double) override {}

    void SetHeight(double altitude) { m_Reference.store(altitude); }

private:
    std::atomic<double> m_Reference;
};

// z = x slope * east + y slope * north + offset on the local plane. Laser: a
// true plane of the tangent frame. GPS: z above the origin's altitude, so the
// plane follows the ellipsoid.
class CPlaneSurface : public CDesignSurface
{
public:
    explicit CPlaneSurface(bool laser);

    double GetDesignHeight(double east, double north, double up) const override;
    int GetType() const override { return ePlaneLeveling; }
    bool IsAvailable() const override;

    void SetPlane(double xSlope, double ySlope, double offset);
    bool IsLaser() const { return m_Laser != 0; }

private:
    const int m_Laser;
    mutable QMutex m_Lock;
    double m_XSlope = 0.0;
    double m_YSlope = 0.0;
    double m_Offset = 0.0;
    bool m_bPlaneSet = false;
};

// Heights of the imported design grid of the open field.
class CMultiplaneSurface : public CDesignSurface
{
public:
    explicit CMultiplaneSurface(const CDesignGrid* grid);

    // The grid height (no hold): kNoHeight off the grid.
    double GetDesignHeight(double east, double north, double up) const override;
    int GetType() const override { return eMultiplaneLeveling; }
    bool IsAvailable() const override;
    void Reset() override;
    // Off the grid the blade holds the last height it had on it.
    double UpdateDesignHeight(double east, double north, double up) override;
    virtual double GetRawDesignHeight(double east, double north, double up) const;

    // The grid is about to be cleared: no more heights from it.
    void DetachGrid();

private:
    mutable QMutex m_Lock;
    const CDesignGrid* m_pGrid;
    double m_LastHeight = kNoHeight;
    double m_LastValidHeight = kNoHeight;
};

// The one active surface. Setting a new one lets go of the previous; holders
// of a shared pointer (the controller's cycle, the map drawing) keep theirs
// alive until they let go.
class CDesignSurfaceSlot
{
public:
    std::shared_ptr<CDesignSurface> Get() const;
    void Set(std::shared_ptr<CDesignSurface> surface);
    void Reset() { Set(nullptr); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    mutable QMutex m_Lock;
    std::shared_ptr<CDesignSurface> m_pSurface;
};

extern CDesignSurfaceSlot g_pDesignSurface;

#endif
