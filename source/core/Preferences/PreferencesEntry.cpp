/*
 * Builds the preference store and guards its passwords. Constructing a CPreferences publishes it
 * through g_pPreferences, then binds each member entry to a group, a name, a default and a range,
 * and last replaces clear-text passwords with hashes and saves their group. The static style reads
 * by key take another path: they go straight to the ConfigStore tree, create a missing leaf from
 * the caller's default and use none of the entries. Password checks and changes both end in the
 * same order, with the hash written to the entry first and its group saved after.
 */
#include "core/Preferences/PreferencesEntry.h"

#include "utilities/PasswordHash.h"

#include <mutex>
#include <set>

// Does not own the store. It is set by the constructor and cleared by the destructor, and the
// readers in PreferenceAccess test it for null and then fall back to their own defaults.
CPreferences* g_pPreferences = nullptr;
// Initialize sets this from its argument before the first Init and clears it after the last, so a
// request to reset does not outlast that one pass.
bool g_bPreferencesReset = false;

namespace PreferencesDetail {

// Turns clear text into a hash and hands back anything else as it came. A value that already looks
// hashed is not hashed a second time, which would make the real password stop matching, and an
// empty value stays empty so that it still reads as no password.
std::string ProtectSecret(const std::string& value)
{
    if (value.empty() || PasswordHash::LooksHashed(value))
        return value;
    // Latin-1 maps each byte to the one character with the same code, so byte 0xE9 becomes U+00E9
    // and no byte sequence is rejected, as could happen with UTF-8. Passing the size keeps any
    // zero byte inside the text.
    return PasswordHash::Hash(QString::fromLatin1(value.data(), static_cast<int>(value.size())));
}

namespace {

// Each damaged key is reported once: entries are read for every fix.
bool FirstReport(const std::string& key)
{
    // Both statics live until the program ends and the set is not emptied, so a key stays quiet
    // for the rest of the run, even if it is repaired and damaged again.
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    // The second member of the result is true only if the key was not in the set yet. Test and
    // insertion are one step under the lock, so two threads reading the same damaged key cannot
    // both get true. The lock is released on return, before the caller writes to the log.
    return reported.insert(key).second;
}

} // namespace

// Only writes the log line; handing out the default is up to the caller, as ReadByKey does right
// after this call.
void ReportBranchAtKey(const std::string& key)
{
    if (FirstReport(key))
        CProgramLog::Log(eLogWarning, "Preference %s is a branch with items in its file: its default is used and the items are kept",
                         key.c_str());
}

void ReportNotANumber(const std::string& key)
{
    // The suffix gives this message its own place in the set shared with ReportBranchAtKey. A key
    // reported as a branch under "Map.InfoSlot1" can still be reported once as
    // "Map.InfoSlot1#nan"; without the suffix the first message would silence the other. The log
    // shows the key without it.
    if (FirstReport(key + "#nan"))
        CProgramLog::Log(eLogWarning, "Preference %s is not a number: its default is used", key.c_str());
}

} // namespace PreferencesDetail

namespace {

// A read by key as the entries do it: a missing leaf is created holding the
// default (with the type of T) and the leaf's value is returned in T.
template <typename T>
T ReadByKey(const std::string& key, const T& defaultValue)
{
    ConfigItem* root = ConfigStore::Root();
    // With no tree there is nowhere to keep a value, so the caller gets its default and nothing is
    // created.
    if (!root)
        return defaultValue;
    // Looks without creating first, so that a leaf already present can be told from a new one.
    // Only a new one may receive the default; writing it in both cases would wipe the stored
    // setting.
    ConfigItem* leaf = root->getItem(key, false);
    if (!leaf) {
        leaf = root->getItem(key, true);
        // Creation can fail too. The default is then returned but not stored, and the next read
        // tries again.
        if (!leaf)
            return defaultValue;
        // The default goes into a plain leaf only. If the node turns out to be a branch, it is
        // left as it is and the test below deals with it.
        if (!PreferencesDetail::IsBranch(leaf))
            PreferencesDetail::WriteLeaf(leaf, PreferencesDetail::ToStored(defaultValue));
    }
    // Serves both ways of getting here, the item found and the item just created. A branch has
    // items below it instead of a value to convert, so the default stands in for it.
    if (PreferencesDetail::IsBranch(leaf)) {
        PreferencesDetail::ReportBranchAtKey(key);
        return defaultValue;
    }
    // The null pointer carries only a type: a return type alone cannot select a ReadLeaf, while an
    // argument of type T* can. A leaf created above is read back here too, so the first read and
    // later ones take the same conversion.
    return PreferencesDetail::ReadLeaf(leaf, static_cast<T*>(nullptr));
}

} // namespace

