#ifndef CORE_BUS_BUSMESSAGETYPES_H
#define CORE_BUS_BUSMESSAGETYPES_H

// The bus message types (SThreadedMessage::m_Type) that more than one
// subsystem uses, and the sub-types fixed for them. The numbers are part of
// the bus: subscribers match on them, so they never change.

// Type 0: core and operator commands to the screens, and system events
// without a record of their own; the sub-type is the command or event.
const int kCoreUIMessage = 0;
// Type 0, sub-type 34: the display's time zone changed.
const int eTimeZoneChanged = 34;

// Type 1: notices that some subsystem's information changed; sub-type 17,
// a receiver or a controller was identified, lost, or reported its
// configuration (the status pages and the GPS status form read the devices
// again).
const int kNoticeMessage = 1;
const int eReceiverStatusNotice = 17;

// Type 2: the application state changed; the sub-type is the new state.
const int kAppStateMessage = 2;

enum EAppState {
    eStartingUp = 0,
    eNoField = 1,
    eCreatingField = 2,
    eFieldDefined = 3,
    eClosingField = 4,
    eShuttingDown = 6,
};
// Type 3: one GPS fix (SGPSDataMessage, sub-type 0).
const int kGPSDataMessage = 3;
// Type 5: GPS receiver configuration (SGPSConfigurationInfoMessage,
// SOmniSubscriptionInfoMessage and plain requests; sub-types below).
const int kGPSEventMessage = 5;
// Type 9: a request to the thread serving one port's receiver.
const int kIOPortMessage = 9;
// Type 10: the receivers' remote screen.
const int kRemoteScreenMessage = 10;
// Type 12: hardware events (sub-types below).
const int kHardwareEventMessage = 12;
// Type 14: message boxes (SMessageBoxDataMessage: 0 show, 1 close).
const int kMessageBoxMessage = 14;
// Type 18: display alarms; sub-type 1 on, 0 off.
const int kDisplayAlarmMessage = 18;
enum EDisplayAlarmSubType { eDisplayAlarmOff = 0, eDisplayAlarmOn = 1 };
// The display alarms' numbers.
enum EDisplayAlarm {
    eAlarmNoGPSPositions = 1,
    eAlarmNoSteeringControllerComms = 2,
    eAlarmNoImplementControllerComms = 3,
};

// Sub-types of the GPS receiver configuration (type 5).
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

// Sub-types of the hardware events (type 12).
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

// Type 4: the navigation record (SNavDataMessage), one per fix.
const int kNavDataMessage = 4;
// Type 11: operation events; sub-type 44 a message-box button was pressed,
// '*' and '+' the external buzzer for an alarm and a warning.
const int kOperationEventMessage = 11;
const int kOperationBoxButtonPressed = 44;
// Type 13: key commands of the root window (sub-types below).
const int kKeyCommandMessage = 13;
// Type 15: message-box answers (SMessageBoxResultMessage).
const int kMessageBoxResultMessage = 15;
// Type 17: a setting changed; the sub-type says which.
const int kSettingChangeMessage = 17;
// Sub-types of type 17 named here: the steering side takes up its
// preferences again (value: the controller, 0 both), and the track logging
// reads its remote-output settings again.
const int eSettingSteeringPreferences = 0;
const int eSettingRemoteOutput = 11;
// Sub-type 10: a setting changed that takes effect only when the system
// starts again (the root window restarts it).
const int eSettingRestartNeeded = 10;
// Type 22: sub-type 0 disables, 1 enables the home screen's Shutdown and
// Lock Configuration buttons (the hopper test uses the type too).
const int kButtonStateMessage = 22;
// Type 21, sub-type 21: a record of the serial data input (SVoidPtrMessage
// whose payload is the record's QString).
const int kRemoteInputDataMessage = 21;

// Sub-types of the key commands (type 13).
enum EKeyCommand {
    eKeyCommandUp = 0,        // Up, Page Up
    eKeyCommandDown = 1,      // Down, Page Down
    eKeyCommandShiftDown = 2, // Down, Page Down with Shift, Control or Alt
    eKeyCommandLeft = 3,
    eKeyCommandRight = 4,
    eKeyCommandDelete = 5,    // Delete with Shift, Control or Alt
};

// Types 6 and 7: what the vehicle's and the implement's steering controllers
// report (records in core/Bus/SteeringInfo.h); the sub-type is the
// record's id.
const int kSteeringInfoMessage = 6;
const int kImplementSteeringInfoMessage = 7;
// Type 8: commands and swath records for the steering controller.
const int kSteeringCommandMessage = 8;
// Type 7 as the steering managers use it: their notices (link, setup,
// configuration groups) of either controller, told apart by the source.
const int kSteeringNoticeMessage = kImplementSteeringInfoMessage;
// Type 16: parameter requests of the parameter form and the managers'
// replies (core/Bus/SteerlineMessages.h).
const int kTAPValueMessage = 16;
// Type 20: a boom-controller upload's status (core/Forms/UploadNalveHelper.h).
const int kUploadNalveMessage = 20;

#endif
