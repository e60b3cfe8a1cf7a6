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