// No range is applied, because ReadByKey receives only a key and a default. An entry set up in
// Initialize has a minimum and a maximum; a caller of this function has to check the limits
// itself.
int CPreferences::ReadInt(const std::string& key, int defaultValue)
{
    return ReadByKey<int>(key, defaultValue);
}

// The function called decides the type of a newly created leaf, not the literal passed: ReadDouble
// with a default of 5 stores 5.0 as a double, while ReadInt with the same default stores an int.
double CPreferences::ReadDouble(const std::string& key, double defaultValue)
{
    return ReadByKey<double>(key, defaultValue);
}

bool CPreferences::ReadBool(const std::string& key, bool defaultValue)
{
    return ReadByKey<bool>(key, defaultValue);
}

// Returns its own string, so the result stays valid when the tree changes later.
std::string CPreferences::ReadString(const std::string& key, const std::string& defaultValue)
{
    return ReadByKey<std::string>(key, defaultValue);
}

CPreferences::CPreferences()
{
    // Set before Initialize so that code reached from the Init calls finds this object through the
    // global. An entry is ready for use through it only once its own Init has run. A second
    // instance takes the global over from the first.
    g_pPreferences = this;
    Initialize(false);
}

CPreferences::~CPreferences()
{
    // The comparison protects a newer instance. If A is built and then B, the global points to B;
    // destroying A leaves it alone, and destroying B sets it to null.
    if (g_pPreferences == this)
        g_pPreferences = nullptr;
}

