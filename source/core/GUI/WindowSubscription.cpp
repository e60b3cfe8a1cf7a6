#include "core/GUI/WindowSubscription.h"

#include "utilities/ProgramLog.h"

CWindowSubscription::CWindowSubscription(QObject* window)
{
    m_record.m_pReceiver = window;
}

CWindowSubscription::~CWindowSubscription()
{
    UnsubscribeAll();
}

bool CWindowSubscription::Subscribe(int messageType)
{
    if (messageType >= MAX_THREADED_MESSAGES)
        PelvanAssertFailed("MessageId < 128", __FILE__, __LINE__);
    return g_Dispatcher.Subscribe(messageType, &m_record, true);
}

bool CWindowSubscription::Unsubscribe(int messageType)
{
    return g_Dispatcher.UnSub(messageType, &m_record);
}

void CWindowSubscription::UnsubscribeAll()
{
    g_Dispatcher.UnSubAll(&m_record);
}
