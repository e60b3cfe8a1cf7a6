#ifndef CORE_GUI_RUNSCREEN_H
#define CORE_GUI_RUNSCREEN_H

// The run screen: the map, the guidance and the plugins' panels.

#include <QWidget>

class CRunScreen : public QWidget
{
public:
    explicit CRunScreen(QWidget* parent = nullptr);

    // Stops the panels and clears the item lists.
    void Stop();
    // Status panel 0 or 1, or null.
    QWidget* GetStatusPanel(int index) const;

private:
    QWidget* m_statusPanels[2] = {nullptr, nullptr};
};

#endif
