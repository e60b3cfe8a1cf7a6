#ifndef PLUGINS_PLUGINMANAGER_CONTROLLERPANEL_H
#define PLUGINS_PLUGINMANAGER_CONTROLLERPANEL_H

// The base of the run-screen panels that show one controller. The panel
// keeps the controller it shows but does not own it; the plugin that owns the
// panel calls UpdatePanel whenever it refreshes its run-screen items.

#include <QString>
#include <QWidget>

class CAbstractController;

class CControllerPanel : public QWidget
{
public:
    CControllerPanel(QWidget* parent, const QString& name, CAbstractController* controller)
        : QWidget(parent), m_pController(controller)
    {
        setObjectName(name);
    }

    // The controller shown from now on, or null for none.
    virtual void SetController(CAbstractController* controller) { m_pController = controller; }
    virtual void UpdatePanel() = 0;

    CAbstractController* Controller() const { return m_pController; }

private:
    CAbstractController* m_pController;
};

#endif
