/*
 * Passes the name to Qt and keeps the controller pointer.
 */
#include "core/ControllerPanel.h"

CControllerPanel::CControllerPanel(QWidget* parent, const QString& name, CAbstractController* controller)
    : QWidget(parent), m_pController(controller)
{
    setObjectName(name);
}
