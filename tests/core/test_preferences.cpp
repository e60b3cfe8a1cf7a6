// The preferences store: every entry of the table is checked against its
// group, name, type, default and range as the settings files must hold them,
// through the system object's configuration tree and the group files.

#include "core/Preferences/PreferencesEntry.h"

#include "core/Preferences/PreferenceAccess.h"
#include "utilities/UnitsConverter.h"

#include "utilities/Configuration.h"
#include "utilities/PasswordHash.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

// The kind says which alternative of SRow::member a row holds, and the tests call std::get by
// kind. A row whose kind and member pointer type disagree throws std::bad_variant_access when it
// is read.
enum EKind { kInt, kDouble, kBool, kString };

using IntMember = CPreferencesEntry<int> CPreferences::*;
using DoubleMember = CPreferencesEntry<double> CPreferences::*;
using BoolMember = CPreferencesEntry<bool> CPreferences::*;
using StringMember = CPreferencesEntry<std::string> CPreferences::*;

// One row of the preferences table as the settings files must hold it.
struct SRow {
    // The type of the member pointer picks the constructor. Default and limits are kept as
    // doubles, which hold a 32-bit int exactly, so casting them back to int loses nothing.
    SRow(const char* g, const char* n, EKind k, double d, double lo, double hi, IntMember m)
        : group(g), name(n), kind(k), def(d), min(lo), max(hi), member(m) {}
    SRow(const char* g, const char* n, EKind k, double d, double lo, double hi, DoubleMember m)
        : group(g), name(n), kind(k), def(d), min(lo), max(hi), member(m) {}
    // A boolean row is stored as a number, 1 for true and 0 for false, with the limits 0 and 1, so
    // that the numeric comparisons work for it as well.
    SRow(const char* g, const char* n, EKind k, bool d, BoolMember m)
        : group(g), name(n), kind(k), def(d ? 1 : 0), min(0), max(1), member(m) {}
    // String rows use only the text. Their def, min and max stay 0 and mean nothing.
    SRow(const char* g, const char* n, EKind k, const char* d, StringMember m)
        : group(g), name(n), kind(k), text(d), member(m) {}
    // For the entries that live in an array. C++ has no pointer to a member that names one array
    // element, so the member pointer is null here and the index stands in for it. Such a row must
    // go through BoolEntry, because applying the null pointer is undefined behaviour.
    SRow(std::string g, std::string n, int index)
        : group(std::move(g)), name(std::move(n)), kind(kBool), def(0), min(0), max(1),
          member(BoolMember(nullptr)), nmeaIndex(index) {}

    std::string group;
    std::string name;
    EKind kind;
    double def = 0, min = 0, max = 0;
    std::string text;
    // Holds the pointer type that matches the kind; strings, ints, doubles and booleans each have
    // an entry type of their own.
    std::variant<IntMember, DoubleMember, BoolMember, StringMember> member;
    // Stays -1 for a row with an ordinary member. Zero or more is an index into
    // m_nmeaMessageOutputEnable, and then member must not be used.
    int nmeaIndex = -1;

    // The path of the setting in the configuration tree, for example "Swath.Width". The dot
    // separates the levels.
    std::string key() const { return group + "." + name; }
    // True for the kinds that can hold a value outside their limits. Boolean entries report a
    // range too, but no value of theirs lies outside it, so the clamp test leaves them out.
    bool ranged() const { return kind == kInt || kind == kDouble; }
};

