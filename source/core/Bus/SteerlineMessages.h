#ifndef CORE_BUS_STEERLINEMESSAGES_H
#define CORE_BUS_STEERLINEMESSAGES_H

// The steering controllers' bus records. Every message carries the purpose
// of the controller it comes from or is meant for (1 the vehicle's, 4 the
// implement's, 0 any): types 6 and 7 as SSteeringInfoBase::m_Source (the
// family of core/Bus/SteeringInfo.h, which the guidance side reads),
// the others as SSingleIntMessage::m_nValue. Information messages carry a
// constant copy of the manager's record (m_pRecord), so that later replies
// never reach a message already sent.
//
// Types: 6 information (ids 12 .. 34), 7 notices (ids 0 .. 11), 8 commands
// to the manager (ids 35 .. 90), 9 file requests, 16 parameter requests and
// replies (kSteeringInfoMessage ... in core/Bus/BusMessageTypes.h).

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SteeringInfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

enum ESteeringPurpose {
    eSteeringPurposeAny = 0,
    eSteeringPurposeVehicle = 1,
    eSteeringPurposeImplement = 4,
};

// The identifiers shared by types 6, 7 and 8, beside the ones
// core/Bus/SteeringInfo.h names (eSX_StatusInfo 0, eSX_StatusInfo2 1,
// eSX_GPSStatusInfo 5, eSX_HandshakeComplete 11, eSX_GuidanceInfo 12,
// eSX_PerformSXInitialization 35).
enum ESXMessageId {
    eSX_StatusInfoChanged = eSX_StatusInfo2,
    eSX_EngageAck = 2,
    eSX_HardwareConfigurationInfo = 3,
    eSX_PlatformConfigurationInfo = 4,
    eSX_ShowFaultsRequest = 6,
    eSX_NudgeTotal = 7,
    eSX_LinkUp = 8,
    eSX_LinkLost = 9,
    eSX_InitialisationStarted = 10,
    eSX_InitialisationFinished = eSX_HandshakeComplete,
    eSX_SoftwareConfigurationInfo = 13,
    eSX_OpsConfigurationInfo = 14,
    eSX_ConfigFileTransferResult = 15,
    eSX_SafetyConfigurationInfo = 16,
    eSX_InternalNMEAConfigurationInfo = 17,
    eSX_ExternalNMEAConfigurationInfo = 18,
    eSX_CalibrationConfigurationInfo = 19,
    eSX_SensorHydraulicsInfo = 20,
    eSX_RawSensorInfo = 21,
    eSX_IMUDataInfo = 22,
    eSX_CalibrationEngineSpeedInfo = 23,
    eSX_CalibrationSteeringAngleInfo = 24,
    eSX_CalibrationSteeringAngleResponse = 25,
    eSX_CalibrationAutoDeadzoneInfo = 26,
    eSX_CalibrationPGainInfo = 27,
    eSX_CalibrationELCManualOverrideInfo = 28,
    eSX_CalibrationELCSteeringInfo = 29,
    eSX_CalibrationHydIntGainInfo = 30,
    eSX_CalibrationHydPumpKneesInfo = 31,
    eSX_CalibrationImplSteeringAngleInfo = 32,
    eSX_CalibrationJDxx30TInterfaceInfo = 33,
    eSX_VehicleModelStringTable = 34,
    eSX_LastCommand = 90,
};

// Request codes of the parameter messages (type 16, m_SubType).
enum ETAPRequestCode { eTAPRequestGet = 0, eTAPRequestSet = 1, eTAPRequestReply = 2 };

// ---- payload records -------------------------------------------------------

struct SSX_HardwareConfigurationInfo
{
    std::uint8_t m_Manufacturer = 0;
    std::uint8_t m_Product = 0;
    std::uint8_t m_ProductVariant = 0;
    QString m_SerialNumber;          // "OptionsSerialNum"
    std::uint8_t m_NumOptions = 0;   // "OptionsNumDefinedOptions"
    std::vector<std::uint8_t> m_Options; // "OptionsOption<n>"
};

struct SSX_PlatformConfigurationInfo
{
    QString m_VehicleModel; // "vms"
    std::int32_t m_vti = 0, m_vtt = 0, m_vtc = 0;
    std::int32_t m_ei[14] = {};
    std::int32_t m_NumCalScreens = 0;       // "ROCalMaxScreens"
    std::vector<std::uint32_t> m_CalScreenIds; // "ROCalActiveScreenID" per screen
    std::uint8_t m_gss = 1, m_sge = 0, m_lso = 0, m_vde = 0;
    bool m_bComplete = false;
};

