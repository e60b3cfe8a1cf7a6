#ifndef CORE_BUS_GUIDANCEMESSAGES_H
#define CORE_BUS_GUIDANCEMESSAGES_H

// Bus records the guidance thread takes and sends besides the fixes and the
// navigation record: operation events with one double or the levelling
// side's benchmark offset, and the ids it uses.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

// Operation events (type 11) of guidance.
enum EGuidanceOperationEvent {
    eOpNewGuidanceLine = 9,     // SVoidPtrMessage with a C2DPositionVector: build the pattern from it (an empty one: no line)
    eOpSwathStored = 10,        // SVoidPtrMessage with the SSwathLine just stored
    eOpPivotRadius = 14,        // SSingleDoubleValueMessage
    eOpSelectSwath = 17,        // SSingleIntMessage: the swath to send to the steering controller
    eOpBenchmarkOffset = 41,    // SBenchMarkOffsetMessage
};

// Operator commands (type 0): the vehicle's steering engaged and disengaged.
enum EGuidanceOperatorCommand { eCmdAutoguideOn = 3, eCmdAutoguideOff = 5 };

// Setting changes (type 17): the light bar's look-ahead time changed.
const int eSettingLookAhead = 1;

// Steering commands (type 8): reset the controller's guidance (value 0).
const int eSteeringCommandResetGuidance = 43;

struct SSingleDoubleValueMessage : public SThreadedMessage
{
    SSingleDoubleValueMessage(int type, int subType, double value) : SThreadedMessage(type, subType), m_Value(value)
    {
    }

    double m_Value;
};

// A bus message carrying a shared payload whose type its sub-type fixes;
// the message (and whoever still holds the payload) owns it.
struct SVoidPtrMessage : public SThreadedMessage
{
    SVoidPtrMessage(int type, int subType, std::shared_ptr<const void> data)
        : SThreadedMessage(type, subType), m_pData(std::move(data))
    {
    }

    template <class T>
    const T* Data() const
    {
        return static_cast<const T*>(m_pData.get());
    }

    std::shared_ptr<const void> m_pData;
};

// East, north and up metres added to every fix.
struct SBenchMarkOffsetMessage : public SThreadedMessage
{
    SBenchMarkOffsetMessage(double east, double north, double up)
        : SThreadedMessage(kOperationEventMessage, eOpBenchmarkOffset), m_East(east), m_North(north), m_Up(up)
    {
    }

    double m_East;
    double m_North;
    double m_Up;
};

#endif
