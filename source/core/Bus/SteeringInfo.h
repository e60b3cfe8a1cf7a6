#ifndef CORE_BUS_STEERINGINFO_H
#define CORE_BUS_STEERINGINFO_H

// What a steering controller reports, as the steering controller manager
// publishes it on bus types 6 and 7 (kSteeringInfoMessage,
// kImplementSteeringInfoMessage): an int source (1 the vehicle's
// controller, 4 the implement's, 2 a further implement source) and a shared,
// read-only record. Only the fields the guidance side reads are named here;
// the steering side may add fields after them.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

#include <cstdint>
#include <memory>

// The ids (sub-types) of the steering information messages.
enum ESteeringInfoId {
    eSX_StatusInfo = 0,
    eSX_StatusInfo2 = 1,
    eSX_GPSStatusInfo = 5,
    eSX_HandshakeComplete = 11,
    eSX_GuidanceInfo = 12,
    // Every id of types 6 and 7 is below this one.
    eSX_PerformSXInitialization = 35,
};

// Status word values.
const int kSX_Steering = 3; // word 0: the controller steers; word 1: active
const int kSX_NoState = 0;  // word 0: no controller state

// Ids 0 and 1.
struct SSX_StatusInfo
{
    int m_StatusWord0 = kSX_NoState; // the controller's steering state
    int m_StatusWord1 = 0;           // its system state (2 ready, 3 engaged, 5 implement engage pending)
    // The rest of a heartbeat's status (plugins/Steerline).
    int m_WarningNumber = 0;
    int m_WarningLevel = 0;
    int m_FaultNumber = 0;
    int m_FixQuality = 0;
    int m_NoAutoReason = 0; // 16 bits on the link; 0: engaging allowed
};

// Id 5: the GPS status of the controller's receiver (28 bytes on the link).
struct SSX_GPSStatusInfo
{
    std::uint8_t HPAutoSeedStatus = 0;
    std::uint8_t pfq = 0;             // correction kind: 7, 8 HP; 9, 10 XP
    std::uint8_t ROCmrPercentage = 0; // correction-link percentage
    std::uint8_t ROReserved = 0;
    std::int32_t ROCorrAge = -1;      // -1 when not reported
    std::int32_t ROValues[4] = {0, 0, 0, 0};
    float ROEstHorzPosErr = 0.0f;     // metres (ROHPPositionError for HP/XP)
};
static_assert(sizeof(SSX_GPSStatusInfo) == 28, "the controller's GPS status record");

// Id 12: the controller's own guidance values.
struct SSX_GuidanceInfo
{
    double ROXTE = 0.0;                     // cross-track error, metres
    float ROMeasSteeringAngleScaled = 0.0f; // measured steering angle
    std::int16_t ROCurrentSwath = 0;
    // The steering side's further fields (plugins/Steerline).
    std::uint16_t ROSwathOffset = 0;
    std::int32_t ROVehDirection = 0;
    float ROFiltRoll = 0.0f;
    float ROFiltYawRate = 0.0f;
    float ROHeadingError = 0.0f;
    float ROCmdSteeringAngle = 500.0f; // 500: never read
    float ROCmdYawRate = 0.0f;
    float ROCmdPressureLeft = 0.0f;
    float ROCmdPressureRight = 0.0f;
};

// A steering information message of any id: its source. Every message of
// types 6 and 7 is one of these.
struct SSteeringInfoBase : public SThreadedMessage
{
    SSteeringInfoBase(int type, int id, int source) : SThreadedMessage(type, id), m_Source(source) {}

    int m_Source;
};

// One steering information message: the record shared read-only.
template <class Record>
struct SSteeringInfoMessage : public SSteeringInfoBase
{
    SSteeringInfoMessage(int type, int id, int source, const Record& record)
        : SSteeringInfoBase(type, id, source), m_pRecord(std::make_shared<const Record>(record))
    {
    }

    std::shared_ptr<const Record> m_pRecord;
};

typedef SSteeringInfoMessage<SSX_StatusInfo> SSX_StatusInfoMessage;
typedef SSteeringInfoMessage<SSX_GPSStatusInfo> SSX_GPSStatusInfoMessage;
typedef SSteeringInfoMessage<SSX_GuidanceInfo> SSX_GuidanceInfoMessage;

#endif