struct SSX_SoftwareConfigurationInfo
{
    QString m_AppVerID;
    std::uint8_t m_AppMajor = 0, m_AppMinor = 0, m_VersionLetter = 0;
    std::uint16_t m_AppYear = 0;
    std::uint8_t m_AppMonth = 0, m_AppDay = 0;
    std::uint16_t m_AppExpireGPSWeek = 0;
    QString m_MonVerID;
    std::uint8_t m_MonMajor = 0, m_MonMinor = 0;
    std::uint16_t m_MonYear = 0;
    std::uint8_t m_MonMonth = 0, m_MonDay = 0;
    std::int32_t m_VehicleDatabaseSize = 0;
    std::int32_t m_MaxDiagItems = 0, m_MaxWarnings = 0, m_MaxUIMessages = 0;
};

struct SSX_OpsConfigurationInfo
{
    float m_ImplementOffset = 0.0f; // "ico"
    float m_LookAheadTime = 0.0f;   // "lat"
    float m_Aggressiveness = 0.0f;  // "sag"
    std::uint8_t m_SwathChangeover = 0; // "scp"
    float m_ImplementWidth = 0.0f;  // "iwd"
    float m_NudgeIncrement = 0.0f;  // "nds"
};

struct SSX_SafetyConfigurationInfo
{
    std::int32_t m_OperatorTimeout = 0; // "oss"
    float m_EndOfRowDistance = 0.0f;    // "wre"
    float m_MaxSpeedEngageFwd = 0.0f, m_MaxSpeedEngageRev = 0.0f;
    float m_MaxSpeedOperateFwd = 0.0f, m_MaxSpeedOperateRev = 0.0f;
    float m_msn = 0.0f;
};

// The NMEA sentence numbers of the output settings.
enum ENMEASentenceIndex { eNMEAGGA = 1, eNMEAVTG = 3, eNMEAGSA = 5, eNMEAZDA = 6, eNMEARMC = 8, eNMEAGST = 11 };
const int kNMEASentenceCount = 19;

struct SSX_NMEAConfigurationInfo
{
    std::uint8_t m_AdjustGGA = 1;
    std::uint8_t m_Enabled = 0;     // "RawNMEAOutputEnable"
    std::int32_t m_BaudRate = 38400; // "RawNMEAOutputBaudRate"
    std::uint16_t m_Interval[kNMEASentenceCount] = {0, 200, 0, 400, 0, 1000};
};

struct SSX_CalibrationConfigurationInfo
{
    float m_alx = 0, m_aly = 0, m_alz = 0, m_iay = 0, m_iap = 0, m_iar = 0, m_rod = 0, m_trw = 0, m_orv = 0,
          m_sfm = 0, m_pgr = 0, m_pgl = 0;
    float m_Deadzone0 = 0; // "dk0" or "dzr"
    float m_Deadzone1 = 0; // "dk1" or "dzl"
    float m_igr = 0, m_igl = 0;
    std::uint8_t m_swl = 1, m_gud = 0;
    std::uint8_t m_bComplete = 0;
    float m_var = 0; // "var" read, written as "vad" too
};

struct SSX_SensorHydraulicsInfo
{
    std::uint8_t m_ManualOverride = 0, m_OpsSwitch = 0, m_RemoteEngageSwitch = 0, m_NeutralSense = 0;
    std::int32_t m_PPSIntCount = 0;
    std::uint8_t m_GearLever = 0;
    float m_PWM1 = 0, m_PWM2 = 0, m_MeasSteeringAngle = 0, m_PumpPressureLeft = 0, m_PumpPressureRight = 0,
          m_EngineRPM = 0, m_WheelSpeed = 0, m_SystemVoltage = 0;
};

struct SSX_RawSensorInfo
{
    float m_OpsSwitch = 0, m_RemoteEngageSwitch = 0, m_GearLever = 0, m_ManualOverride = 0, m_SteeringAngle = 0,
          m_PumpPressureLeft = 0, m_PumpPressureRight = 0, m_EngineRPM = 0, m_WheelSpeed = 0, m_OutputBalance = 0,
          m_SteeringFaultAnalog = 0;
};

struct SSX_CalibrationEngineSpeedInfo
{
    float m_RawRPM = 0, m_ScaledRPM = 0;
};

struct SSX_CalibrationAutoDeadzoneInfo
{
    std::int32_t m_Command = 0; // "DZSwpCmd"
    float m_Left = 0, m_Right = 0, m_PercentComplete = 0;
    QString m_Error; // "DZSwpErr"
    std::uint8_t m_NumFineLeft = 0, m_Side = 0;
};

