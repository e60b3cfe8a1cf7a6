#ifndef CORE_BUS_RECEIVERMESSAGES_H
#define CORE_BUS_RECEIVERMESSAGES_H

// Bus messages of the receivers that carry no record of their own.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

// Bus type 18 (kDisplayAlarmMessage): display alarms, with the alarm's
// number (EDisplayAlarm).

struct SSetAlarmOnMessage : public SThreadedMessage
{
    explicit SSetAlarmOnMessage(int alarm) : SThreadedMessage(kDisplayAlarmMessage, eDisplayAlarmOn), m_Alarm(alarm) {}
    int m_Alarm;
};

struct SSetAlarmOffMessage : public SThreadedMessage
{
    explicit SSetAlarmOffMessage(int alarm) : SThreadedMessage(kDisplayAlarmMessage, eDisplayAlarmOff), m_Alarm(alarm) {}
    int m_Alarm;
};

// Bus type 9: a request to the thread serving one port's receiver. It is
// meant for the receiver whose purpose code equals m_Purpose; with sub-type
// eSetMode the value is the receiver mode to go to (1: connect again).

struct SIOPortMessage : public SThreadedMessage
{
    enum { eSetMode = 6 };

    SIOPortMessage(int subType, int purpose, int value)
        : SThreadedMessage(kIOPortMessage, subType), m_Purpose(purpose), m_nValue(value)
    {
    }

    int m_Purpose;
    int m_nValue;
};

#endif