// Builds the expected rows in three parts: a list of 83, a loop that adds 19, and a list of 90.
// The order is part of the expectation, since the first-start test compares it with the order of
// the items inside each group.
std::vector<SRow> Table()
{
    // Names are compared letter for letter with the keys in the tree and the files. Spellings such
    // as "NalvePresssureSlope" and "VechicleIcon", and the comma that ends "HeightVariation,",
    // therefore belong to the key, and changing one here makes the lookup miss.
    std::vector<SRow> rows = {
    {"Application", "Version", kDouble, 0.0, 0.0, 99.0, &CPreferences::m_version},
    {"Swath", "Width", kInt, 10, 5, 20, &CPreferences::m_width},
    {"Coverage", "Log On", kBool, false, &CPreferences::m_logOn},
    {"Boom", "Spray Switch", kBool, true, &CPreferences::m_spraySwitch},
    {"Planting", "Operator Name", kString, "Robin Tiller", &CPreferences::m_operatorName},
    {"Units", "SpeedUnitsAreKnots", kBool, false, &CPreferences::m_speedUnitsAreKnots},
    {"Display", "QwertyKeyboard", kBool, false, &CPreferences::m_qwertyKeyboard},
    {"Units", "GlobalSettingsUnits", kInt, 1, 0, 2, &CPreferences::m_globalSettingsUnits},
    {"System", "DeviceDescription", kString, "", &CPreferences::m_deviceDescription},
    {"VehicleGPS", "Steerline", kBool, true, &CPreferences::m_steerline},
    {"Ports", "Remote Logging Type", kInt, 0, 0, 2, &CPreferences::m_remoteLoggingType},
    {"Ports", "NMEA Baud rate", kInt, 4, 0, 5, &CPreferences::m_nmeaBaudRate},
    {"Ports", "NMEA Data bits", kInt, 3, 0, 3, &CPreferences::m_nmeaDataBits},
    {"Ports", "NMEA Parity", kInt, 0, 0, 2, &CPreferences::m_nmeaParity},
    {"Ports", "NMEA Stop bits", kInt, 0, 0, 2, &CPreferences::m_nmeaStopBits},
    {"RemoteDataInput", "Remote Input Prefix", kString, "", &CPreferences::m_remoteInputPrefix},
    {"RemoteDataInput", "Remote Input Suffix", kString, "\\0D\\0A", &CPreferences::m_remoteInputSuffix},
    {"RemoteDataInput", "Remote Input Interval", kInt, 60, 0, 3600, &CPreferences::m_remoteInputInterval},
    {"Controllers", "AuxController", kString, "None", &CPreferences::m_auxController},
    {"VRController", "DefaultRate", kDouble, 130.0, 0.0, 10000000.0, &CPreferences::m_defaultRate},
    {"VRController", "ActiveChannelName", kString, "1", &CPreferences::m_activeChannelName},
    {"VRController", "LeadTime", kDouble, 1.0, 0.0, 10.0, &CPreferences::m_vrControllerLeadTime},
    {"VRController", "PrescriptionScaleFactor0", kDouble, 0.0, 0.0, 1000.0, &CPreferences::m_prescriptionScaleFactor0},
    {"VRController", "PrescriptionScaleFactor1", kDouble, 0.0, 0.0, 1000.0, &CPreferences::m_prescriptionScaleFactor1},
    {"VRController", "PrescriptionScaleFactor2", kDouble, 0.0, 0.0, 1000.0, &CPreferences::m_prescriptionScaleFactor2},
    {"VRController", "PrescriptionScaleFactor3", kDouble, 0.0, 0.0, 1000.0, &CPreferences::m_prescriptionScaleFactor3},
    {"VRController", "WhenOffPrescription0", kInt, 1, 0, 2, &CPreferences::m_whenOffPrescription0},
    {"VRController", "WhenOffPrescription1", kInt, 1, 0, 2, &CPreferences::m_whenOffPrescription1},
    {"VRController", "WhenOffPrescription2", kInt, 1, 0, 2, &CPreferences::m_whenOffPrescription2},
    {"VRController", "WhenOffPrescription3", kInt, 1, 0, 2, &CPreferences::m_whenOffPrescription3},
    {"VRController", "Boom Switching Threshold", kDouble, 99.0, 1.0, 99.0, &CPreferences::m_boomSwitchingThreshold},
    {"VRController", "Boom Switching Enabled", kBool, true, &CPreferences::m_boomSwitchingEnabled},
    {"VRController", "TurnOffWhenStopped", kBool, true, &CPreferences::m_turnOffWhenStopped},
    {"VRController", "RawsonStepSize", kInt, 1, 0, 2, &CPreferences::m_rawsonStepSize},
    {"VRController", "StepSize", kDouble, 1.0, 0.0, 1000.0, &CPreferences::m_stepSize},
    {"VRController", "VRDickeyJohnApplicationType", kInt, 0, 0, 2, &CPreferences::m_vrDickeyJohnApplicationType},
    {"VRController", "On Overlap", kDouble, 1.0, -79.248158, 79.248158, &CPreferences::m_onOverlap},
    {"VRController", "Off Overlap", kDouble, 0.0, -79.248158, 79.248158, &CPreferences::m_offOverlap},
    {"VRController", "Full Tank Volume", kDouble, 1892.706, 0.0, 100000.0, &CPreferences::m_fullTankVolume},
    {"VRController", "Current Tank Volume", kDouble, 1892.706, -100000.0, 100000.0, &CPreferences::m_currentTankVolume},
    {"VRController", "Warning Level", kDouble, 189.2706, 0.0, 100000.0, &CPreferences::m_warningLevel},
    {"VRController", "NalveValveType", kInt, 0, 0, 10, &CPreferences::m_nalveValveType},
    {"VRController", "NalveFlowmeterCalibration", kDouble, 1081.55, 0.0, 99999.0, &CPreferences::m_nalveFlowmeterCalibration},
    {"VRController", "NalveAllowableError", kInt, 2, 0, 9, &CPreferences::m_nalveAllowableError},
    {"VRController", "NalveValveResponse1", kInt, 100, 10, 100, &CPreferences::m_nalveValveResponse1},
    {"VRController", "NalveValveResponse2", kInt, 24, 8, 50, &CPreferences::m_nalveValveResponse2},
    {"VRController", "NalveResponseThreshold", kInt, 3, 0, 200, &CPreferences::m_nalveResponseThreshold},
    {"VRController", "NalvePwmFrequency", kInt, 100, 1, 1000, &CPreferences::m_nalvePwmFrequency},
    {"VRController", "NalveZeroFlowOffset", kInt, 30, 0, 100, &CPreferences::m_nalveZeroFlowOffset},
    {"VRController", "NalvePwmGain", kDouble, 1585.0, 16.0, 158520.0, &CPreferences::m_nalvePwmGain},
    {"VRController", "NalveMinFlow", kInt, 0, 0, 16667, &CPreferences::m_nalveMinFlow},
    {"VRController", "NalveCloseValveOnZeroFlow", kBool, false, &CPreferences::m_nalveCloseValveOnZeroFlow},
    {"VRController", "NalveFlowControlDelay", kInt, 1, 0, 10, &CPreferences::m_nalveFlowControlDelay},
    {"VRController", "NalvePressureSensorEnabled", kBool, false, &CPreferences::m_nalvePressureSensorEnabled},
    {"VRController", "NalveSecondPressureSensorEnabled", kBool, false, &CPreferences::m_nalveSecondPressureSensorEnabled},
    {"VRController", "NalvePresssureSlope", kDouble, 4309.0, 0.0, 64255.0, &CPreferences::m_nalvePresssureSlope},
    {"VRController", "NalveSecondPresssureSlope", kDouble, 4309.0, 0.0, 64255.0, &CPreferences::m_nalveSecondPresssureSlope},
    {"VRController", "NalveRate1", kDouble, 187080.0, 0.0, 5000000.0, &CPreferences::m_nalveRate1},
    {"VRController", "NalveRate2", kDouble, 168370.0, 0.0, 5000000.0, &CPreferences::m_nalveRate2},
    {"VRController", "NalveRateIncrement", kDouble, 3790.0, 0.0, 100000.0, &CPreferences::m_nalveRateIncrement},
    {"VRController", "Valve Latency", kDouble, 0.0, 0.0, 10.0, &CPreferences::m_valveLatency},
    {"VRController", "Valve Latency Off", kDouble, 0.0, 0.0, 10.0, &CPreferences::m_valveLatencyOff},
    {"SteerlineController", "Simulation Mode", kBool, false, &CPreferences::m_simulationMode},
    {"SteerlineController", "Vehicle Model", kString, "Not Available", &CPreferences::m_steerlineControllerVehicleModel},
    {"ImplementController", "Vehicle Model", kString, "Not Available", &CPreferences::m_implementControllerVehicleModel},
    {"ImplementController", "SharedRadio", kBool, true, &CPreferences::m_sharedRadio},
    {"SteerlineController", "End of Row Dist", kDouble, 50.0, 9.144, 100.584, &CPreferences::m_endOfRowDist},
    {"SteerlineController", "Operator Alert Timeout", kInt, 300, 180, 900, &CPreferences::m_operatorAlertTimeout},
    {"SteerlineController", "Swath Changeover Point", kInt, 0, 0, 1, &CPreferences::m_swathChangeoverPoint},
    {"SteerlineController", "Control Coverage Log", kBool, false, &CPreferences::m_controlCoverageLog},
    {"SteerlineController", "Steering Aggressiveness", kDouble, 0.5, 0.0, 1.0, &CPreferences::m_steerlineControllerSteeringAggressiveness},
    {"ImplementController", "Steering Aggressiveness", kDouble, 0.5, 0.0, 1.0, &CPreferences::m_implementControllerSteeringAggressiveness},
    {"ImplementController", "Two Stage Engage", kBool, false, &CPreferences::m_twoStageEngage},
    {"Guidance", "Nudge Increment", kDouble, 0.0, 0.0, 0.1525, &CPreferences::m_nudgeIncrement},
    {"Guidance", "SmoothedTurnRadius", kDouble, 10.0, 5.0, 200.0, &CPreferences::m_smoothedTurnRadius},
    {"Guidance", "Kp480SwathDensity", kBool, false, &CPreferences::m_kp480SwathDensity},
    {"Guidance", "CurveSmoothing", kBool, true, &CPreferences::m_curveSmoothing},
    {"Lightbar", "Look ahead time", kDouble, 0.0, 0.0, 5.0, &CPreferences::m_lookAheadTime},
    {"Lightbar", "Inner LED Spacing", kDouble, 0.03, 0.001, 0.6, &CPreferences::m_innerLEDSpacing},
    {"Lightbar", "Correction Mode", kInt, 0, 0, 1, &CPreferences::m_correctionMode},
    {"Lightbar", "LED Brightness", kInt, 5, 1, 5, &CPreferences::m_ledBrightness},
    {"Lightbar", "Text Message", kInt, 0, 0, 2, &CPreferences::m_textMessage},
    {"Lightbar", "Mount Mode", kInt, 0, 0, 1, &CPreferences::m_mountMode},
    };
    // Adds "NMEA Message Output #0 Enable" up to "#18 Enable", numbered without leading zeros and
    // with the default false. The number in the name and the array index are the same i, so they
    // cannot drift apart.
    for (int i = 0; i < 19; ++i)
        rows.emplace_back("GPSReceiver", "NMEA Message Output #" + std::to_string(i) + " Enable", i);
    // A separate list, so that the looped GPSReceiver rows come before the two GPSReceiver rows
    // that open this one. Merging it into the first list would change the expected order of that
    // group.
    const std::vector<SRow> rest = {
    {"GPSReceiver", "NMEA Output Baud Rate", kInt, 2, 0, 5, &CPreferences::m_nmeaOutputBaudRate},
    {"GPSReceiver", "NMEA Output Message Rate", kInt, 0, 0, 7, &CPreferences::m_nmeaOutputMessageRate},
    {"FieldDetails", "Client", kString, "MidWest", &CPreferences::m_client},
    {"FieldDetails", "Farm", kString, "Average Farm", &CPreferences::m_farm},
    {"FieldDetails", "Field", kString, "Front Corn", &CPreferences::m_field},
    {"FieldDetails", "Event", kString, "Planting", &CPreferences::m_event},
    {"Field", "Pattern", kInt, 0, 0, 5, &CPreferences::m_pattern},
    {"Field", "A+ Heading", kDouble, 0.0, -360.0, 360.0, &CPreferences::m_aHeading},
    {"Field", "Headlands", kInt, 1, 1, 47, &CPreferences::m_headlands},
    {"Field", "RecordFreeForm", kBool, false, &CPreferences::m_recordFreeForm},
    {"Field", "AutoDetectUTurn", kBool, true, &CPreferences::m_autoDetectUTurn},
    {"Field", "TightTurnAngle", kDouble, 90.0, 5.0, 180.0, &CPreferences::m_tightTurnAngle},
    {"Field", "TightTurnLookAheadTime", kDouble, 5.0, 0.0, 60.0, &CPreferences::m_tightTurnLookAheadTime},
    {"EngineeringPreferences", "TrackLoggingDistance", kDouble, 50.0, 0.0, 999999.0, &CPreferences::m_trackLoggingDistance},
    {"EngineeringPreferences", "TrackLoggingTime", kDouble, 5.0, 0.0, 999.0, &CPreferences::m_trackLoggingTime},
    {"EngineeringPreferences", "PlotSwathPoints", kBool, false, &CPreferences::m_plotSwathPoints},
    {"Implement", "FileIndex", kInt, 0, 0, 500, &CPreferences::m_fileIndex},
    {"Implement", "OnlineSpringiness", kDouble, 0.1, 0.0, 1.0, &CPreferences::m_onlineSpringiness},
    {"Map", "Vehicle Up", kBool, true, &CPreferences::m_vehicleUp},
    {"Password", "Master", kString, "", &CPreferences::m_master},
    {"Password", "Admin", kString, "", &CPreferences::m_admin},
    {"Features", "ActiveFeatureName1", kString, "", &CPreferences::m_activeFeatureName1},
    {"Features", "ActiveFeatureId1", kInt, 0, 0, 2147483647, &CPreferences::m_activeFeatureId1},
    {"Features", "ActiveFeatureIType1", kInt, 0, 0, 255, &CPreferences::m_activeFeatureIType1},
    {"Features", "ActiveFeatureName2", kString, "", &CPreferences::m_activeFeatureName2},
    {"Features", "ActiveFeatureId2", kInt, 0, 0, 2147483647, &CPreferences::m_activeFeatureId2},
    {"Features", "ActiveFeatureIType2", kInt, 0, 0, 255, &CPreferences::m_activeFeatureIType2},
    {"Features", "ActiveFeatureName3", kString, "", &CPreferences::m_activeFeatureName3},
    {"Features", "ActiveFeatureId3", kInt, 0, 0, 2147483647, &CPreferences::m_activeFeatureId3},
    {"Features", "ActiveFeatureIType3", kInt, 0, 0, 255, &CPreferences::m_activeFeatureIType3},
    {"Features", "ActiveFeatureName4", kString, "", &CPreferences::m_activeFeatureName4},
    {"Features", "ActiveFeatureId4", kInt, 0, 0, 2147483647, &CPreferences::m_activeFeatureId4},
    {"Features", "ActiveFeatureIType4", kInt, 0, 0, 255, &CPreferences::m_activeFeatureIType4},
    {"Features", "AlarmRadius", kDouble, 1.0, 0.0, 10.0, &CPreferences::m_alarmRadius},
    {"Features", "WarningRadius", kDouble, 2.0, 0.0, 10.0, &CPreferences::m_warningRadius},
    {"Map", "VechicleIcon", kInt, 0, 0, 5, &CPreferences::m_vechicleIcon},
    {"Map", "VechicleColour", kInt, 0, 0, 5, &CPreferences::m_vechicleColour},
    {"Coverage", "HeightVariation,", kDouble, 0.5, 0.0, 10.0, &CPreferences::m_heightVariation},
    {"Map", "IsNorthUp", kBool, false, &CPreferences::m_isNorthUp},
    {"Map", "PointFeatures", kInt, 1, 0, 2, &CPreferences::m_pointFeatures},
    {"Map", "LineAndAreaFeatures", kInt, 1, 0, 2, &CPreferences::m_lineAndAreaFeatures},
    {"Map", "InfoSlot1", kInt, 1, -2147483647, 2147483647, &CPreferences::m_infoSlot1},
    {"Map", "InfoSlot2", kInt, 2, -2147483647, 2147483647, &CPreferences::m_infoSlot2},
    {"Map", "InfoSlot3", kInt, 3, -2147483647, 2147483647, &CPreferences::m_infoSlot3},
    {"Map", "InfoSlot4", kInt, 5, -2147483647, 2147483647, &CPreferences::m_infoSlot4},
    {"Map", "InfoSlot5", kInt, 7, -2147483647, 2147483647, &CPreferences::m_infoSlot5},
    {"Map", "InfoBarSlot1", kInt, -1, -2147483647, 2147483647, &CPreferences::m_infoBarSlot1},
    {"Map", "InfoBarSlot2", kInt, -1, -2147483647, 2147483647, &CPreferences::m_infoBarSlot2},
    {"Map", "StatusItemsTimeout", kInt, 30, 0, 60, &CPreferences::m_statusItemsTimeout},
    {"Display", "Language", kInt, 0, 0, 10, &CPreferences::m_language},
    {"Display", "TimeZone", kInt, 0, -13, 13, &CPreferences::m_timeZone},
    {"Display", "Alarm Sound", kBool, false, &CPreferences::m_alarmSound},
    {"Display", "Warning Sound", kBool, false, &CPreferences::m_warningSound},
    {"Display", "Track Logging Sound", kBool, false, &CPreferences::m_trackLoggingSound},
    {"Display", "Touch Screen Sound", kBool, true, &CPreferences::m_touchScreenSound},
    {"Display", "Alarm SonAlert", kBool, true, &CPreferences::m_alarmSonAlert},
    {"Display", "Warning SonAlert", kBool, true, &CPreferences::m_warningSonAlert},
    {"VRController", "FlowCalRate", kDouble, 187080.0, 0.0, 5000000.0, &CPreferences::m_flowCalRate},
    {"VRController", "FlowCalSpeed", kDouble, 16.09344, 0.0, 80.0, &CPreferences::m_flowCalSpeed},
    {"VRController", "FlowCalNozzles", kInt, 20, 1, 300, &CPreferences::m_flowCalNozzles},
    {"RemoteOutput", "Master Signal Pin", kBool, false, &CPreferences::m_masterSignalPin},
    {"RemoteOutput", "Remote Output Type", kInt, 0, 0, 4, &CPreferences::m_remoteOutputType},
    {"RemoteOutput", "Time Based Interval", kDouble, 10.0, 1.0, 1000.0, &CPreferences::m_timeBasedInterval},
    {"RemoteOutput", "Distance Based Interval", kDouble, 1.0, 0.1, 1000.0, &CPreferences::m_distanceBasedInterval},
    {"RemoteOutput", "Duration", kDouble, 0.1, 0.01, 1.0, &CPreferences::m_duration},
    {"RemoteOutput", "Within Distance", kDouble, 0.5, 0.1, 5.0, &CPreferences::m_withinDistance},
    {"RemoteOutput", "LeadTime", kDouble, 0.0, 0.0, 100.0, &CPreferences::m_remoteOutputLeadTime},
    {"Gradeon", "Slope", kDouble, 0.5, -45.0, 45.0, &CPreferences::m_slope},
    {"Gradeon", "Model", kInt, 1, 0, 3, &CPreferences::m_model},
    {"Gradeon", "Mode", kInt, 0, 0, 1, &CPreferences::m_mode},
    {"Gradeon", "BladeStepSize", kDouble, 0.005, 0.0, 0.1, &CPreferences::m_bladeStepSize},
    {"Gradeon", "CoarseBladeStepSize", kDouble, 0.1, 0.0, 10.0, &CPreferences::m_coarseBladeStepSize},
    {"Gradeon", "ChevronSpacing", kDouble, 0.1, 0.0, 1.0, &CPreferences::m_chevronSpacing},
    {"Gradeon", "VDOP Warning Level", kDouble, 3.0, 0.0, 1000.0, &CPreferences::m_vdopWarningLevel},
    {"Gradeon", "Slope Adjust", kDouble, 0.0, -100.0, 100.0, &CPreferences::m_slopeAdjust},
    {"Gradeon", "Allowable CutFill Range", kDouble, 0.609601, 0.0, 1.0, &CPreferences::m_allowableCutFillRange},
    {"Gradeon", "Survey Point Density", kInt, 0, 0, 2, &CPreferences::m_surveyPointDensity},
    {"Gradeon", "Relative Offset X", kDouble, 0.0, -10000.0, 10000.0, &CPreferences::m_relativeOffsetX},
    {"Gradeon", "Relative Offset Y", kDouble, 0.0, -10000.0, 10000.0, &CPreferences::m_relativeOffsetY},
    {"Gradeon", "Relative Height", kDouble, 30.480061, -10000.0, 10000.0, &CPreferences::m_relativeHeight},
    {"Gradeon", "Enable Relative Positions", kBool, false, &CPreferences::m_enableRelativePositions},
    {"Gradeon", "Force ReBench", kBool, true, &CPreferences::m_forceReBench},
    {"Gradeon", "RemoteInput Auto", kInt, 1, 0, 2, &CPreferences::m_remoteInputAuto},
    {"Gradeon", "SurveyHeightMode", kInt, 0, 0, 1, &CPreferences::m_surveyHeightMode},
    {"Gradeon", "PresetOffset1", kDouble, 0.0, -10.0, 10.0, &CPreferences::m_presetOffset1},
    {"Gradeon", "PresetOffset2", kDouble, -0.0508, -10.0, 10.0, &CPreferences::m_presetOffset2},
    {"Gradeon", "PresetOffset3", kDouble, 0.0508, -10.0, 10.0, &CPreferences::m_presetOffset3},
    {"Gradeon", "CutFillLegendRange", kDouble, 1.0, 0.01, 10.0, &CPreferences::m_cutFillLegendRange},
    {"Debug", "HopperTestDuration", kInt, 60, 1, 1000000000, &CPreferences::m_hopperTestDuration},
    {"EngineeringPreferences", "SnapNumber", kInt, 0, 0, 99, &CPreferences::m_snapNumber},
    };
    // Appending at the end keeps the order of all three parts.
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// What the tree holds for a double: the value in single precision.
double Single(double v)
{
    // Rounds to the nearest float and widens again. 0.1 becomes 0.100000001490116, while a value a
    // float holds exactly, such as 0.5, comes back unchanged. Expected doubles need this before an
    // exact comparison with what the tree returns.
    return static_cast<double>(static_cast<float>(v));
}

// The number ConfigItem::getType() is expected to give for a kind. Strings are 3 and booleans 4,
// the reverse of their order in EKind, so the code cannot be had by adding one to the enumerator.
int TypeCode(EKind kind)
{
    switch (kind) {
    case kInt: return 1;
    case kDouble: return 2;
    case kString: return 3;
    case kBool: return 4;
    }
    // Reached only by a value that is none of the enumerators. Zero equals none of the codes
    // above, so a comparison with one of them fails.
    return 0;
}

// The text of the type attribute in a group file. A double is written as "float"; an item marked
// "double" is skipped on loading, as the test of wrong types shows.
const char* TypeName(EKind kind)
{
    switch (kind) {
    case kInt: return "integer";
    case kDouble: return "float";
    case kString: return "string";
    case kBool: return "boolean";
    }
    return "";
}

// The value text a settings file holds for a row's value.
std::string FileText(const SRow& row, double v)
{
    // Large enough for the longest number of the table: a range limit has at most eight digits
    // before the point for doubles, and ten decimals follow.
    char buffer[128];
    switch (row.kind) {
    // The cast needs a value that an int can hold. Callers with values beyond a limit must check
    // that first, as the clamp test does.
    case kInt: std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(v)); return buffer;
    // Rounded to single precision first and then printed with ten decimals, so 0.1 gives
    // "0.1000000015" and not "0.1000000000".
    case kDouble: std::snprintf(buffer, sizeof buffer, "%.10f", Single(v)); return buffer;
    case kBool: return v != 0 ? "true" : "false";
    // The argument v plays no part for strings; the text is the row's default.
    case kString: return row.text;
    }
    return "";
}

