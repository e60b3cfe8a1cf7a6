/*
 * Turns the driver's answers to message boxes into acknowledgements of the master's alarms.
 * Construction subscribes to the answer message; each answer then arrives as a posted event in
 * customEvent, which passes the box id to the manager. The manager decides whether that box stands
 * for a pending alarm.
 */
#include "plugins/PDControl/KeltoAlarmAnswers.h"

#include "core/Bus/MessagingProtocol.h"
#include "plugins/PDControl/Kelto.h"
#include "utilities/ProgramLog.h"

CKeltoAlarmAnswers::CKeltoAlarmAnswers(CKelto& manager) : m_manager(manager), m_subscription(this)
{
    if (!m_subscription.Subscribe(SMessageBoxResultMessage::eMessageType))
        CProgramLog::Log(eLogWarning, "Product control: no message-box answers, alarms are not acknowledged");
}

CKeltoAlarmAnswers::~CKeltoAlarmAnswers()
{
    m_subscription.UnsubscribeAll();
}

void CKeltoAlarmAnswers::customEvent(QEvent* event)
{
    // The type test has to come before the cast, since any other custom event need not be a
    // CThreadedMessageEvent.
    if (event->type() != QEvent::Type(QEvent::User + SMessageBoxResultMessage::eMessageType))
        return;
    const auto& message = static_cast<CThreadedMessageEvent*>(event)->Message();
    const auto* answer = static_cast<const SMessageBoxResultMessage*>(message.get());
    if (!answer || !answer->m_pResult)
        return;
    // A box that ended without a button (closed by the manager because the
    // condition is over) is no acknowledgement by the driver.
    if (answer->m_pResult->m_nResult < 0)
        return;
    const int box = answer->m_pResult->m_nRequestId;
    if (m_manager.AcknowledgeAlarmBox(box))
        CProgramLog::Log(eLogDebug, "Product control: alarm %d acknowledged", box - CKelto::kAlarmBoxIdBase);
}