struct SSX_CalibrationImplSteeringAngleInfo
{
    std::uint32_t m_State = 0; // "ROCalState"
    QString m_Error;           // "ISSteeringSensorCalErr"
};

struct SSX_CalibrationJDxx30TInterfaceInfo
{
    std::uint32_t m_Status = 0; // "JD30TCalStatus"
    QString m_StatusText;       // "JD30TCalStatusStr"
};

// The controller's IMU page: two counters, the raw block (gyro x, y, z and
// accelerometer x, y, z in volts, two further values), two more counters and
// the scaled block (degrees per second and g, two further values).
struct SSX_IMUDataInfo
{
    std::int32_t m_RawWord[2] = {};
    float m_Raw[8] = {};
    std::int32_t m_ScaledWord[2] = {};
    float m_Scaled[8] = {};
};

// The answers of the calibration pages.
struct SSX_CalibrationSteeringAngleInfo
{
    float m_Value[2] = {};
};

struct SSX_CalibrationSteeringAngleResponse
{
    std::uint32_t m_Flag = 0;
};

struct SSX_CalibrationPGainInfo
{
    std::uint8_t m_State = 0;
    float m_Value[7] = {};
};

struct SSX_CalibrationELCManualOverrideInfo
{
    std::int32_t m_State = 0;
    float m_Value[2] = {};
};

struct SSX_CalibrationELCSteeringInfo
{
    std::uint8_t m_State = 0;
    float m_Value[11] = {}; // seven from the first answer, four from the second
};

// Pairs: [0] the first value set of the answer, [1] the second.
struct SSX_CalibrationHydIntGainInfo
{
    std::uint8_t m_State = 0;
    std::int32_t m_Count[2] = {};
    float m_First[2] = {};
    float m_Second[2] = {};
};

struct SSX_CalibrationHydPumpKneesInfo
{
    std::uint8_t m_State = 0;
    float m_Value[3] = {};
};

// ---- messages --------------------------------------------------------------

// Information and notice messages: SSteeringInfoMessage<Record>(type, id,
// purpose, record) of core/Bus/SteeringInfo.h; SSX_GuidanceInfoMessage,
// SSX_GPSStatusInfoMessage and SSX_StatusInfoMessage are named there.
typedef SSteeringInfoMessage<SSX_HardwareConfigurationInfo> SSX_HardwareConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_PlatformConfigurationInfo> SSX_PlatformConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_SoftwareConfigurationInfo> SSX_SoftwareConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_OpsConfigurationInfo> SSX_OpsConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_SafetyConfigurationInfo> SSX_SafetyConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_NMEAConfigurationInfo> SSX_InternalNMEAConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_NMEAConfigurationInfo> SSX_ExternalNMEAConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationConfigurationInfo> SSX_CalibrationConfigurationInfoMessage;
typedef SSteeringInfoMessage<SSX_SensorHydraulicsInfo> SSX_SensorHydraulicsInfoMessage;
typedef SSteeringInfoMessage<SSX_RawSensorInfo> SSX_RawSensorInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationEngineSpeedInfo> SSX_CalibrationEngineSpeedInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationAutoDeadzoneInfo> SSX_CalibrationAutoDeadzoneInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationImplSteeringAngleInfo> SSX_CalibrationImplSteeringAngleInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationJDxx30TInterfaceInfo> SSX_CalibrationJDxx30TInterfaceInfoMessage;
typedef SSteeringInfoMessage<SSX_IMUDataInfo> SSX_IMUDataInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationSteeringAngleInfo> SSX_CalibrationSteeringAngleInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationSteeringAngleResponse> SSX_CalibrationSteeringAngleResponseMessage;
typedef SSteeringInfoMessage<SSX_CalibrationPGainInfo> SSX_CalibrationPGainInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationELCManualOverrideInfo> SSX_CalibrationELCManualOverrideInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationELCSteeringInfo> SSX_CalibrationELCSteeringInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationHydIntGainInfo> SSX_CalibrationHydIntGainInfoMessage;
typedef SSteeringInfoMessage<SSX_CalibrationHydPumpKneesInfo> SSX_CalibrationHydPumpKneesInfoMessage;
// Id 34: the controller's vehicle model names in database order.
typedef SSteeringInfoMessage<QStringList> SSX_VehicleModelStringTableMessage;