// Copies the text character by character into a new string, so an ampersand written as part of a
// replacement is not escaped a second time. An apostrophe can stay as it is, because
// WriteGroupFile puts attributes in double quotes.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Messages on the Qt channels (consistency checks, group warnings).
std::mutex g_messagesLock;
// Outlives the single test, so SetUp empties it. Access goes through g_messagesLock, because Qt
// may call the handler on whichever thread logs a message.
std::vector<std::string> g_messages;

// Installed as the Qt message handler while a test runs. It keeps the text and drops the severity
// and the source position, so tests can search by wording only.
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> guard(g_messagesLock);
    g_messages.push_back(text.toStdString());
}

// Gives each test its own temporary root and an empty message list, but leaves CSystem::create()
// to the test. That lets a test put group files in place first, which matters because the values
// are read and clamped during creation.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestroHost::Reset();
        Platform::Shell::ResetHostState();
        m_logPath = m_root.logPath();
        {
            std::lock_guard<std::mutex> guard(g_messagesLock);
            g_messages.clear();
        }
        // The list is emptied before the handler goes in, so it holds only messages of this test.
        // The handler returned here is needed again in TearDown.
        m_previousHandler = qInstallMessageHandler(CaptureMessage);
    }
    void TearDown() override
    {
        // Must come first. The capture handler is still installed, so messages logged while the
        // system object goes down are caught, and the temporary root still exists, because members
        // are destroyed only after TearDown.
        CSystem::destroy();
        // Without this CaptureMessage would stay installed for the tests of other fixtures in the
        // same program.
        qInstallMessageHandler(m_previousHandler);
        Platform::Shell::ResetHostState();
    }

    // True when at least one message since the last clearing contains the part. It is a plain
    // substring search, so a short part may match a message other than the one meant.
    static bool MessageSeen(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(g_messagesLock);
        for (const std::string& m : g_messages) {
            if (m.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    // Call this before a step whose message is to be checked; otherwise a message left by an
    // earlier step would satisfy the check.
    static void ClearMessages()
    {
        std::lock_guard<std::mutex> guard(g_messagesLock);
        g_messages.clear();
    }

    // Takes the file name from CSystem itself and places it under the temporary root, so tests do
    // not repeat the naming rule. It is called before CSystem::create() too, when a test prepares
    // its files.
    std::string GroupFile(const std::string& group) const
    {
        return m_root.path(CSystem::getConfigFileName(group.c_str()).toStdString());
    }
    // Reads the log from disk at each call, so a later call sees lines added in between.
    std::string LogText() const { return TempRoot::ReadFile(m_logPath); }

    // Writes a group file holding the given items (name, type, text).
    void WriteGroupFile(const std::string& group,
                        const std::vector<std::tuple<std::string, std::string, std::string>>& items)
    {
        // Name and text are escaped, but the group and the type are written as given, so those two
        // must hold no characters that are special in XML.
        std::string xml = "<configuration name=\"" + group + "\">\n";
        for (const auto& [name, type, text] : items)
            xml += "  <item name=\"" + XmlEscape(name) + "\" type=\"" + type + "\">" + XmlEscape(text) + "</item>\n";
        xml += "</configuration>\n";
        TempRoot::WriteFile(GroupFile(group), xml);
    }

    // The item of a group file: its type attribute and text; false when missing.
    bool FileItem(const std::string& group, const std::string& name, std::string* type, std::string* text)
    {
        tinyxml2::XMLDocument doc;
        // A file that is missing and a file that is not well-formed both end here. On a false
        // result the two output strings keep what they held before.
        if (doc.LoadFile(GroupFile(group).c_str()) != tinyxml2::XML_SUCCESS)
            return false;
        const tinyxml2::XMLElement* config = doc.FirstChildElement("configuration");
        // Looks only at direct children of the configuration element, so an item nested in another
        // item is not found. Without a configuration element the loop does not run. The first item
        // with the name wins.
        for (const tinyxml2::XMLElement* item = config ? config->FirstChildElement("item") : nullptr; item;
             item = item->NextSiblingElement("item")) {
            const char* itemName = item->Attribute("name");
            if (itemName && name == itemName) {
                const char* t = item->Attribute("type");
                // GetText returns null for an element without text, which is how an empty string
                // setting appears. Turning null into "" lets rows with an empty default compare
                // equal.
                const char* v = item->GetText();
                *type = t ? t : "";
                *text = v ? v : "";
                return true;
            }
        }
        return false;
    }

    static ConfigItem* Leaf(const std::string& key) { return CSystem::getConfigRoot()->getItem(key, false); }

    // Constructed before SetUp and destroyed after TearDown, so the directory exists for the whole
    // life of the system object.
    LoggedTempRoot m_root{14, 0, 8192};
    std::string m_logPath;
    QtMessageHandler m_previousHandler = nullptr;
};

// Gives the live entry of a boolean row, so the tests need not tell array rows from plain ones. It
// uses g_pPreferences, which must be set.
CPreferencesEntry<bool>& BoolEntry(const SRow& row)
{
    // Must be asked first: the member pointer of an array row is null.
    if (row.nmeaIndex >= 0)
        return g_pPreferences->m_nmeaMessageOutputEnable[row.nmeaIndex];
    return g_pPreferences->*std::get<BoolMember>(row.member);
}

// The leaf's value of a row, read as the row's type.
double NumericValue(ConfigItem* leaf, EKind kind)
{
    // A boolean is returned as 1 or 0 to match def. Strings yield 0, so callers compare their text
    // separately before getting here.
    switch (kind) {
    case kInt: return leaf->getIntValue();
    case kDouble: return leaf->getDoubleValue();
    case kBool: return leaf->getBoolValue() ? 1 : 0;
    case kString: break;
    }
    return 0;
}

// Starts with no group files, so Get must return the default. GetDefault and the limits keep the
// double as it was written, whereas Get passes through the tree and comes back rounded: a default
// of 0.03 reads as about 0.0299999993.
TEST_F(PreferencesTest, EveryEntryHasItsKeyTypeDefaultAndRange)
{
    CSystem::create();
    ASSERT_NE(g_pPreferences, nullptr);
    const std::vector<SRow> table = Table();
    // The loop only visits rows that exist, so a row dropped by accident would go unnoticed
    // without this count: 83 + 19 + 90 = 192. Adding or removing a row means changing the number.
    ASSERT_EQ(table.size(), 192u);
    for (const SRow& row : table) {
        SCOPED_TRACE(row.key());
        switch (row.kind) {
        case kInt: {
            CPreferencesEntry<int>& e = g_pPreferences->*std::get<IntMember>(row.member);
            EXPECT_EQ(e.GetKey(), row.key());
            EXPECT_EQ(e.GetDefault(), static_cast<int>(row.def));
            // The limits are read through pointers in the next lines, so the test must stop here
            // if the entry has no range. A plain EXPECT would go on and dereference them.
            ASSERT_TRUE(e.IsRanged());
            EXPECT_EQ(*e.GetMinValue(), static_cast<int>(row.min));
            EXPECT_EQ(*e.GetMaxValue(), static_cast<int>(row.max));
            EXPECT_EQ(e.Get(), static_cast<int>(row.def));
            break;
        }
        case kDouble: {
            CPreferencesEntry<double>& e = g_pPreferences->*std::get<DoubleMember>(row.member);
            EXPECT_EQ(e.GetKey(), row.key());
            // Exact comparison without rounding, because the default is not read from the tree.
            EXPECT_EQ(e.GetDefault(), row.def);
            ASSERT_TRUE(e.IsRanged());
            EXPECT_EQ(*e.GetMinValue(), row.min);
            EXPECT_EQ(*e.GetMaxValue(), row.max);
            EXPECT_EQ(e.Get(), Single(row.def));
            break;
        }
        case kBool: {
            CPreferencesEntry<bool>& e = BoolEntry(row);
            EXPECT_EQ(e.GetKey(), row.key());
            EXPECT_EQ(e.GetDefault(), row.def != 0);
            // A boolean entry counts as ranged, from false to true; string entries do not.
            ASSERT_TRUE(e.IsRanged());
            EXPECT_FALSE(*e.GetMinValue());
            EXPECT_TRUE(*e.GetMaxValue());
            EXPECT_EQ(e.Get(), row.def != 0);
            break;
        }
        case kString: {
            CPreferencesEntry<std::string>& e = g_pPreferences->*std::get<StringMember>(row.member);
            EXPECT_EQ(e.GetKey(), row.key());
            EXPECT_EQ(e.GetDefault(), row.text);
            EXPECT_FALSE(e.IsRanged());
            EXPECT_EQ(e.Get(), row.text);
            break;
        }
        }
    }
}

// Checks the same values in two places, the leaf in memory and the item on disk, and then the
// place of the leaf within its group.
TEST_F(PreferencesTest, AFirstStartWritesEveryDefaultToItsGroupFileInTableOrder)
{
    CSystem::create();
    // FileItem reads from disk, so the tree has to be saved before the loop.
    CSystem::saveConfiguration();
    const std::vector<SRow> table = Table();
    std::map<std::string, int> lastIndex; // per group: position of the previous row's item
    for (const SRow& row : table) {
        SCOPED_TRACE(row.key());
        ConfigItem* leaf = Leaf(row.key());
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->getType(), TypeCode(row.kind));
        if (row.kind == kString) {
            EXPECT_EQ(leaf->getStringValue(), row.text);
        } else {
            // Only doubles are rounded; ints and booleans come back exactly.
            EXPECT_EQ(NumericValue(leaf, row.kind), row.kind == kDouble ? Single(row.def) : row.def);
        }

        std::string type, text;
        ASSERT_TRUE(FileItem(row.group, row.name, &type, &text)) << GroupFile(row.group);
        EXPECT_EQ(type, TypeName(row.kind));
        EXPECT_EQ(text, FileText(row, row.def));

        // Items of a group follow the table's order.
        ConfigItem* group = CSystem::getConfigRoot()->getItem(row.group, false);
        // Finds the position by comparing pointers with the leaf already looked up. It stays -1
        // when the leaf is no direct child of the group, and then the comparison with an earlier
        // row of that group fails.
        int index = -1;
        for (int i = 0; i < group->getChildCount(); ++i) {
            if (group->getChild(i) == leaf)
                index = i;
        }
        auto previous = lastIndex.find(row.group);
        if (previous != lastIndex.end()) {
            // Positions must grow but need not be adjacent. Rows of one group may be far apart in
            // the table, as with VRController, whose FlowCal rows come long after the others.
            EXPECT_GT(index, previous->second);
        }
        lastIndex[row.group] = index;
    }
}

// Values outside the range in the files are pulled into it at start-up and
// written back; Store clamps too and reports the consistency check.
class PreferencesClampTest : public PreferencesTest, public ::testing::WithParamInterface<bool>
{
};

// Runs once with values above the maximum and once below the minimum. It first collects the values
// and writes the files, then starts the system and checks the tree and the files, and last repeats
// the excursion through Store.
TEST_P(PreferencesClampTest, OutOfRangeValuesAreClampedAtStartAndByStore)
{
    const bool above = GetParam();
    const std::vector<SRow> table = Table();
    // Collected per group because one file holds all items of a group and is written in one go.
    std::map<std::string, std::vector<std::tuple<std::string, std::string, std::string>>> files;
    // Points into table, which is const and outlives the list, so the pointers stay valid.
    std::vector<const SRow*> checked;
    for (const SRow& row : table) {
        if (!row.ranged())
            continue;
        // Half the size of the limit plus 1 leaves the range even when the limit is 0. A maximum
        // of 0.1525 gives 1.22875, a minimum of 0 gives -1. The absolute value matters for
        // negative limits: -360 gives -541, but without fabs it would be -181, which is inside.
        double outside = above ? row.max + std::fabs(row.max) * 0.5 + 1 : row.min - std::fabs(row.min) * 0.5 - 1;
        if (row.kind == kInt) {
            // Whole numbers that an int can hold.
            outside = above ? row.max + 1 : row.min - 1;
            // The sum is made in double, so it cannot overflow. A maximum of 2147483647 gives
            // 2147483648, which no int holds, and the row is skipped. The minimum of the info
            // slots, -2147483647, gives -2147483648, which still fits, so they are checked from
            // below.
            if (outside > std::numeric_limits<int>::max() || outside < std::numeric_limits<int>::min())
                continue;
        }
        files[row.group].emplace_back(row.name, TypeName(row.kind), FileText(row, outside));
        checked.push_back(&row);
    }
    // Guards against a test that passes because the conditions above skipped nearly all rows.
    ASSERT_GT(checked.size(), 100u);
    for (const auto& [group, items] : files)
        WriteGroupFile(group, items);

    // The files must be in place by now, as the values are loaded and clamped during creation.
    // Saving then puts the clamped values on disk for the check below.
    CSystem::create();
    CSystem::saveConfiguration();
    for (const SRow* row : checked) {
        SCOPED_TRACE(row->key());
        const double bound = above ? row->max : row->min;
        // A double limit comes back from the tree in single precision, so the expected value is
        // rounded as well.
        const double expected = row->kind == kDouble ? Single(bound) : bound;
        EXPECT_EQ(NumericValue(Leaf(row->key()), row->kind), expected);
        std::string type, text;
        ASSERT_TRUE(FileItem(row->group, row->name, &type, &text));
        // The limit is passed unrounded because FileText rounds doubles itself.
        EXPECT_EQ(text, FileText(*row, bound));
    }
    // Clamping at start-up is silent.
    EXPECT_FALSE(MessageSeen("Value <= *m_pMaxValue"));
    EXPECT_FALSE(MessageSeen("Value >= *m_pMinValue"));

    // At run time, a Store outside the range reports it and stores the bound.
    for (const SRow* row : checked) {
        SCOPED_TRACE(row->key());
        // Each row needs its own message; without this the message of the previous row would
        // satisfy the check at the end of the loop.
        ClearMessages();
        const double bound = above ? row->max : row->min;
        const double inside = above ? row->min : row->max; // move away from the bound first
        // One step beyond the limit, computed in double so that it can be compared with the int
        // limits before it is cast.
        const double outside = above ? row->max + 1 : row->min - 1;
        if (row->kind == kInt) {
            CPreferencesEntry<int>& e = g_pPreferences->*std::get<IntMember>(row->member);
            e.Store(static_cast<int>(inside));
            if (outside > std::numeric_limits<int>::max() || outside < std::numeric_limits<int>::min())
                continue;
            // Store tells whether the stored value changed. It is true here only because the entry
            // was just moved to the opposite limit; from the start-up state, already at this
            // limit, the clamped value would be no change.
            EXPECT_TRUE(e.Store(static_cast<int>(outside)));
            EXPECT_EQ(e.Get(), static_cast<int>(bound));
        } else {
            CPreferencesEntry<double>& e = g_pPreferences->*std::get<DoubleMember>(row->member);
            e.Store(inside);
            EXPECT_TRUE(e.Store(outside));
            EXPECT_EQ(e.Get(), Single(bound));
        }
        EXPECT_TRUE(MessageSeen(above ? "ASSERT: \"Value <= *m_pMaxValue\"" : "ASSERT: \"Value >= *m_pMinValue\""));
    }
}

// True is the run above the maximum, false the run below the minimum.
INSTANTIATE_TEST_SUITE_P(AboveAndBelow, PreferencesClampTest, ::testing::Values(true, false));

// One case of the clamp rule written out: the file says 30, the range of Swath.Width is 5 to 20,
// so the entry reads 20 and the saved text becomes "20". Only this group is saved.
TEST_F(PreferencesTest, SwathWidthOfThirtyBecomesTwenty)
{
    WriteGroupFile("Swath", {{"Width", "integer", "30"}});
    CSystem::create();
    EXPECT_EQ(g_pPreferences->m_width.Get(), 20);
    CSystem::saveConfigGroup("Swath");
    std::string type, text;
    ASSERT_TRUE(FileItem("Swath", "Width", &type, &text));
    EXPECT_EQ(text, "20");
}

// The tree first converts the text by its declared type to the type of the entry, and the range is
// applied to the result. So "abc" becomes 0 and then 5, and "12" becomes 12 and then 10.
TEST_F(PreferencesTest, WrongTypesInTheFilesAreReadWithTheTreesConversions)
{
    WriteGroupFile("Swath", {{"Width", "string", "abc"}});                  // atoi: 0, clamped to 5
    WriteGroupFile("Display", {{"Touch Screen Sound", "integer", "0"},      // false
                               {"TimeZone", "float", "-2.7"},               // truncated: -2
                               {"Language", "string", "12"}});              // 12, clamped to 10
    WriteGroupFile("Guidance", {{"SmoothedTurnRadius", "integer", "7"},     // 7.0
                                {"Nudge Increment", "string", "nan"},       // no number: the default
                                {"Kp480SwathDensity", "string", "TRUE"}});  // only "true" is true
    WriteGroupFile("Lightbar", {{"LED Brightness", "double", "3"}});        // unknown type: skipped
    WriteGroupFile("Field", {{"Headlands", "boolean", "true"}});            // 1

    CSystem::create();
    EXPECT_EQ(g_pPreferences->m_width.Get(), 5);
    // The default is true, so false shows that the integer 0 was read from the file.
    EXPECT_FALSE(g_pPreferences->m_touchScreenSound.Get());
    EXPECT_EQ(g_pPreferences->m_timeZone.Get(), -2);
    EXPECT_EQ(g_pPreferences->m_language.Get(), 10);
    EXPECT_EQ(g_pPreferences->m_smoothedTurnRadius.Get(), 7.0);
    EXPECT_EQ(g_pPreferences->m_nudgeIncrement.Get(), 0.0);
    EXPECT_FALSE(std::isnan(g_pPreferences->m_nudgeIncrement.Get()));
    EXPECT_FALSE(g_pPreferences->m_kp480SwathDensity.Get());
    // The file held 3, but an item of unknown type is treated as if it were not there, so the
    // default 5 is used.
    EXPECT_EQ(g_pPreferences->m_ledBrightness.Get(), 5);
    EXPECT_EQ(g_pPreferences->m_headlands.Get(), 1);
    // The default of this entry is also its minimum, so the value 0.0 alone does not show which
    // rule applied. The log line shows that the text was recognised as not being a number.
    EXPECT_NE(LogText().find("Guidance.Nudge Increment is not a number"), std::string::npos);
}

// The file has an item at Swath.Width that contains further items instead of a value. The entry
// then works with its default and leaves the branch alone.
TEST_F(PreferencesTest, ABranchAtAPreferenceKeyKeepsItsItems)
{
    TempRoot::WriteFile(GroupFile("Swath"),
                        "<configuration name=\"Swath\"><item name=\"Width\">"
                        "<item name=\"Left\" type=\"integer\">3</item></item></configuration>");
    CSystem::create();
    EXPECT_EQ(g_pPreferences->m_width.Get(), 10);
    // False because nothing is written: putting a value at this key would cost the branch the
    // items below it.
    EXPECT_FALSE(g_pPreferences->m_width.Store(12));
    CSystem::saveConfigGroup("Swath");
    const std::string file = TempRoot::ReadFile(GroupFile("Swath"));
    EXPECT_NE(file.find("name=\"Left\""), std::string::npos) << file;
    EXPECT_EQ(CSystem::getConfigRoot()->getInt("Swath.Width.Left", 0), 3);
}

// Set and Store return whether the setting changed. This must hold for values that went through
// the tree, in each of the four kinds.
TEST_F(PreferencesTest, SetOfAnUnchangedValueReportsNoChangeForEveryEntry)
{
    CSystem::create();
    for (const SRow& row : Table()) {
        SCOPED_TRACE(row.key());
        switch (row.kind) {
        case kInt: {
            CPreferencesEntry<int>& e = g_pPreferences->*std::get<IntMember>(row.member);
            EXPECT_FALSE(e.Set(e.Get()));
            EXPECT_FALSE(e.Store(e.Get()));
            break;
        }
        case kDouble: {
            CPreferencesEntry<double>& e = g_pPreferences->*std::get<DoubleMember>(row.member);
            // A value between the bounds that single precision cannot hold exactly.
            const double value = row.min + (row.max - row.min) * 0.1;
            const bool first = e.Set(value);
            // Compares after rounding, since that is what the tree would hold.
            // VRController.LeadTime shows why it is not simply true: a tenth of its range 0 to 10
            // is 1.0, already its default, so the first Set changes nothing. For the nudge
            // increment 0.01525 replaces 0.0 and counts as a change.
            EXPECT_EQ(first, Single(value) != Single(row.def));
            // The same unrounded value again: it differs from the rounded value in the tree but
            // rounds to it, so it is no change.
            EXPECT_FALSE(e.Set(value));
            EXPECT_FALSE(e.Store(value));
            EXPECT_FALSE(e.Set(e.Get()));
            EXPECT_EQ(e.Get(), Single(value));
            break;
        }
        case kBool: {
            CPreferencesEntry<bool>& e = BoolEntry(row);
            EXPECT_FALSE(e.Set(e.Get()));
            EXPECT_TRUE(e.Set(!e.Get()));
            break;
        }
        case kString: {
            CPreferencesEntry<std::string>& e = g_pPreferences->*std::get<StringMember>(row.member);
            // The password entries hash clear text when it is stored, so reading back "changed"
            // does not apply to them. Tests of their own cover them below.
            if (row.group == "Password")
                break;
            // Goes through QString, so the text must also survive the conversion there and back,
            // including empty texts and the backslashes in the remote input suffix.
            EXPECT_FALSE(e.Set(e.ToQString()));
            EXPECT_TRUE(e.Set("changed"));
            EXPECT_FALSE(e.Set("changed"));
            break;
        }
        }
    }
}

// The comparison must be made in single precision. Comparing the given 0.1 directly with the
// 0.100000001490116 held in the tree would report a change on each call, although the user changed
// nothing.
TEST_F(PreferencesTest, DoubleSetOfPointOneChangesOnceOnly)
{
    CSystem::create();
    CPreferencesEntry<double>& nudge = g_pPreferences->m_nudgeIncrement;
    EXPECT_TRUE(nudge.Set(0.1));
    EXPECT_EQ(nudge.Get(), Single(0.1));
    // The tree gives back 0.100000001490116: still the same setting.
    EXPECT_FALSE(nudge.Set(0.1));
    EXPECT_FALSE(nudge.Store(0.1));
    // A real change is still seen.
    EXPECT_TRUE(nudge.Set(0.11));
}

// After creation the entries hold their defaults in the cache while the tree is given other
// values. A reset that compared the default with the cache would see no difference and leave the
// changed values in the tree.
TEST_F(PreferencesTest, AResetWritesEveryDefaultEvenWhenTheTreeChangedBehindTheCache)
{
    CSystem::create();
    ConfigItem* root = CSystem::getConfigRoot();
    const std::vector<SRow> table = Table();
    // Every entry is read (cached at its default), then the tree is changed directly.
    for (const SRow& row : table) {
        switch (row.kind) {
        // Picks a value inside the range that is sure to differ from the default: the minimum, or
        // the maximum when the default is the minimum. Swath.Width gets 5 instead of 10,
        // Field.Headlands gets 47 instead of 1.
        case kInt: root->setInt(row.key(), static_cast<int>(row.def == row.min ? row.max : row.min)); break;
        case kDouble: root->setDouble(row.key(), row.def == row.min ? row.max : row.min); break;
        // Writes the opposite of the default.
        case kBool: root->setBool(row.key(), row.def == 0); break;
        case kString: root->setString(row.key(), std::string("changed behind the cache")); break;
        }
    }

    // The argument true asks for a reset; with false the stored values are kept and only
    // initialised.
    g_pPreferences->Initialize(true);
    EXPECT_FALSE(g_bPreferencesReset);

    for (const SRow& row : table) {
        SCOPED_TRACE(row.key());
        ConfigItem* leaf = Leaf(row.key());
        if (row.group == "Password") {
            // A reset of the settings keeps the passwords, held as hashes only.
            EXPECT_TRUE(PasswordHash::LooksHashed(leaf->getStringValue()));
            // The clear text put into the tree above is now a hash, and it must still match the
            // text it was made from.
            EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->*std::get<StringMember>(row.member),
                                                    "changed behind the cache"));
            continue;
        }
        if (row.kind == kString) {
            EXPECT_EQ(leaf->getStringValue(), row.text);
        } else {
            EXPECT_EQ(NumericValue(leaf, row.kind), row.kind == kDouble ? Single(row.def) : row.def);
        }
    }
}

