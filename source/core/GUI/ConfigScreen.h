#ifndef CORE_GUI_CONFIGSCREEN_H
#define CORE_GUI_CONFIGSCREEN_H

// The configuration screen: the list of the active plugins with their setup,
// calibration and diagnostics pages. So far only its frame and title; the
// plugin list and its buttons come with the plugins' setup pages.

#include "core/GUI/MainWindow.h"

class CConfigScreen : public CMainWindow
{
    Q_OBJECT

public:
    explicit CConfigScreen(QWidget* parent);
};

#endif
