#include "core/GUI/ConfigScreen.h"

CConfigScreen::CConfigScreen(QWidget* parent) : CMainWindow(parent, "CConfigScreen")
{
    SetTitle(tr("Configuration"));
}