// The flag is a global, so both forms of the call must leave it cleared. Initialize also reports
// success in both cases.
TEST_F(PreferencesTest, ResetFlagIsSetOnlyWhileInitializeRuns)
{
    CSystem::create();
    EXPECT_FALSE(g_bPreferencesReset);
    EXPECT_TRUE(g_pPreferences->Initialize(true));
    EXPECT_FALSE(g_bPreferencesReset);
    EXPECT_TRUE(g_pPreferences->Initialize(false));
    EXPECT_FALSE(g_bPreferencesReset);
}

// Changes the tree without going through the entry. Get, the conversion to int and CurrentValue
// must each give the new 9 and not the cached 1.
TEST_F(PreferencesTest, ValuesChangedInTheTreeAreSeenAtTheNextGet)
{
    CSystem::create();
    EXPECT_EQ(g_pPreferences->m_headlands.Get(), 1);
    CSystem::getConfigRoot()->setInt("Field.Headlands", 9);
    EXPECT_EQ(g_pPreferences->m_headlands.Get(), 9);
    EXPECT_EQ(static_cast<int>(g_pPreferences->m_headlands), 9);
    EXPECT_EQ(CurrentValue(g_pPreferences->m_headlands), 9);
    // Store compares with the tree, not with a stale cache.
    CSystem::getConfigRoot()->setInt("Field.Headlands", 4);
    // The cache holds 9 from the reads above while the tree now holds 4. Compared with the cache,
    // Store(9) would look like no change and the tree would keep 4.
    EXPECT_TRUE(g_pPreferences->m_headlands.Store(9));
    EXPECT_EQ(CSystem::getConfigRoot()->getInt("Field.Headlands", 0), 9);
}

