// The steering manager's command handler: the commands of the steering
// forms, the calibration wizards, the root window and the guidance threads
// (bus type 8). A command meant for the other controller is dropped; the
// rest republish an information record, read or write parameters, or send
// calibration and debug packets.

#include "steering/SteerlineManager.h"

#include "core/Guidance/SwathRecords.h"
#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

namespace {

// The cast is unchecked: the message id alone decides which Payload is right, so each case must
// name the type its sender used. The pointer is borrowed from the message and is not for keeping
// after the command is handled.
template <class Payload>
const Payload* PayloadOf(const SThreadedMessagePtr& message)
{
    return static_cast<const SSX_CommandMessage<Payload>*>(message.get())->m_pData.get();
}

// Page bytes that follow the sub-id in a packet. The first three go out under the calibration
// sub-id, the vehicle database page under the debug one.
const std::uint8_t kPageELCSteering = 0x06;
const std::uint8_t kPageELCManualOverride = 0x0A;
const std::uint8_t kPageSteeringAngle = 0x0B;
const std::uint8_t kPageVehicleDatabase = 0x14;
// Passed to ResetController as its delay. A value of 0 or less would make it run the reset step at
// once, inside the command handler.
const int kModelSelectWaitMs = 10;
const int kWarningActionAcknowledge = 7;

} // namespace

