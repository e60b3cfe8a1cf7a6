#ifndef CORE_GUI_RUNSCREEN_H
#define CORE_GUI_RUNSCREEN_H

// The run screen: the map, the guidance and the plugins' panels. So far the
// screen itself, registered with the GUI subscriber as a guidance listener by
// the system object, and the area of its main map, which the system object
// fills with the top-down map; the small map, the panels and the notices it
// draws over the map come with the run screen's own work.

#include "core/GUI/GUIListeners.h"
#include "core/GUI/MainWindow.h"

#include <QPointer>

class CGUISubscriber;

// What the run screen asks of its main map. The map library, which sits
// above this one, supplies it and puts its widget on the map area.
class IRunScreenMap
{
public:
    virtual ~IRunScreenMap() = default;
    // Moves the vehicle and the implement to the record's fixes and asks
    // for a new picture.
    virtual void MoveVehicle(const SNavDataMessage& navData) = 0;
};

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

    // The area the main map covers: (0, 32), 392 x 336.
    QWidget* GetMapArea() const { return m_pMapArea; }
    // The main map (not owned), forgotten when the object that lives as
    // long as it (lifetime) goes; null clears it.
    void SetMainMap(IRunScreenMap* map, QObject* lifetime);
    IRunScreenMap* GetMainMap() const { return m_pMainMapLifetime ? m_pMainMap : nullptr; }

private:
    QWidget* m_pMapArea = nullptr;
    IRunScreenMap* m_pMainMap = nullptr;
    QPointer<QObject> m_pMainMapLifetime;
    CGUISubscriber* m_pGUISubscriber;
    QWidget* m_statusPanels[2] = {nullptr, nullptr};
};

#endif