// A null pointer and a null QString both mean empty text. Once the text is empty, setting "" is no
// change.
TEST_F(PreferencesTest, TextSetOfNullStoresEmptyText)
{
    CSystem::create();
    CPreferencesEntry<std::string>& client = g_pPreferences->m_client;
    EXPECT_EQ(client.ToQString(), QString("MidWest"));
    const char* none = nullptr;
    EXPECT_TRUE(client.Set(none));
    EXPECT_EQ(client.Get(), "");
    // The entry holds the characters as they are; escaping is a matter of the file only.
    EXPECT_TRUE(client.Set(QString("Fields & <Co>")));
    EXPECT_EQ(client.Get(), "Fields & <Co>");
    EXPECT_TRUE(client.Set(QString()));
    EXPECT_EQ(client.Get(), "");
    EXPECT_FALSE(client.Set(""));
}

// The entry itself works in memory, with its default, range and stored value, although its group
// has no file. The Qt message at Init is the sign that the value will not outlast the program.
TEST_F(PreferencesTest, AGroupOutsideTheTableIsReportedAndNeverSaved)
{
    CSystem::create();
    CPreferencesEntry<int> entry;
    entry.Init("NoSuchGroup", "Setting", 3, 0, 5, false);
    EXPECT_TRUE(MessageSeen("Pref/Config group not being saved!  NoSuchGroup"));
    EXPECT_EQ(entry.Get(), 3);
    EXPECT_TRUE(entry.Store(4));
    EXPECT_EQ(entry.Get(), 4);
    // The save has to run first, otherwise finding no file for the group would prove nothing.
    CSystem::saveConfiguration();
    for (const auto& file : std::filesystem::recursive_directory_iterator(m_root.dir()))
        EXPECT_EQ(file.path().filename().string().find("NoSuchGroup"), std::string::npos);
}