// Runs one command to its end and returns from within the switch. Three kinds of work meet here:
// republishing a record the manager already holds, queueing parameter reads and writes by name,
// and sending packets directly. Answers to the last two are not awaited here.
void CSteerlineManager::OnSteeringCommand(SThreadedMessagePtr message)
{
    const int id = message->m_SubType;
    PELVAN_ASSERT(id >= eSX_PerformSXInitialization);
    // The base message's integer holds the addressed controller. 0 means whichever manager
    // receives it; any other number must equal m_purpose or the command is dropped without a log
    // line.
    const int purpose = static_cast<const SSingleIntMessage*>(message.get())->m_nValue;
    if (purpose != 0 && purpose != m_purpose)
        return;
    auto publish = [this](const SThreadedMessagePtr& m) { Post(m); };
    const std::uint8_t cal = Steering::kSubCalibration;
    switch (id) {
    // While the flag is set the request does nothing, so repeated requests do not start the
    // sequence over.
    case eSX_PerformSXInitialization:
        if (!m_bInitialisationEnabled.load())
            RestartInitialisation();
        return;
    case eSX_RequestSoftwareConfigurationInfo:
        // Called before the message is built, so whatever it changes in m_Software is already in
        // the record that goes out.
        OnSoftwareVersion();
        publish(std::make_shared<SSX_SoftwareConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_SoftwareConfigurationInfo, m_purpose, m_Software));
        return;
    case eSX_RequestHardwareConfigurationInfo:
        // Posted as a steering notice, as are the platform record and the fault request; the other
        // records here go out as steering information. A receiver that picks by message type
        // depends on this difference.
        publish(std::make_shared<SSX_HardwareConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_HardwareConfigurationInfo, m_purpose, m_Hardware));
        return;
    case eSX_RequestOpsConfigurationInfo:
        publish(std::make_shared<SSX_OpsConfigurationInfoMessage>(kSteeringInfoMessage, eSX_OpsConfigurationInfo,
                                                                  m_purpose, m_Ops));
        return;
    case eSX_RequestSafetyConfigurationInfo:
        publish(std::make_shared<SSX_SafetyConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_SafetyConfigurationInfo, m_purpose, m_Safety));
        return;
    case eSX_RequestPlatformConfigurationInfo:
        publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, m_purpose, m_Platform));
        return;
    case eSX_RequestInternalNMEAConfigurationInfo:
        publish(std::make_shared<SSX_InternalNMEAConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_InternalNMEAConfigurationInfo, m_purpose, m_InternalNMEA));
        return;
    case eSX_RequestExternalNMEAConfigurationInfo:
        publish(std::make_shared<SSX_ExternalNMEAConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_ExternalNMEAConfigurationInfo, m_purpose, m_ExternalNMEA));
        return;
    // Answers from the record as it stands and asks the controller nothing.
    // eSX_ReadCalibrationConfigurationInfo is the command that requests a fresh read.
    case eSX_RequestCalibrationConfigurationInfo:
        publish(std::make_shared<SSX_CalibrationConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_CalibrationConfigurationInfo, m_purpose, m_Calibration));
        return;
    case eSX_RequestShowFaults:
        // The root window shows the faults the log holds under this serial number.
        publish(std::make_shared<SSteeringInfoMessage<QString>>(kSteeringNoticeMessage, eSX_ShowFaultsRequest,
                                                                m_purpose, m_SerialNumber));
        return;
    case eSX_ReadSensorHydraulicsInfo:
        RequestSensorInfo();
        return;
    case eSX_ReadRawSensorInfo:
        RequestRawSensorInfo();
        return;
    case eSX_ReadIMUDataInfo:
        RequestIMUData();
        return;
    case eSX_ClearAllDiagnostics:
        QueueSet("DiagClearAll", eTAPUInt8, 0, nullptr, true);
        // Reset before the active fault list restarts, so the restart does not begin with the
        // number of a fault just cleared.
        s_nCurrentFaultNumber = 0;
        RestartActiveFaultList();
        return;
    case eSX_AcknowledgeWarning:
        // With no warning number above 0 there is nothing to acknowledge and no packet is sent.
        if (m_ControllerStatus.m_WarningNumber > 0)
            SendKOLPWarningActionPacket(kWarningActionAcknowledge);
        return;
    case eSX_RequestNudgeTotal:
        RequestNudgeTotal();
        return;
    case eSbyS_NewSwath:
    case eSbyS_SwathSection:
    case eSbyS_NewPivot:
    case eSbyS_RepostPivot:
        OnSbySData(message);
        return;
    case eSX_PostWarningRequest:
        PostWarning(PayloadOf<SSX_PostWarningRequest>(message)->m_nWarning);
        return;
    case eSX_PostUIMessageRequest:
        PostUIMessage(PayloadOf<SSX_PostUIMessageRequest>(message)->m_nMessage);
        return;
    case eSX_CalibrationConfigurationWrite:
        WriteCalibrationConfig(*PayloadOf<SSX_CalibrationConfigurationInfo>(message));
        // The read is requested after the writes, so the edited values already stored in
        // m_Calibration can be replaced by what the controller really holds.
        RequestCalibrationConfig();
        return;
    case eSX_PerformExternalNMEAConfig:
        ConfigureExternalNMEA();
        return;
    // Sends only the bytes that differ from the kept record. If lso goes from 1 to 2 while vde and
    // sge stay the same, one set is queued for "lso" and one read of the platform record follows;
    // with no difference nothing is sent.
    case eSX_PlatformConfigurationWrite: {
        const SSX_PlatformConfigurationInfo* edited = PayloadOf<SSX_PlatformConfigurationInfo>(message);
        struct SByte
        {
            const char* label;
            std::uint8_t wanted;
            // A reference into m_Platform, so assigning to kept changes the manager's record and
            // not a copy.
            std::uint8_t& kept;
        };
        SByte bytes[] = {{"lso", edited->m_lso, m_Platform.m_lso},
                         {"vde", edited->m_vde, m_Platform.m_vde},
                         {"sge", edited->m_sge, m_Platform.m_sge}};
        bool written = false;
        for (SByte& b : bytes) {
            if (b.wanted == b.kept)
                continue;
            // The record takes the new value at once, without waiting for the controller. The same
            // edit sent twice is therefore written only the first time.
            b.kept = b.wanted;
            QueueSet(b.label, eTAPUInt8, b.wanted, nullptr, false);
            written = true;
        }
        // Asked once after the loop, however many bytes changed.
        if (written)
            RequestPlatformConfig();
        return;
    }
    case eSX_ReadCalibrationConfigurationInfo:
        RequestCalibrationConfig();
        return;
    case eSX_ReadSafetyConfigurationInfo:
        RequestSafetyConfig();
        return;
    case eSX_ReadCalibrationEngineSpeedInfo:
        RequestEngineSpeed();
        return;
    case eSX_CalibrationManualOverrideCommand:
        // The value goes to the controller only; the orv value in m_Calibration is left alone
        // here. WriteCalibrationConfig writes the same key from that record.
        QueueSet("orv", PayloadOf<SSX_CalibrationManualOverrideCommand>(message)->m_fValue, nullptr, false);
        return;
    case eSX_RequestCalibrationSteeringAngleInfo:
        // Command 0x00 requests the pair of floats that processSteeringAnglePage decodes under the
        // same command number.
        SendCommand(cal, kPageSteeringAngle, 0x00);
        return;
    case eSX_CalibrationSteeringAngleCommand:
        // The cast keeps the low eight bits: 1 is sent as 1, but 256 would be sent as 0. The
        // answer comes back under command 1 as a flag.
        SendCommandByte(cal, kPageSteeringAngle, 0x01,
                        static_cast<std::uint8_t>(PayloadOf<SSX_CalibrationCommand>(message)->m_nCommand));
        return;
    case eSX_ReadCalibrationAutoDeadzoneInfo:
        RequestAutoDeadzone();
        return;
    case eSX_CalibrationAutoDeadzoneCommand:
        QueueSet("DZSwpCmd", eTAPUInt8,
                 static_cast<std::uint32_t>(PayloadOf<SSX_CalibrationCommand>(message)->m_nCommand), nullptr, true);
        return;
    case eSX_RequestCalibrationPGainInfo:
        StartPGainCalibration();
        return;
    case eSX_CalibrationPGainCommand: {
        const SSX_CalibrationValueCommand* c = PayloadOf<SSX_CalibrationValueCommand>(message);
        // Only command 8 carries a value; the others are a bare command. 8 is also the answer on
        // which processPGainPage publishes its record.
        if (c->m_nCommand == 8)
            SendPGainCalibrationValue(c->m_nCommand, c->m_nValue);
        else
            sendCalibrationPGainCommand(c->m_nCommand);
        return;
    }
    case eSX_RequestCalibrationELCManualOverrideInfo:
        StartELCManualOverrideCalibration();
        return;
    case eSX_CalibrationELCManualOverrideCommand:
        SendCommand(cal, kPageELCManualOverride,
                    static_cast<std::uint8_t>(PayloadOf<SSX_CalibrationCommand>(message)->m_nCommand));
        return;
    case eSX_RequestCalibrationELCSteeringInfo:
        StartELCSteeringCalibration();
        return;
    case eSX_CalibrationELCSteeringCommand: {
        const SSX_CalibrationValueCommand* c = PayloadOf<SSX_CalibrationValueCommand>(message);
        // Only command 2 takes a value, sent as a long. The remaining commands are cut to one
        // byte, since that is all the packet has for them.
        if (c->m_nCommand == 2)
            SendCommandLong(cal, kPageELCSteering, 0x02, c->m_nValue);
        else
            SendCommand(cal, kPageELCSteering, static_cast<std::uint8_t>(c->m_nCommand));
        return;
    }
    case eSX_CalibrationMTSteeringChangeDeadbandCommand: {
        const auto* c = PayloadOf<SSX_CalibrationMTSteeringChangeDeadbandCommand>(message);
        // Both keys are queued on every change, even when only one of the two values is new. m_vti
        // is not consulted here, unlike in WriteCalibrationConfig, which uses it to choose the key
        // names.
        QueueSet("dk0", c->m_fFirst, nullptr, true);
        QueueSet("dk1", c->m_fSecond, nullptr, true);
        return;
    }
    case eSX_CalibrationMTSteeringChangeTrackSpacingCommand:
        QueueSet("trw", PayloadOf<SSX_CalibrationMTSteeringChangeTrackSpacingCommand>(message)->m_fValue, nullptr,
                 true);
        return;
    case eSX_RequestCalibrationHydIntGainInfo:
        StartHydIntGainCalibration();
        return;
    case eSX_CalibrationHydIntGainCommand: {
        const SSX_CalibrationPairCommand* c = PayloadOf<SSX_CalibrationPairCommand>(message);
        // Command 2 alone carries the two numbers. For any other command m_nFirst and m_nSecond
        // are ignored.
        if (c->m_nCommand == 2)
            SendHydIntGainCalibrationValues(c->m_nCommand, c->m_nFirst, c->m_nSecond);
        else
            sendCalibrationHydIntGainCommand(c->m_nCommand);
        return;
    }
    case eSX_RequestCalibrationHydPumpKneesInfo:
        StartHydPumpKneesCalibration();
        return;
    case eSX_CalibrationHydPumpKneesCommand: {
        const SSX_CalibrationPairCommand* c = PayloadOf<SSX_CalibrationPairCommand>(message);
        // Here the pair goes with command 12. processPumpKneesPage takes the result from command
        // 13 and lets an answer numbered 12 pass without a log line.
        if (c->m_nCommand == 12)
            SendHydPumpKneesCalibrationValues(c->m_nCommand, c->m_nFirst, c->m_nSecond);
        else
            sendCalibrationHydPumpKneesCommand(c->m_nCommand);
        return;
    }
    case eSX_CalibrationImplSteeringAngleCommand:
        QueueSet("ISSteeringSensorCalCmd", eTAPUInt8,
                 static_cast<std::uint32_t>(PayloadOf<SSX_CalibrationCommand>(message)->m_nCommand), nullptr, true);
        return;
    case eSX_ReadCalibrationImplSteeringAngleInfo:
        // The queue is given addresses of manager fields for the answers to land in, so those
        // fields must stay in place until the reads are done.
        QueueGet("ROCalState", &m_ImplSteeringAngle.m_State, true);
        QueueGet("ISSteeringSensorCalErr", &m_ImplSteeringAngle.m_Error, true);
        // Queued last on purpose: when the queue is worked in order, the publish command finds
        // both fields already filled. Moved ahead of the reads, it would publish old values.
        QueueCommand("PelvanPublishSXCalImplStSensorInfo", true);
        return;
    case eSX_CalibrationManualOverrideVarCommand: {
        // Shares its payload type with the plain manual override, but the value goes to "vad" and
        // "var" instead of "orv". WriteCalibrationConfig keeps the same two keys equal. The
        // steering angle request afterwards brings the form new angles.
        const float value = PayloadOf<SSX_CalibrationManualOverrideCommand>(message)->m_fValue;
        QueueSet("vad", value, nullptr, false);
        QueueSet("var", value, nullptr, false);
        SendCommand(cal, kPageSteeringAngle, 0x00);
        return;
    }
    case eSX_CalibrationJDxx30TInterfaceCommand:
        QueueSet("JD30TCalCmd", eTAPUInt8,
                 static_cast<std::uint32_t>(PayloadOf<SSX_CalibrationCommand>(message)->m_nCommand), nullptr, true);
        return;
    case eSX_ReadCalibrationJDxx30TInterfaceInfo:
        QueueGet("JD30TCalStatus", &m_JDxx30TInterface.m_Status, true);
        QueueGet("JD30TCalStatusStr", &m_JDxx30TInterface.m_StatusText, true);
        // Last for the same reason as in the implement steering angle read: status and text have
        // to be in before they are published.
        QueueCommand("PelvanPublishJDxx30TInfo", true);
        return;
    case eSX_VehicleModelSelectCommand:
        // The purpose must be this controller's exactly: 0 selects nothing.
        if (purpose != m_purpose || m_bInitialisationEnabled.load())
            return;
        // Sent before the reset is scheduled, so the controller has its new model when it
        // restarts. The model number travels as 16 bits, so 65535 is the largest that arrives
        // unchanged.
        SendCommandWord(Steering::kSubDebug, kPageVehicleDatabase, 0x02,
                        static_cast<std::uint16_t>(PayloadOf<SSX_VehicleModelSelectCommand>(message)->m_nModel));
        // Only arms the reset. RunConfigTransferTask sends reset command 2 once at least 10 ms
        // have passed, and command 0 after a further step delay.
        ResetController(kModelSelectWaitMs);
        return;
    case eSX_RequestVehicleModelStringTable:
        RequestVehicleModelStringTable();
        return;
    case eSX_SteeringAngleOverrideEnableCommand:
        EnableSteeringAngleOverride(PayloadOf<SSX_SteeringAngleOverrideCommand>(message)->m_fAngle);
        return;
    case eSX_SteeringAngleOverrideDisableCommand:
        DisableSteeringAngleOverride();
        return;
    case eSX_NudgeIncrementChangedCommand:
        // The double is narrowed so that the call takes the float form of QueueSet, the one
        // without a type argument.
        QueueSet("nds", static_cast<float>(PayloadOf<SSX_NudgeIncrementChangedCommand>(message)->m_dIncrement),
                 nullptr, true);
        return;
    // An id not listed above is dropped without a log line, so a new command does nothing until it
    // has a case here.
    default:
        return;
    }
}

