#include "core/GUI/RunScreen.h"

CRunScreen::CRunScreen(QWidget* parent, CGUISubscriber* subscriber)
    : CMainWindow(parent, "CRunScreen"), m_pGUISubscriber(subscriber)
{
    m_pMapArea = new QWidget(this);
    m_pMapArea->setObjectName("mapArea");
    m_pMapArea->setGeometry(0, 32, 392, 336);
}

void CRunScreen::Stop() {}

QWidget* CRunScreen::GetStatusPanel(int index) const
{
    return (index == 0 || index == 1) ? m_statusPanels[index] : nullptr;
}

void CRunScreen::OnGuidanceData(const SNavDataMessage* navData)
{
    if (navData && GetMainMap())
        m_pMainMap->MoveVehicle(*navData);
}

void CRunScreen::SetMainMap(IRunScreenMap* map, QObject* lifetime)
{
    m_pMainMap = map;
    m_pMainMapLifetime = map ? lifetime : nullptr;
}