// The default 30 lies outside 5 to 20. The entry keeps it as its default, but the value it gives
// out is clamped to 20, and the log reports the mismatch.
TEST_F(PreferencesTest, ADefaultOutsideItsRangeIsReported)
{
    CSystem::create();
    CPreferencesEntry<int> entry;
    entry.Init("Swath", "Test Width", 30, 5, 20, false);
    EXPECT_NE(LogText().find("DEFAULT PERFERENCE VALUE OUT OF RANGE!!!"), std::string::npos);
    EXPECT_EQ(entry.GetDefault(), 30);
    EXPECT_EQ(entry.Get(), 20);
}

// Comparisons with NaN are false, so a check against the two limits alone would let it pass. It is
// replaced by the default. Infinity does compare and is clamped like other large values.
TEST_F(PreferencesTest, NotANumberIsNeverStored)
{
    CSystem::create();
    CPreferencesEntry<double>& radius = g_pPreferences->m_smoothedTurnRadius;
    // Moves off the default first. The 10.0 expected below then shows a return to the default, not
    // that the previous value was kept.
    radius.Store(50.0);
    radius.Store(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(radius.Get(), 10.0);
    radius.Store(std::numeric_limits<double>::infinity());
    EXPECT_EQ(radius.Get(), 200.0);
}

// Here CSystem::create() is not called, so there is no tree to read. The object registers itself
// in g_pPreferences, its entries answer with their defaults, and a read by key returns the
// fallback of the caller, 7, and not the 10 of the entry.
TEST_F(PreferencesTest, EntriesWithoutASystemObjectUseTheirDefaults)
{
    CPreferences preferences;
    EXPECT_EQ(g_pPreferences, &preferences);
    EXPECT_EQ(preferences.m_width.Get(), 10);
    EXPECT_EQ(preferences.m_farm.Get(), "Average Farm");
    EXPECT_EQ(CPreferences::ReadInt("Swath.Width", 7), 7);
}

// The function that first reads a missing key also fixes the type of the new leaf, as the type
// codes below show. The double comes back rounded because it is read from the tree.
TEST_F(PreferencesTest, ReadsByKeyCreateTheMissingLeafWithTheDefault)
{
    CSystem::create();
    EXPECT_EQ(CPreferences::ReadInt("Map.Extra Int", 7), 7);
    EXPECT_EQ(CPreferences::ReadDouble("Map.Extra Double", 0.1), Single(0.1));
    EXPECT_TRUE(CPreferences::ReadBool("Map.Extra Bool", true));
    EXPECT_EQ(CPreferences::ReadString("Map.Extra Text", "abc"), "abc");
    EXPECT_EQ(Leaf("Map.Extra Int")->getType(), 1);
    EXPECT_EQ(Leaf("Map.Extra Double")->getType(), 2);
    EXPECT_EQ(Leaf("Map.Extra Bool")->getType(), 4);
    EXPECT_EQ(Leaf("Map.Extra Text")->getType(), 3);
    // An existing leaf is read in its own type.
    EXPECT_EQ(CPreferences::ReadInt("Map.Extra Text", 5), 0);
}

// Four threads read while this thread changes the text 500 times. A read may see an old or a new
// name but must see a whole one, so all 8000 reads have to pass the check.
TEST_F(PreferencesTest, ReadersOnManyThreadsWhileTheTextChanges)
{
    CSystem::create();
    CPreferencesEntry<std::string>& operatorName = g_pPreferences->m_operatorName;
    std::vector<std::thread> readers;
    std::atomic<int> seen{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const std::string name = operatorName.Get();
                // Names written below start with "Operator "; the other text allowed is the
                // default, seen before the first Set.
                if (name.rfind("Operator ", 0) == 0 || name == "Robin Tiller")
                    ++seen;
            }
        });
    }
    // A text too long for the buffer inside std::string lives on the heap, so a reader copying it
    // without protection could touch memory already freed.
    for (int i = 0; i < 500; ++i)
        operatorName.Set(("Operator " + std::to_string(i) + " with a long name past the small buffer").c_str());
    // The readers use local variables by reference, so they must end before the function returns,
    // and before the count is compared.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(seen.load(), 4 * 2000);
}