// Stores the edited record and queues every value of it, changed or not: 18 floats and 2 bytes.
// This differs from the platform write, which skips equal values. The caller requests the
// read-back.
void CSteerlineManager::WriteCalibrationConfig(const SSX_CalibrationConfigurationInfo& record)
{
    m_Calibration = record;
    const SSX_CalibrationConfigurationInfo& c = m_Calibration;
    // Picks the names under which the two deadzone values are written. With m_vti at 2 or 7 they
    // go to "dk0" and "dk1"; with 3, for example, to "dzr" and "dzl". m_Platform should therefore
    // be filled before a write.
    const bool keys = m_Platform.m_vti == 2 || m_Platform.m_vti == 7;
    // One row per key, queued in this order. "var" and "vad" both take m_var, so the two keys
    // cannot drift apart through this write.
    const std::pair<const char*, float> floats[] = {
        {"alx", c.m_alx},  {"aly", c.m_aly},  {"alz", c.m_alz},  {"iay", c.m_iay},  {"iap", c.m_iap},
        {"iar", c.m_iar},  {"rod", c.m_rod},  {"trw", c.m_trw},  {"orv", c.m_orv},  {"sfm", c.m_sfm},
        {"pgr", c.m_pgr},  {"pgl", c.m_pgl},  {"var", c.m_var},  {"vad", c.m_var},
        {keys ? "dk0" : "dzr", c.m_Deadzone0}, {keys ? "dk1" : "dzl", c.m_Deadzone1},
        {"igr", c.m_igr},  {"igl", c.m_igl},
    };
    for (const auto& f : floats)
        QueueSet(f.first, f.second, nullptr, false);
    // These two are bytes and need the call that names the type. In the table above they would be
    // sent as floats.
    QueueSet("swl", eTAPUInt8, c.m_swl, nullptr, false);
    QueueSet("gud", eTAPUInt8, c.m_gud, nullptr, false);
}