// Id 15: how a configuration-file transfer of the manager ended, for the
// form that asked for it (the manager shows its own box as well). An upload
// is done once the controller has acknowledged the final part.
struct SSX_ConfigFileTransferResult
{
    std::int32_t m_nPage = 0; // 5 configuration, 6 advanced configuration, 8 calibration report
    bool m_bDownload = false;
    bool m_bDone = false; // the whole file went across
};
typedef SSteeringInfoMessage<SSX_ConfigFileTransferResult> SSX_ConfigFileTransferResultMessage;

// A notice without a record (link and setup notices 8 .. 11).
inline SThreadedMessagePtr MakeSteeringNotice(int id, int purpose)
{
    return std::make_shared<SSteeringInfoBase>(kSteeringNoticeMessage, id, purpose);
}

// Notice 2: the engaged flag of a control-state report.
struct SSX_EngageAckMessage : public SSteeringInfoBase
{
    SSX_EngageAckMessage(int engaged, int purpose)
        : SSteeringInfoBase(kSteeringNoticeMessage, eSX_EngageAck, purpose), m_nEngaged(engaged)
    {
    }
    std::int32_t m_nEngaged;
};

// Notice 7, the total nudge (a steering information message like the rest
// of type 7).
struct SSingleIntAndDoubleMessage : public SSteeringInfoBase
{
    SSingleIntAndDoubleMessage(int type, int id, int value, double number)
        : SSteeringInfoBase(type, id, value), m_dValue(number)
    {
    }
    double m_dValue;
};

// A request of a form to a manager's configuration-file transfer. It names
// the file by its real path (already resolved, as a file dialog gives it):
// the manager opens it on its own thread. m_nValue is the purpose of the
// controller meant; m_nPurpose is 0.
struct SIOFilePtrMessage : public SSingleIntMessage
{
    SIOFilePtrMessage(int type, int id, int value, int purpose, const QString& path)
        : SSingleIntMessage(type, id, value), m_nPurpose(purpose), m_FilePath(path)
    {
    }
    std::int32_t m_nPurpose;
    QString m_FilePath;
};

// A parameter request of the parameter form, or a manager's reply to one.
struct STAPValueRequest
{
    STAPValueRequest(const QString& label, const QString& value, int code)
        : m_Label(label), m_Value(value), m_nCode(code)
    {
    }
    QString m_Label;
    QString m_Value;
    std::int32_t m_nCode;
};

// Type 16, m_SubType = the request code; m_nValue is the controller's
// purpose, in the replies as well, so that two parameter forms can tell
// their controllers apart.
struct STAPValueRequestMessage : public SSingleIntMessage
{
    STAPValueRequestMessage(const STAPValueRequest& request, int purpose)
        : SSingleIntMessage(kTAPValueMessage, request.m_nCode, purpose),
          m_pData(std::make_shared<const STAPValueRequest>(request))
    {
    }
    std::shared_ptr<const STAPValueRequest> m_pData;
};

// ---- commands to the manager (type 8, ids 35 .. 90) --------------------------

// The command identifiers (type 8); 58 to 61 are the swath records of
// core/Guidance/SwathRecords.h.
enum ESXCommandId {
    eSX_RequestSoftwareConfigurationInfo = 36,
    eSX_RequestHardwareConfigurationInfo = 37,
    eSX_RequestOpsConfigurationInfo = 38,
    eSX_RequestSafetyConfigurationInfo = 39,
    eSX_RequestPlatformConfigurationInfo = 40,
    eSX_RequestInternalNMEAConfigurationInfo = 41,
    eSX_RequestExternalNMEAConfigurationInfo = 42,
    eSX_RequestCalibrationConfigurationInfo = 43,
    eSX_RequestShowFaults = 44,
    eSX_ReadSensorHydraulicsInfo = 45,
    eSX_ReadRawSensorInfo = 46,
    eSX_ReadIMUDataInfo = 47,
    eSX_ClearAllDiagnostics = 48,
    eSX_AcknowledgeWarning = 49,
    eSX_PostWarningRequest = 50,
    eSX_PostUIMessageRequest = 51,
    eSX_RequestNudgeTotal = 52,
    eSX_CalibrationConfigurationWrite = 53,
    eSX_PerformExternalNMEAConfig = 54,
    eSX_PlatformConfigurationWrite = 55,
    eSX_ReadCalibrationConfigurationInfo = 56,
    eSX_ReadSafetyConfigurationInfo = 57,
    eSX_ReadCalibrationEngineSpeedInfo = 63,
    eSX_CalibrationManualOverrideCommand = 64,
    eSX_RequestCalibrationSteeringAngleInfo = 65,
    eSX_CalibrationSteeringAngleCommand = 66,
    eSX_ReadCalibrationAutoDeadzoneInfo = 67,
    eSX_CalibrationAutoDeadzoneCommand = 68,
    eSX_RequestCalibrationPGainInfo = 69,
    eSX_CalibrationPGainCommand = 70,
    eSX_RequestCalibrationELCManualOverrideInfo = 71,
    eSX_CalibrationELCManualOverrideCommand = 72,
    eSX_RequestCalibrationELCSteeringInfo = 73,
    eSX_CalibrationELCSteeringCommand = 74,
    eSX_CalibrationMTSteeringChangeDeadbandCommand = 75,
    eSX_CalibrationMTSteeringChangeTrackSpacingCommand = 76,
    eSX_RequestCalibrationHydIntGainInfo = 77,
    eSX_CalibrationHydIntGainCommand = 78,
    eSX_RequestCalibrationHydPumpKneesInfo = 79,
    eSX_CalibrationHydPumpKneesCommand = 80,
    eSX_CalibrationImplSteeringAngleCommand = 81,
    eSX_ReadCalibrationImplSteeringAngleInfo = 82,
    eSX_CalibrationManualOverrideVarCommand = 83,
    eSX_CalibrationJDxx30TInterfaceCommand = 84,
    eSX_ReadCalibrationJDxx30TInterfaceInfo = 85,
    eSX_RequestVehicleModelStringTable = 86,
    eSX_VehicleModelSelectCommand = 87,
    eSX_SteeringAngleOverrideEnableCommand = 88,
    eSX_SteeringAngleOverrideDisableCommand = 89,
    eSX_NudgeIncrementChangedCommand = 90,
};