// ---- Passwords ---------------------------------------------------------

TEST_F(PreferencesTest, PasswordsFromAnOldFileAreHashedAtStartAndStillAccepted)
{
    WriteGroupFile("Password", {{"Master", "string", "m4ster secret"}, {"Admin", "string", "adm1n"}});
    CSystem::create();
    // Read directly after creation with no save in between, so the start itself must have replaced
    // the clear text on disk.
    const std::string file = TempRoot::ReadFile(GroupFile("Password"));
    EXPECT_EQ(file.find("m4ster secret"), std::string::npos) << file;
    EXPECT_EQ(file.find("adm1n"), std::string::npos) << file;
    EXPECT_TRUE(PasswordHash::LooksHashed(g_pPreferences->m_master.Get()));
    EXPECT_TRUE(PasswordHash::LooksHashed(g_pPreferences->m_admin.Get()));

    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_master, "m4ster secret"));
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "adm1n"));
    // A password counts only for the entry it belongs to, and the comparison is exact: the master
    // password, a trailing space and an empty text all fail.
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, "m4ster secret"));
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, "adm1n "));
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, ""));
}

// Writing to the tree directly bypasses the hashing that the entry does on Set, which leaves clear
// text behind a running system. The first successful check replaces it with a hash.
TEST_F(PreferencesTest, AClearTextPasswordReloadedIntoTheTreeIsAcceptedOnceThenHashed)
{
    CSystem::create();
    CSystem::getConfigRoot()->setString("Password.Admin", std::string("legacy"));
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, "wrong"));
    EXPECT_EQ(g_pPreferences->m_admin.Get(), "legacy"); // a wrong guess changes nothing
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "legacy"));
    const std::string stored = g_pPreferences->m_admin.Get();
    EXPECT_TRUE(PasswordHash::LooksHashed(stored));
    // This time the check runs against the stored hash, so the replacement must have been made
    // from the right text.
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "legacy"));
    EXPECT_EQ(TempRoot::ReadFile(GroupFile("Password")).find("legacy"), std::string::npos);
}

