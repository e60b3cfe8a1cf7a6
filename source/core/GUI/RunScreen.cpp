#include "RunScreen.h"

CRunScreen::CRunScreen(QWidget* parent) : QWidget(parent) {}

void CRunScreen::Stop() {}

QWidget* CRunScreen::GetStatusPanel(int index) const
{
    return (index == 0 || index == 1) ? m_statusPanels[index] : nullptr;
}
