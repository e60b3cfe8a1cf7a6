#ifndef CORE_BUS_BUSMESSAGETYPES_H
#define CORE_BUS_BUSMESSAGETYPES_H

// The bus message types (SThreadedMessage::m_Type) that more than one
// subsystem uses, and the sub-types fixed for them. The numbers are part of
// the bus: subscribers match on them, so they never change. BusMap.md says
// for each type what it carries, who publishes it and who subscribes.

enum EBusMessageType : int {
    // Core and operator commands to the screens, and system events without
    // a record of their own; the sub-type is the command or event.
    kCoreUIMessage = 0,
    // Notices that some subsystem's information changed (sub-types below).
    kNoticeMessage = 1,
    // The application state changed; the sub-type is the new state (EAppState).
    kAppStateMessage = 2,
    // One GPS fix (SGPSDataMessage, sub-type 0).
    kGPSDataMessage = 3,
    // The navigation record (SNavDataMessage), one per fix.
    kNavDataMessage = 4,
    // GPS receiver configuration (SGPSConfigurationInfoMessage,
    // SOmniSubscriptionInfoMessage and plain requests; EGPSEventSubType).
    kGPSEventMessage = 5,
    // What the vehicle's and the implement's steering controllers report
    // (records in core/Bus/SteeringInfo.h); the sub-type is the record's id.
    kSteeringInfoMessage = 6,
    kImplementSteeringInfoMessage = 7,
    // Type 7 as the steering managers use it: their notices (link, setup,
    // configuration groups) of either controller, told apart by the source.
    kSteeringNoticeMessage = kImplementSteeringInfoMessage,
    // Commands and swath records for the steering controller.
    kSteeringCommandMessage = 8,
    // A request to the thread serving one port's receiver.
    kIOPortMessage = 9,
    // The receivers' remote screen.
    kRemoteScreenMessage = 10,
    // Operation events; sub-type 44 a message-box button was pressed, '*'
    // and '+' the external buzzer for an alarm and a warning.
    kOperationEventMessage = 11,
    // Hardware events (EHardwareEventSubType).
    kHardwareEventMessage = 12,
    // Key commands of the root window (EKeyCommand).
    kKeyCommandMessage = 13,
    // Message boxes (SMessageBoxDataMessage: 0 show, 1 close).
    kMessageBoxMessage = 14,
    // Message-box answers (SMessageBoxResultMessage).
    kMessageBoxResultMessage = 15,
    // Parameter requests of the parameter form and the managers' replies
    // (core/Bus/SteerlineMessages.h).
    kTAPValueMessage = 16,
    // A setting changed; the sub-type says which (ESettingChange).
    kSettingChangeMessage = 17,
    // Display alarms (EDisplayAlarmSubType; the alarm's number in EDisplayAlarm).
    kDisplayAlarmMessage = 18,
    // A boom-controller upload's status (core/Forms/UploadNalveHelper.h).
    kUploadNalveMessage = 20,
    // Sub-type 21: a record of the serial data input (SVoidPtrMessage whose
    // payload is the record's QString).
    kRemoteInputDataMessage = 21,
    // Sub-type 0 disables, 1 enables the home screen's Shutdown and Lock
    // Configuration buttons (the hopper test uses the type too).
    kButtonStateMessage = 22,
};

// Sub-type of kCoreUIMessage: the display's time zone changed.
const int eTimeZoneChanged = 34;

// Sub-type of kNoticeMessage: a receiver or a controller was identified,
// lost, or reported its configuration (the status pages and the GPS status
// form read the devices again).
const int eReceiverStatusNotice = 17;

enum EAppState {
    eStartingUp = 0,
    eNoField = 1,
    eCreatingField = 2,
    eFieldDefined = 3,
    eClosingField = 4,
    eShuttingDown = 6,
};

// Sub-types of the display alarms (kDisplayAlarmMessage).
enum EDisplayAlarmSubType { eDisplayAlarmOff = 0, eDisplayAlarmOn = 1 };
// The display alarms' numbers.
enum EDisplayAlarm {
    eAlarmNoGPSPositions = 1,
    eAlarmNoSteeringControllerComms = 2,
    eAlarmNoImplementControllerComms = 3,
};

// Sub-types of the GPS receiver configuration (kGPSEventMessage).
enum EGPSEventSubType {
    eGPSReceiverReport = 0,          // a receiver's configuration record
    eGPSSteeringVehicleReport = 1,   // the steering controllers' records
    eGPSSteeringImplementReport = 2,
    eGPSSettingsFormChoice = 3,      // the receiver settings form's choice
    eGPSOmniReceiverReport = 4,      // OmniSTAR subscriptions of a receiver
    eGPSOmniSteeringVehicle = 5,     // ... of the steering controllers
    eGPSOmniSteeringImplement = 6,
    eGPSRequestReports = 7,          // every receiver reports (and connects) again
    eGPSFieldNetworkId = 12,         // the field's RTK network id
    eGPSRootWindowNetworkId = 13,    // the root window's RTK network id choice
    eGPSRadioConfirmed = 14,
    eGPSReceiverReconnecting = 15,   // a receiver starts a new connection
};

// Sub-types of the hardware events (kHardwareEventMessage).
enum EHardwareEventSubType {
    eHardwareDataManagementRequest = 4, // the root window shows the data management screen
    eHardwareCardDoorOpened = 11,
    eHardwareCardDoorClosed = 12,
    eHardwareCardPresent = 13,
    eHardwareCardRemoveRequest = 14, // the driver agreed to take the card out
    eHardwareCardAbsent = 15,
    eHardwareCardRemount = 16,       // the root window mounts the card again
    eHardwareCardSpaceLow = 17, // less than 1 MB free on the card
    eHardwareRemoteLoggingOn = 18,
    eHardwareRemoteLoggingOff = 19,
    eHardwareShutdownRequest = 23, // the root window closes the program
};

// Sub-type of kOperationEventMessage: a message-box button was pressed.
const int kOperationBoxButtonPressed = 44;

// Sub-types of kSettingChangeMessage named here.
enum ESettingChange {
    // The steering side takes up its preferences again (value: the
    // controller, 0 both).
    eSettingSteeringPreferences = 0,
    // A setting changed that takes effect only when the system starts again
    // (the root window restarts it).
    eSettingRestartNeeded = 10,
    // The track logging reads its remote-output settings again.
    eSettingRemoteOutput = 11,
};

// Sub-types of the key commands (kKeyCommandMessage).
enum EKeyCommand {
    eKeyCommandUp = 0,        // Up, Page Up
    eKeyCommandDown = 1,      // Down, Page Down
    eKeyCommandShiftDown = 2, // Down, Page Down with Shift, Control or Alt
    eKeyCommandLeft = 3,
    eKeyCommandRight = 4,
    eKeyCommandDelete = 5,    // Delete with Shift, Control or Alt
};

#endif