// Each Init call gives the group, the name, the default, the minimum, the maximum and a flag that
// is true for the string entries and false for the others. Swath Width, for example, defaults to
// 10 within 5 to 20, and a bool uses false and true as its range. Group and name form the key in
// the file, so changing either one leaves the value stored under the old key unread.
bool CPreferences::Initialize(bool reset)
{
    // Has to come before the first Init, or the entries set up ahead of it would not see the
    // request.
    g_bPreferencesReset = reset;

    m_version.Init("Application", "Version", 0.0, 0.0, 99.0, false);
    m_width.Init("Swath", "Width", 10, 5, 20, false);
    m_logOn.Init("Coverage", "Log On", false, false, true, false);
    m_spraySwitch.Init("Boom", "Spray Switch", true, false, true, false);
    m_operatorName.Init("Planting", "Operator Name", "Robin Tiller", "", "", true);
    // PreferenceAccess::SpeedInKnots falls back to false when there is no store. Keep the two
    // alike, or the speed unit changes as soon as the store exists.
    m_speedUnitsAreKnots.Init("Units", "SpeedUnitsAreKnots", false, false, true, false);
    m_qwertyKeyboard.Init("Display", "QwertyKeyboard", false, false, true, false);
    // The same default, 1, is written in PreferenceAccess::UnitsSystem for the time before the
    // store exists, and the two have to agree. The range 0 to 2 covers the three systems
    // ApplyUnitsPreference can select.
    m_globalSettingsUnits.Init("Units", "GlobalSettingsUnits", 1, 0, 2, false);
    m_deviceDescription.Init("System", "DeviceDescription", "", "", "", true);
    m_steerline.Init("VehicleGPS", "Steerline", true, false, true, false);
    m_remoteLoggingType.Init("Ports", "Remote Logging Type", 0, 0, 2, false);
    // Holds a code from 0 to 5, not a rate in baud; the data bits, parity and stop bits below are
    // small codes as well.
    m_nmeaBaudRate.Init("Ports", "NMEA Baud rate", 4, 0, 5, false);
    m_nmeaDataBits.Init("Ports", "NMEA Data bits", 3, 0, 3, false);
    m_nmeaParity.Init("Ports", "NMEA Parity", 0, 0, 2, false);
    m_nmeaStopBits.Init("Ports", "NMEA Stop bits", 0, 0, 2, false);
    m_remoteInputPrefix.Init("RemoteDataInput", "Remote Input Prefix", "", "", "", true);
    // The doubled backslashes put the six visible characters \0D\0A into the value, not two
    // control bytes, so whoever uses the entry has to translate them.
    m_remoteInputSuffix.Init("RemoteDataInput", "Remote Input Suffix", "\\0D\\0A", "", "", true);
    m_remoteInputInterval.Init("RemoteDataInput", "Remote Input Interval", 60, 0, 3600, false);
    m_auxController.Init("Controllers", "AuxController", "None", "", "", true);
    m_defaultRate.Init("VRController", "DefaultRate", 130.0, 0.0, 10000000.0, false);
    m_activeChannelName.Init("VRController", "ActiveChannelName", "1", "", "", true);
    m_vrControllerLeadTime.Init("VRController", "LeadTime", 1.0, 0.0, 10.0, false);
    m_prescriptionScaleFactor0.Init("VRController", "PrescriptionScaleFactor0", 0.0, 0.0, 1000.0, false);
    m_prescriptionScaleFactor1.Init("VRController", "PrescriptionScaleFactor1", 0.0, 0.0, 1000.0, false);
    m_prescriptionScaleFactor2.Init("VRController", "PrescriptionScaleFactor2", 0.0, 0.0, 1000.0, false);
    m_prescriptionScaleFactor3.Init("VRController", "PrescriptionScaleFactor3", 0.0, 0.0, 1000.0, false);
    m_whenOffPrescription0.Init("VRController", "WhenOffPrescription0", 1, 0, 2, false);
    m_whenOffPrescription1.Init("VRController", "WhenOffPrescription1", 1, 0, 2, false);
    m_whenOffPrescription2.Init("VRController", "WhenOffPrescription2", 1, 0, 2, false);
    m_whenOffPrescription3.Init("VRController", "WhenOffPrescription3", 1, 0, 2, false);
    m_boomSwitchingThreshold.Init("VRController", "Boom Switching Threshold", 99.0, 1.0, 99.0, false);
    m_boomSwitchingEnabled.Init("VRController", "Boom Switching Enabled", true, false, true, false);
    m_turnOffWhenStopped.Init("VRController", "TurnOffWhenStopped", true, false, true, false);
    m_rawsonStepSize.Init("VRController", "RawsonStepSize", 1, 0, 2, false);
    m_stepSize.Init("VRController", "StepSize", 1.0, 0.0, 1000.0, false);
    m_vrDickeyJohnApplicationType.Init("VRController", "VRDickeyJohnApplicationType", 0, 0, 2, false);
    m_onOverlap.Init("VRController", "On Overlap", 1.0, -79.248158, 79.248158, false);
    m_offOverlap.Init("VRController", "Off Overlap", 0.0, -79.248158, 79.248158, false);
    // The next three defaults belong together: the tank starts full, with the current volume equal
    // to the full 1892.706, and the warning level is a tenth of that, 189.2706. Changing one calls
    // for a look at the others.
    m_fullTankVolume.Init("VRController", "Full Tank Volume", 1892.706, 0.0, 100000.0, false);
    // Unlike the full volume, this range reaches below zero, so a tank counted down past empty
    // still holds a valid value.
    m_currentTankVolume.Init("VRController", "Current Tank Volume", 1892.706, -100000.0, 100000.0, false);
    m_warningLevel.Init("VRController", "Warning Level", 189.2706, 0.0, 100000.0, false);
    m_nalveValveType.Init("VRController", "NalveValveType", 0, 0, 10, false);
    m_nalveFlowmeterCalibration.Init("VRController", "NalveFlowmeterCalibration", 1081.55, 0.0, 99999.0, false);
    m_nalveAllowableError.Init("VRController", "NalveAllowableError", 2, 0, 9, false);
    m_nalveValveResponse1.Init("VRController", "NalveValveResponse1", 100, 10, 100, false);
    m_nalveValveResponse2.Init("VRController", "NalveValveResponse2", 24, 8, 50, false);
    m_nalveResponseThreshold.Init("VRController", "NalveResponseThreshold", 3, 0, 200, false);
    m_nalvePwmFrequency.Init("VRController", "NalvePwmFrequency", 100, 1, 1000, false);
    m_nalveZeroFlowOffset.Init("VRController", "NalveZeroFlowOffset", 30, 0, 100, false);
    m_nalvePwmGain.Init("VRController", "NalvePwmGain", 1585.0, 16.0, 158520.0, false);
    m_nalveMinFlow.Init("VRController", "NalveMinFlow", 0, 0, 16667, false);
    m_nalveCloseValveOnZeroFlow.Init("VRController", "NalveCloseValveOnZeroFlow", false, false, true, false);
    m_nalveFlowControlDelay.Init("VRController", "NalveFlowControlDelay", 1, 0, 10, false);
    m_nalvePressureSensorEnabled.Init("VRController", "NalvePressureSensorEnabled", false, false, true, false);
    m_nalveSecondPressureSensorEnabled.Init("VRController", "NalveSecondPressureSensorEnabled", false, false, true, false);
    m_nalvePresssureSlope.Init("VRController", "NalvePresssureSlope", 4309.0, 0.0, 64255.0, false);
    m_nalveSecondPresssureSlope.Init("VRController", "NalveSecondPresssureSlope", 4309.0, 0.0, 64255.0, false);
    m_nalveRate1.Init("VRController", "NalveRate1", 187080.0, 0.0, 5000000.0, false);
    m_nalveRate2.Init("VRController", "NalveRate2", 168370.0, 0.0, 5000000.0, false);
    m_nalveRateIncrement.Init("VRController", "NalveRateIncrement", 3790.0, 0.0, 100000.0, false);
    m_valveLatency.Init("VRController", "Valve Latency", 0.0, 0.0, 10.0, false);
    m_valveLatencyOff.Init("VRController", "Valve Latency Off", 0.0, 0.0, 10.0, false);
    m_simulationMode.Init("SteerlineController", "Simulation Mode", false, false, true, false);
    // This name also occurs in the ImplementController group, as does Steering Aggressiveness
    // further down. Only the group keeps the two values apart. Both models start at the same
    // constant, which stands for no model.
    m_steerlineControllerVehicleModel.Init("SteerlineController", "Vehicle Model", kNoVehicleModel, "", "", true);
    m_implementControllerVehicleModel.Init("ImplementController", "Vehicle Model", kNoVehicleModel, "", "", true);
    // Must stay equal to the fallback in PreferenceAccess::SharedRadio, which is true.
    m_sharedRadio.Init("ImplementController", "SharedRadio", true, false, true, false);
    m_endOfRowDist.Init("SteerlineController", "End of Row Dist", 50.0, 9.144, 100.584, false);
    m_operatorAlertTimeout.Init("SteerlineController", "Operator Alert Timeout", 300, 180, 900, false);
    m_swathChangeoverPoint.Init("SteerlineController", "Swath Changeover Point", 0, 0, 1, false);
    m_controlCoverageLog.Init("SteerlineController", "Control Coverage Log", false, false, true, false);
    m_steerlineControllerSteeringAggressiveness.Init("SteerlineController", "Steering Aggressiveness", 0.5, 0.0, 1.0, false);
    m_implementControllerSteeringAggressiveness.Init("ImplementController", "Steering Aggressiveness", 0.5, 0.0, 1.0, false);
    m_twoStageEngage.Init("ImplementController", "Two Stage Engage", false, false, true, false);
    m_nudgeIncrement.Init("Guidance", "Nudge Increment", 0.0, 0.0, 0.1525, false);
    m_smoothedTurnRadius.Init("Guidance", "SmoothedTurnRadius", 10.0, 5.0, 200.0, false);
    m_kp480SwathDensity.Init("Guidance", "Kp480SwathDensity", false, false, true, false);
    m_curveSmoothing.Init("Guidance", "CurveSmoothing", true, false, true, false);
    m_lookAheadTime.Init("Lightbar", "Look ahead time", 0.0, 0.0, 5.0, false);
    m_innerLEDSpacing.Init("Lightbar", "Inner LED Spacing", 0.03, 0.001, 0.6, false);
    m_correctionMode.Init("Lightbar", "Correction Mode", 0, 0, 1, false);
    m_ledBrightness.Init("Lightbar", "LED Brightness", 5, 1, 5, false);
    m_textMessage.Init("Lightbar", "Text Message", 0, 0, 2, false);
    m_mountMode.Init("Lightbar", "Mount Mode", 0, 0, 1, false);
    // Makes one entry per message, numbered from zero, so the first is "NMEA Message Output #0
    // Enable". Raising the count adds keys at the end and leaves the existing ones as they are.
    for (int i = 0; i < kNmeaMessageOutputCount; ++i) {
        const std::string name = "NMEA Message Output #" + std::to_string(i) + " Enable";
        // The text behind c_str() lives only until the end of this pass, so Init has to copy the
        // name and must not keep the pointer.
        m_nmeaMessageOutputEnable[i].Init("GPSReceiver", name.c_str(), false, false, true, false);
    }
    m_nmeaOutputBaudRate.Init("GPSReceiver", "NMEA Output Baud Rate", 2, 0, 5, false);
    m_nmeaOutputMessageRate.Init("GPSReceiver", "NMEA Output Message Rate", 0, 0, 7, false);
    m_client.Init("FieldDetails", "Client", "MidWest", "", "", true);
    m_farm.Init("FieldDetails", "Farm", "Average Farm", "", "", true);
    m_field.Init("FieldDetails", "Field", "Front Corn", "", "", true);
    m_event.Init("FieldDetails", "Event", "Planting", "", "", true);
    m_pattern.Init("Field", "Pattern", 0, 0, 5, false);
    m_aHeading.Init("Field", "A+ Heading", 0.0, -360.0, 360.0, false);
    m_headlands.Init("Field", "Headlands", 1, 1, 47, false);
    m_recordFreeForm.Init("Field", "RecordFreeForm", false, false, true, false);
    m_autoDetectUTurn.Init("Field", "AutoDetectUTurn", true, false, true, false);
    m_tightTurnAngle.Init("Field", "TightTurnAngle", 90.0, 5.0, 180.0, false);
    m_tightTurnLookAheadTime.Init("Field", "TightTurnLookAheadTime", 5.0, 0.0, 60.0, false);
    m_trackLoggingDistance.Init("EngineeringPreferences", "TrackLoggingDistance", 50.0, 0.0, 999999.0, false);
    m_trackLoggingTime.Init("EngineeringPreferences", "TrackLoggingTime", 5.0, 0.0, 999.0, false);
    m_plotSwathPoints.Init("EngineeringPreferences", "PlotSwathPoints", false, false, true, false);
    m_fileIndex.Init("Implement", "FileIndex", 0, 0, 500, false);
    m_onlineSpringiness.Init("Implement", "OnlineSpringiness", 0.1, 0.0, 1.0, false);
    m_vehicleUp.Init("Map", "Vehicle Up", true, false, true, false);
    m_master.Init("Password", "Master", "", "", "", true);
    m_admin.Init("Password", "Admin", "", "", "", true);
    m_activeFeatureName1.Init("Features", "ActiveFeatureName1", "", "", "", true);
    // The maximum is the largest signed 32-bit value, so every id from zero up that fits an int is
    // in range.
    m_activeFeatureId1.Init("Features", "ActiveFeatureId1", 0, 0, 2147483647, false);
    m_activeFeatureIType1.Init("Features", "ActiveFeatureIType1", 0, 0, 255, false);
    m_activeFeatureName2.Init("Features", "ActiveFeatureName2", "", "", "", true);
    m_activeFeatureId2.Init("Features", "ActiveFeatureId2", 0, 0, 2147483647, false);
    m_activeFeatureIType2.Init("Features", "ActiveFeatureIType2", 0, 0, 255, false);
    m_activeFeatureName3.Init("Features", "ActiveFeatureName3", "", "", "", true);
    m_activeFeatureId3.Init("Features", "ActiveFeatureId3", 0, 0, 2147483647, false);
    m_activeFeatureIType3.Init("Features", "ActiveFeatureIType3", 0, 0, 255, false);
    m_activeFeatureName4.Init("Features", "ActiveFeatureName4", "", "", "", true);
    m_activeFeatureId4.Init("Features", "ActiveFeatureId4", 0, 0, 2147483647, false);
    m_activeFeatureIType4.Init("Features", "ActiveFeatureIType4", 0, 0, 255, false);
    m_alarmRadius.Init("Features", "AlarmRadius", 1.0, 0.0, 10.0, false);
    m_warningRadius.Init("Features", "WarningRadius", 2.0, 0.0, 10.0, false);
    m_vechicleIcon.Init("Map", "VechicleIcon", 0, 0, 5, false);
    m_vechicleColour.Init("Map", "VechicleColour", 0, 0, 5, false);
    m_heightVariation.Init("Coverage", "HeightVariation,", 0.5, 0.0, 10.0, false);
    m_isNorthUp.Init("Map", "IsNorthUp", false, false, true, false);
    m_pointFeatures.Init("Map", "PointFeatures", 1, 0, 2, false);
    m_lineAndAreaFeatures.Init("Map", "LineAndAreaFeatures", 1, 0, 2, false);
    // The bounds are symmetric and stop one short of the lowest 32-bit value, which has no
    // positive counterpart. Negative numbers are in range on purpose of the info bar slots too,
    // whose default is -1.
    m_infoSlot1.Init("Map", "InfoSlot1", 1, -2147483647, 2147483647, false);
    m_infoSlot2.Init("Map", "InfoSlot2", 2, -2147483647, 2147483647, false);
    m_infoSlot3.Init("Map", "InfoSlot3", 3, -2147483647, 2147483647, false);
    m_infoSlot4.Init("Map", "InfoSlot4", 5, -2147483647, 2147483647, false);
    m_infoSlot5.Init("Map", "InfoSlot5", 7, -2147483647, 2147483647, false);
    m_infoBarSlot1.Init("Map", "InfoBarSlot1", -1, -2147483647, 2147483647, false);
    m_infoBarSlot2.Init("Map", "InfoBarSlot2", -1, -2147483647, 2147483647, false);
    m_statusItemsTimeout.Init("Map", "StatusItemsTimeout", 30, 0, 60, false);
    m_language.Init("Display", "Language", 0, 0, 10, false);
    m_timeZone.Init("Display", "TimeZone", 0, -13, 13, false);
    // The defaults of the alarm, warning and track logging sounds (off) and of the two SonAlert
    // entries (on) are repeated as fallbacks in PreferenceAccess. Change them in both places, or
    // SoundSettings gives different answers before and after the store exists.
    m_alarmSound.Init("Display", "Alarm Sound", false, false, true, false);
    m_warningSound.Init("Display", "Warning Sound", false, false, true, false);
    m_trackLoggingSound.Init("Display", "Track Logging Sound", false, false, true, false);
    m_touchScreenSound.Init("Display", "Touch Screen Sound", true, false, true, false);
    m_alarmSonAlert.Init("Display", "Alarm SonAlert", true, false, true, false);
    m_warningSonAlert.Init("Display", "Warning SonAlert", true, false, true, false);
    m_flowCalRate.Init("VRController", "FlowCalRate", 187080.0, 0.0, 5000000.0, false);
    m_flowCalSpeed.Init("VRController", "FlowCalSpeed", 16.09344, 0.0, 80.0, false);
    m_flowCalNozzles.Init("VRController", "FlowCalNozzles", 20, 1, 300, false);
    m_masterSignalPin.Init("RemoteOutput", "Master Signal Pin", false, false, true, false);
    m_remoteOutputType.Init("RemoteOutput", "Remote Output Type", 0, 0, 4, false);
    m_timeBasedInterval.Init("RemoteOutput", "Time Based Interval", 10.0, 1.0, 1000.0, false);
    m_distanceBasedInterval.Init("RemoteOutput", "Distance Based Interval", 1.0, 0.1, 1000.0, false);
    m_duration.Init("RemoteOutput", "Duration", 0.1, 0.01, 1.0, false);
    m_withinDistance.Init("RemoteOutput", "Within Distance", 0.5, 0.1, 5.0, false);
    m_remoteOutputLeadTime.Init("RemoteOutput", "LeadTime", 0.0, 0.0, 100.0, false);
    m_slope.Init("Gradeon", "Slope", 0.5, -45.0, 45.0, false);
    m_model.Init("Gradeon", "Model", 1, 0, 3, false);
    m_mode.Init("Gradeon", "Mode", 0, 0, 1, false);
    m_bladeStepSize.Init("Gradeon", "BladeStepSize", 0.005, 0.0, 0.1, false);
    m_coarseBladeStepSize.Init("Gradeon", "CoarseBladeStepSize", 0.1, 0.0, 10.0, false);
    m_chevronSpacing.Init("Gradeon", "ChevronSpacing", 0.1, 0.0, 1.0, false);
    m_vdopWarningLevel.Init("Gradeon", "VDOP Warning Level", 3.0, 0.0, 1000.0, false);
    m_slopeAdjust.Init("Gradeon", "Slope Adjust", 0.0, -100.0, 100.0, false);
    m_allowableCutFillRange.Init("Gradeon", "Allowable CutFill Range", 0.609601, 0.0, 1.0, false);
    m_surveyPointDensity.Init("Gradeon", "Survey Point Density", 0, 0, 2, false);
    m_relativeOffsetX.Init("Gradeon", "Relative Offset X", 0.0, -10000.0, 10000.0, false);
    m_relativeOffsetY.Init("Gradeon", "Relative Offset Y", 0.0, -10000.0, 10000.0, false);
    m_relativeHeight.Init("Gradeon", "Relative Height", 30.480061, -10000.0, 10000.0, false);
    m_enableRelativePositions.Init("Gradeon", "Enable Relative Positions", false, false, true, false);
    m_forceReBench.Init("Gradeon", "Force ReBench", true, false, true, false);
    m_remoteInputAuto.Init("Gradeon", "RemoteInput Auto", 1, 0, 2, false);
    m_surveyHeightMode.Init("Gradeon", "SurveyHeightMode", 0, 0, 1, false);
    m_presetOffset1.Init("Gradeon", "PresetOffset1", 0.0, -10.0, 10.0, false);
    // This preset and the next lie the same distance, 0.0508, below and above the first one at
    // zero.
    m_presetOffset2.Init("Gradeon", "PresetOffset2", -0.0508, -10.0, 10.0, false);
    m_presetOffset3.Init("Gradeon", "PresetOffset3", 0.0508, -10.0, 10.0, false);
    m_cutFillLegendRange.Init("Gradeon", "CutFillLegendRange", 1.0, 0.01, 10.0, false);
    m_hopperTestDuration.Init("Debug", "HopperTestDuration", 60, 1, 1000000000, false);
    m_snapNumber.Init("EngineeringPreferences", "SnapNumber", 0, 0, 99, false);
    g_bPreferencesReset = false;

    // Comes after the Init calls because the migration reads and writes the Master and Admin
    // entries. It stands left of the && so that it runs even without a tree; only saving needs the
    // root. If nothing was converted, no file is written.
    if (MigratePlainTextPasswords() && ConfigStore::Root())
        ConfigStore::SaveGroup("Password"); // the clear text leaves the file at once
    return true;
}

