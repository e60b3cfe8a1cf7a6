/*
 * Posts a driver's event to its receiver through the dispatcher, or deletes it when no receiver is
 * set.
 */
#include "plugins/PluginManager/AbstractController.h"

#include "core/Bus/MessagingProtocol.h"

#include <QEvent>

CAbstractController::CAbstractController(int kind) : m_kind(kind) {}

CAbstractController::~CAbstractController() = default;

void CAbstractController::PostEvent(QEvent* event)
{
    if (m_pEventReceiver)
        g_Dispatcher.PostEvent(m_pEventReceiver, event);
    else
        delete event;
}
