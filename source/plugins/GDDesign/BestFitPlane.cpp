/*
 * Run keeps the mesh and the ratio for Evaluate, which the search calls back for each probe, and
 * passes the search's moves and percentages on to the owner, if there is one.
 */
#include "plugins/GDDesign/BestFitPlane.h"

#include "core/Operations/SurveyMesh.h"
#include "utilities/ProgramLog.h"

// The search receives this before construction is complete, which works because its constructor
// merely stores the pointer.
CBestFitPlane::CBestFitPlane(IBestFitOwner* owner, double initialStep, double minimumStep)
    : m_search(initialStep, minimumStep, this), m_trial(0.0f, 0.0f, 0.0f), m_pOwner(owner)
{
}

CPlane CBestFitPlane::Run(CSurveyMesh* mesh, double ratio)
{
    m_pMesh = mesh;
    m_ratio = ratio;
    if (!mesh) {
        CProgramLog::Log(eLogWarning, "BestFit: no survey to fit");
        return CPlane(0.0f, 0.0f, 0.0f);
    }
    const CPlane start = mesh->GetBestFitPlane();
    CPoint3D point(start.GetXSlope(), start.GetYSlope(), 0.0);
    CProgramLog::Log(eLogInfo, "BestFit AutoFit");
    m_search.Run(*this, point);
    CProgramLog::Log(eLogInfo, "BestFit Done");
    CPlane result(static_cast<float>(point.x), static_cast<float>(point.y), 0.0f);
    // The search returns slopes alone, so the offset is solved once more for the chosen pair.
    mesh->FitCutFillRatio(result, static_cast<float>(ratio), kRatioTolerance);
    return result;
}

double CBestFitPlane::Evaluate(double xSlope, double ySlope)
{
    // Starts again from offset zero, so no offset carries over from the previous probe.
    m_trial = CPlane(static_cast<float>(xSlope), static_cast<float>(ySlope), 0.0f);
    if (!m_pMesh)
        return 0.0;
    m_pMesh->FitCutFillRatio(m_trial, static_cast<float>(m_ratio), kRatioTolerance);
    return static_cast<double>(m_pMesh->TotalCut(m_trial));
}

void CBestFitPlane::OnImprovement(const CPoint3D& point, double value)
{
    if (m_pOwner)
        m_pOwner->solutionUpdate(point.x, point.y, value);
}

void CBestFitPlane::OnProgress(int percent)
{
    if (m_pOwner)
        m_pOwner->solutionStepUpdate(percent);
}