// Goes through both password entries and returns true if at least one was rewritten, which tells
// Initialize whether the group has to be saved. Saving once after the loop covers both.
bool CPreferences::MigratePlainTextPasswords()
{
    bool migrated = false;
    CPreferencesEntry<std::string>* entries[] = {&m_master, &m_admin};
    for (CPreferencesEntry<std::string>* entry : entries) {
        const std::string stored = entry->Get();
        // ProtectSecret makes the same test, but its result does not say whether anything was
        // converted. Testing here keeps untouched entries out of the log and out of the return
        // value.
        if (stored.empty() || PasswordHash::LooksHashed(stored))
            continue;
        // Counts only when Write reports success; a failed write is neither logged as a
        // replacement nor a reason to save.
        if (entry->Write(PreferencesDetail::ProtectSecret(stored), true)) {
            CProgramLog::Log(eLogInfo, "%s: clear-text password replaced by its hash", entry->GetKey().c_str());
            migrated = true;
        }
    }
    return migrated;
}

// Returns true only for the two kinds of match. The entry is not const because a successful check
// can rewrite it. The log lines name the key and never the typed text.
bool CPreferences::CheckPassword(CPreferencesEntry<std::string>& entry, const QString& typed)
{
    const std::string stored = entry.Get();
    // Has no default case, so a compiler that warns about unhandled enumerators points here when
    // ECheck grows.
    switch (PasswordHash::Check(stored, typed)) {
    case PasswordHash::ECheck::Match:
        return true;
    case PasswordHash::ECheck::PlainTextMatch:
        // An old file: accepted this once, and from now on only the hash is kept.
        entry.Write(PasswordHash::Hash(typed), true);
        CProgramLog::Log(eLogInfo, "%s: clear-text password replaced by its hash", entry.GetKey().c_str());
        // Has to follow the Write: saving first would put the clear text back into the file. Only
        // the entry's own group is written, so unsaved changes elsewhere are not part of this
        // call.
        ConfigStore::SaveGroup(entry.GetGroup().c_str());
        return true;
    case PasswordHash::ECheck::Mismatch:
        return false;
    // Kept apart from a mismatch so that the log tells a broken entry from a mistyped password.
    // SetPassword gets out of this state, as it overwrites the stored value without reading it.
    case PasswordHash::ECheck::Damaged:
        CProgramLog::Log(eLogError, "%s is damaged: no password matches it until a new one is set",
                         entry.GetKey().c_str());
        return false;
    // An entry without a password refuses everyone; it does not count as open access.
    case PasswordHash::ECheck::Empty:
        CProgramLog::Log(eLogWarning, "No password is installed for %s", entry.GetKey().c_str());
        return false;
    }
    // Reached only with a result outside the listed cases, and refuses then as well.
    return false;
}

// Replaces the password without asking for the old one, so a caller that needs that proof must
// call CheckPassword first. Returns false only for an empty password.
bool CPreferences::SetPassword(CPreferencesEntry<std::string>& entry, const QString& password)
{
    // Tested before anything is written, so a refused call leaves the old password in force. An
    // empty stored value would mean that no password is installed.
    if (password.isEmpty()) {
        CProgramLog::Log(eLogWarning, "%s: an empty password is not accepted", entry.GetKey().c_str());
        return false;
    }
    // Calls Hash directly instead of ProtectSecret, because a typed password that happens to look
    // like a hash must still be hashed. ProtectSecret would pass it through unchanged.
    entry.Write(PasswordHash::Hash(password), true);
    // Saved at once and after the Write, so the new hash does not wait for a later save of the
    // preferences.
    ConfigStore::SaveGroup(entry.GetGroup().c_str());
    CProgramLog::Log(eLogDetail, "%s changed", entry.GetKey().c_str());
    return true;
}