TEST_F(PreferencesTest, SetPasswordStoresOnlyASaltedHash)
{
    CSystem::create();
    ASSERT_TRUE(CPreferences::SetPassword(g_pPreferences->m_master, "Tr4ctor&Co"));
    const std::string first = g_pPreferences->m_master.Get();
    EXPECT_TRUE(PasswordHash::LooksHashed(first));
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_master, "Tr4ctor&Co"));
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_master, "tr4ctor&Co"));

    // The same password again gets a new salt.
    ASSERT_TRUE(CPreferences::SetPassword(g_pPreferences->m_master, "Tr4ctor&Co"));
    // Equal passwords give different stored texts because the salt differs. Two stored values
    // therefore cannot be compared to find out whether the passwords are equal; only CheckPassword
    // can tell.
    EXPECT_NE(g_pPreferences->m_master.Get(), first);
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_master, "Tr4ctor&Co"));

    const std::string file = TempRoot::ReadFile(GroupFile("Password"));
    EXPECT_EQ(file.find("Tr4ctor"), std::string::npos) << file;
    EXPECT_NE(file.find("pbkdf2-sha256$"), std::string::npos) << file;

    // An empty password is refused, and the refusal leaves the installed one in force.
    EXPECT_FALSE(CPreferences::SetPassword(g_pPreferences->m_master, ""));
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_master, "Tr4ctor&Co"));
}

// Set on a password entry must hash as SetPassword does, so code that treats it as an ordinary
// text setting does not leave clear text in the tree or the file.
TEST_F(PreferencesTest, ClearTextStoredThroughTheEntryIsHashedToo)
{
    CSystem::create();
    EXPECT_TRUE(g_pPreferences->m_admin.Set("typed in a form"));
    EXPECT_TRUE(PasswordHash::LooksHashed(g_pPreferences->m_admin.Get()));
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "typed in a form"));
    CSystem::saveConfigGroup("Password");
    EXPECT_EQ(TempRoot::ReadFile(GroupFile("Password")).find("typed in a form"), std::string::npos);
}

// An empty stored value means that no password is installed. It must not match an empty guess, or
// an entry without a password would be open to everyone.
TEST_F(PreferencesTest, NoInstalledOrADamagedPasswordMatchesNothing)
{
    CSystem::create();
    EXPECT_EQ(g_pPreferences->m_admin.Get(), "");
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, ""));
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, "anything"));

    CSystem::getConfigRoot()->setString("Password.Admin", std::string("pbkdf2-sha256$10000$zz$00"));
    // The guess equals the stored text exactly and still fails. Text that begins like a hash but
    // cannot be read as one must not be taken for a clear text password from an old file.
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, "pbkdf2-sha256$10000$zz$00"));
    EXPECT_NE(LogText().find("Password.Admin is damaged"), std::string::npos);
}

} // namespace

// With the system object: the converter follows Units.GlobalSettingsUnits
// and Units.SpeedUnitsAreKnots.
class UnitsConverterPreferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        // A fatal failure in SetUp keeps the test body from running, so the body can use the
        // pointer without checking it.
        ASSERT_NE(g_pPreferences, nullptr);
    }
    // Runs before m_root is destroyed, so the system object still has its directory while it goes
    // down.
    void TearDown() override { CSystem::destroy(); }
    LoggedTempRoot m_root;
};

// Checks three ways a converter gets its units: from the system object at start, from the
// preferences on request, and directly by its owner.
TEST_F(UnitsConverterPreferences, FollowsThePreferences)
{
    CUnitsConverter* system = CSystem::getUnitsConverter();
    ASSERT_NE(system, nullptr);
    // Units.GlobalSettingsUnits defaults to 1 and the knots setting to false, which gives feet and
    // inches with miles per hour.
    EXPECT_EQ(system->GetDistanceUnits(), eImperialFeetAndInches);
    EXPECT_EQ(system->GetSpeedUnits(), eMph);

    g_pPreferences->m_globalSettingsUnits.Set(0);
    g_pPreferences->m_speedUnitsAreKnots.Set(true);
    CUnitsConverter converter;
    // This converter is separate from the one the system object owns, so the preferences are
    // applied to it explicitly.
    PreferenceAccess::ApplyUnitsPreference(converter);
    EXPECT_EQ(converter.GetDistanceUnits(), eMeters);
    EXPECT_EQ(converter.GetSpeedUnits(), eKnots);
    // The speed goes in as km/h. A knot is 1.852 km/h, so 18.52 makes 10 knots, shown with the one
    // decimal asked for.
    EXPECT_EQ(converter.FormatSpeed(18.52, 1).toStdString(), "10.0 knt");

    g_pPreferences->m_globalSettingsUnits.Set(2);
    g_pPreferences->m_speedUnitsAreKnots.Set(false);
    // Applied again after the change, so that the same object moves from metres and knots to
    // decimal feet and miles per hour.
    PreferenceAccess::ApplyUnitsPreference(converter);
    EXPECT_EQ(converter.GetDistanceUnits(), eImperialDecimalFeet);
    EXPECT_EQ(converter.GetSpeedUnits(), eMph);
    // Sets the system on this converter alone while the preference stays 2. Knots were switched
    // off before, so the speed follows the system to km/h.
    converter.SetUnitsSystem(0);
    EXPECT_EQ(converter.GetSpeedUnits(), eKph);

    // A converter of its own is told its system; speeds stay in knots when they were.
    CUnitsConverter told;
    told.SetUnitsSystem(0, true);
    // The second argument is left out here, and the knots chosen by the call before remain. Only
    // the distance unit follows the new system.
    told.SetUnitsSystem(2);
    EXPECT_EQ(told.GetDistanceUnits(), eImperialDecimalFeet);
    EXPECT_EQ(told.GetSpeedUnits(), eKnots);
}