// A command with a payload: m_nValue is the purpose of the controller meant
// (0 any), m_pData a constant copy of the payload.
template <class Payload>
struct SSX_CommandMessage : public SSingleIntMessage
{
    SSX_CommandMessage(int id, const Payload& payload, int purpose)
        : SSingleIntMessage(kSteeringCommandMessage, id, purpose), m_pData(std::make_shared<const Payload>(payload))
    {
    }
    std::shared_ptr<const Payload> m_pData;
};

struct SSX_PostWarningRequest
{
    std::int32_t m_nWarning = 0;
};
struct SSX_PostUIMessageRequest
{
    std::int32_t m_nMessage = 0;
};
// Steering angle, automatic deadzone, ELC manual override, implement
// steering angle and steering interface calibration commands.
struct SSX_CalibrationCommand
{
    std::int32_t m_nCommand = 0;
};
// Proportional gain and ELC steering commands: the value goes to the
// controller unchanged.
struct SSX_CalibrationValueCommand
{
    std::int32_t m_nCommand = 0;
    std::uint32_t m_nValue = 0;
};
// Integral gain and pump knee commands.
struct SSX_CalibrationPairCommand
{
    std::int32_t m_nCommand = 0;
    std::uint32_t m_nFirst = 0;
    std::uint32_t m_nSecond = 0;
};
struct SSX_CalibrationManualOverrideCommand
{
    std::int32_t m_nUnused = 0;
    float m_fValue = 0.0f;
};
struct SSX_CalibrationMTSteeringChangeDeadbandCommand
{
    float m_fFirst = 0.0f;
    float m_fSecond = 0.0f;
};
struct SSX_CalibrationMTSteeringChangeTrackSpacingCommand
{
    float m_fValue = 0.0f;
};
struct SSX_VehicleModelSelectCommand
{
    std::int32_t m_nModel = 0;
};
struct SSX_SteeringAngleOverrideCommand
{
    float m_fAngle = 0.0f;
};
struct SSX_NudgeIncrementChangedCommand
{
    double m_dIncrement = 0.0;
};

// A configuration file travels in parts of 228 bytes numbered from 1; the
// number 0xFFFF marks the final part, so 65534 full parts are the most a
// file can have. Larger files are refused before anything is sent, in both
// directions.
constexpr std::uint32_t kSteeringConfigPartBytes = 228;
constexpr std::uint32_t kSteeringConfigFileMaxBytes = (0xFFFFu - 1u) * kSteeringConfigPartBytes;

// The configuration-file requests of type 9 (SIOFilePtrMessage ids).
enum ESXFileRequestId {
    eSX_FileDownloadConfiguration = 2,
    eSX_FileUploadConfiguration = 3,
    eSX_FileDownloadCalibrationReport = 4,
    eSX_FileDownloadAdvancedConfiguration = 5,
};

// The current local date and time as "ddMMMyy_hhmm".
QString CurrentDateTimeStamp();

// What of a controller's text may stand in a file name: letters, digits,
// '_' and '-', at most `max` of them.
QString SteerlineFileNamePart(const QString& text, int max);

#endif
