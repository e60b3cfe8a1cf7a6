#include "core/GUI/RunScreen.h"

CRunScreen::CRunScreen(QWidget* parent, CGUISubscriber* subscriber)
    : CMainWindow(parent, "CRunScreen"), m_pGUISubscriber(subscriber)
{
}

void CRunScreen::Stop() {}

QWidget* CRunScreen::GetStatusPanel(int index) const
{
    return (index == 0 || index == 1) ? m_statusPanels[index] : nullptr;
}

void CRunScreen::OnGuidanceData(const SNavDataMessage*) {}
