#ifndef CORE_GUI_RUNSCREEN_H
#define CORE_GUI_RUNSCREEN_H

// The run screen: the map, the guidance and the plugins' panels. So far the
// screen itself, registered with the GUI subscriber as a guidance listener by
// the system object; the maps, panels and the notices it draws over the map
// come with the run screen's own work.

#include "core/GUI/GUIListeners.h"
#include "core/GUI/MainWindow.h"

class CGUISubscriber;

class CRunScreen : public CMainWindow, public IGuidanceListener
{
    Q_OBJECT

public:
    CRunScreen(QWidget* parent, CGUISubscriber* subscriber);

    // Stops the panels and clears the item lists.
    void Stop();
    // Status panel 0 or 1, or null.
    QWidget* GetStatusPanel(int index) const;

    void OnGuidanceData(const SNavDataMessage* navData) override;

private:
    CGUISubscriber* m_pGUISubscriber;
    QWidget* m_statusPanels[2] = {nullptr, nullptr};
};

#endif
