#include "core/Operations/LevellingDesign.h"

#include <QMutexLocker>

CGradeonSystem::CGradeonSystem() : m_Low(1e308), m_High(1e308) {}

CGradeonSystem::~CGradeonSystem() = default;

void CGradeonSystem::SetDesign(std::shared_ptr<const CLevellingDesign> design, double low, double high)
{
    QMutexLocker guard(&m_Lock);
    m_pDesign = std::move(design);
    m_Low = m_pDesign ? low : 1e308;
    m_High = m_pDesign ? high : 1e308;
}

std::shared_ptr<const CLevellingDesign> CGradeonSystem::GetDesignImage() const
{
    QMutexLocker guard(&m_Lock);
    return m_pDesign;
}

void CGradeonSystem::GetDesignHeightRange(double& low, double& high) const
{
    QMutexLocker guard(&m_Lock);
    low = m_Low;
    high = m_High;
}

bool CGradeonSystem::HasOrigin() const
{
    QMutexLocker guard(&m_Lock);
    return m_bHasOrigin;
}

CPosition CGradeonSystem::GetOrigin() const
{
    QMutexLocker guard(&m_Lock);
    return m_Origin;
}

void CGradeonSystem::SetOrigin(const CPosition& origin)
{
    QMutexLocker guard(&m_Lock);
    m_Origin = origin;
    m_bHasOrigin = true;
    const ENUPoint enu = origin.GetENU();
    m_Transform = enu.east != 1e308 ? enu : ENUPoint{0.0, 0.0, 0.0};
    m_SurveyPoints.clear();
}

ENUPoint CGradeonSystem::GetTransform() const
{
    QMutexLocker guard(&m_Lock);
    return m_Transform;
}

void CGradeonSystem::SetTransform(const ENUPoint& transform)
{
    QMutexLocker guard(&m_Lock);
    m_Transform = transform;
}

void CGradeonSystem::AddSurveyPoint(const CPosition& position)
{
    if (!HasOrigin()) {
        SetOrigin(position);
        return;
    }
    QMutexLocker guard(&m_Lock);
    m_SurveyPoints.push_back(position);
}

std::vector<CPosition> CGradeonSystem::GetSurveyPoints() const
{
    QMutexLocker guard(&m_Lock);
    return m_SurveyPoints;
}

CGDController::CGDController() = default;

CGDController::~CGDController() = default;

void CGDController::SetAutoMode(bool on, int value)
{
    (void)value;
    if (!on) {
        m_bAutoMode.store(false);
        return;
    }
    m_bAutoMode.store(m_bCalibrated.load() && m_bDesignLoaded.load());
}
