#ifndef PLUGINS_GDDESIGN_BESTFITPLANE_H
#define PLUGINS_GDDESIGN_BESTFITPLANE_H

// The design plane that needs the least cut at a cut:fill ratio: the
// compass search varies the two slopes from the least-squares plane; for
// each pair the offset is solved for the ratio and the cut measured.

#include "core/Operations/SurveyGeometry.h"
#include "plugins/GDDesign/CompassSearch.h"

class CSurveyMesh;

// Who watches a fit: the slopes (gradients) and cut (m^3) after each move,
// and the percentage done.
class IBestFitOwner
{
public:
    virtual void solutionUpdate(double ewSlope, double nsSlope, double cut) = 0;
    virtual void solutionStepUpdate(int percentComplete) = 0;

protected:
    ~IBestFitOwner() = default;
};

class CBestFitPlane : public IObjectiveFunction, public ISearchListener
{
public:
    static constexpr float kRatioTolerance = 0.001f;

    CBestFitPlane(IBestFitOwner* owner, double initialStep, double minimumStep);
    virtual ~CBestFitPlane() = default;

    // mesh: its least-squares plane is cached on the way.
    CPlane Run(CSurveyMesh* mesh, double ratio);

    double Evaluate(double xSlope, double ySlope) override;
    void OnImprovement(const CPoint3D& point, double value) override;
    void OnProgress(int percent) override;

private:
    CCompassSearch m_search;
    CPlane m_trial;
    const CSurveyMesh* m_pMesh = nullptr;
    double m_ratio = 1.0;
    IBestFitOwner* m_pOwner;
};

#endif
