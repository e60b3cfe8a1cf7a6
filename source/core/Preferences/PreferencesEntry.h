#ifndef CORE_PREFERENCES_PREFERENCESENTRY_H
#define CORE_PREFERENCES_PREFERENCESENTRY_H

// Typed access to the settings of the configuration tree. Each preference is
// one CPreferencesEntry<T>: a key "Group.Setting Name" into the tree, a
// default and, for numbers, a range its values are clamped to. The values live
// in the tree (and so in the group's XML file); every read goes to the tree,
// so a group reloaded from its file is seen at the next Get.
//
// Doubles are held by the tree in single precision: every comparison of a
// double preference (is it in range, has it changed) is made in single
// precision, so a value read back never counts as a change.

#include "utilities/Configuration.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/ProgramLog.h"

#include <QString>

#include <cfloat>
#include <cmath>
#include <mutex>
#include <string>
#include <type_traits>

class CPreferences;

extern CPreferences* g_pPreferences;
// Set only while CPreferences::Initialize runs with its reset request.
extern bool g_bPreferencesReset;
// What the controllers' vehicle model settings hold while no model is set.
const char* const kNoVehicleModel = "Not Available";

namespace PreferencesDetail {

// The form in which the tree stores a value of T (doubles: single precision).
inline double ToStored(double v)
{
    if (std::isnan(v))
        return v;
    if (v > FLT_MAX)
        return static_cast<double>(FLT_MAX);
    if (v < -FLT_MAX)
        return static_cast<double>(-FLT_MAX);
    return static_cast<double>(static_cast<float>(v));
}
template <typename T> inline const T& ToStored(const T& v) { return v; }

inline bool IsNotANumber(double v) { return std::isnan(v); }
template <typename T> inline bool IsNotANumber(const T&) { return false; }

// Typed leaf access of the tree.
inline int ReadLeaf(ConfigItem* leaf, int*) { return leaf->getIntValue(); }
inline double ReadLeaf(ConfigItem* leaf, double*) { return leaf->getDoubleValue(); }
inline bool ReadLeaf(ConfigItem* leaf, bool*) { return leaf->getBoolValue(); }
inline std::string ReadLeaf(ConfigItem* leaf, std::string*) { return leaf->getStringValue(); }
inline void WriteLeaf(ConfigItem* leaf, int v) { leaf->setIntValue(v); }
inline void WriteLeaf(ConfigItem* leaf, double v) { leaf->setDoubleValue(v); }
inline void WriteLeaf(ConfigItem* leaf, bool v) { leaf->setBoolValue(v); }
inline void WriteLeaf(ConfigItem* leaf, const std::string& v) { leaf->setStringValue(v); }

// Type codes of the tree's typed leaves.
inline int TypeCode(int*) { return 1; }
inline int TypeCode(double*) { return 2; }
inline int TypeCode(std::string*) { return 3; }
inline int TypeCode(bool*) { return 4; }

// A node with children is a branch: a setting of the same name must never
// turn it into a leaf (its children would no longer be saved).
inline bool IsBranch(ConfigItem* node) { return node->getType() == 0 && node->getChildCount() > 0; }

// Password entries never hold clear text (see CPreferences::CheckPassword).
std::string ProtectSecret(const std::string& value);
void ReportBranchAtKey(const std::string& key);
void ReportNotANumber(const std::string& key);

} // namespace PreferencesDetail

template <typename T>
class CPreferencesEntry
{
public:
    CPreferencesEntry() = default;
    virtual ~CPreferencesEntry()
    {
        delete m_pMinValue;
        delete m_pMaxValue;
    }
    CPreferencesEntry(const CPreferencesEntry&) = delete;
    CPreferencesEntry& operator=(const CPreferencesEntry&) = delete;

    // Defines the entry and brings its stored value into range: on a reset
    // to defaults it writes the default, otherwise it reads the value
    // (creating the leaf with the default when missing) and writes back a
    // value that lies outside the range.
    void Init(const char* group, const char* name, const T& defaultValue, const T& minimum,
              const T& maximum, bool noRange);

    // Reads the value from the tree (creating the leaf with the default when
    // it is missing), caches it and returns it.
    T Get() const;
    operator T() const { return Get(); }

    // Clamps a ranged value (reporting a value outside the range) and writes
    // it when it differs from the value in the tree. True when it wrote.
    bool Store(T Value);

    // Converts the value to T and stores it. True only when the tree changed.
    template <typename V> bool Set(const V& value);

    // String entries: a deep copy of the value.
    QString ToQString() const
    {
        static_assert(std::is_same<T, std::string>::value, "ToQString is for text preferences");
        const std::string text = Get();
        return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    }

    const std::string& GetKey() const { return m_key; }
    const std::string& GetGroup() const { return m_group; }
    const std::string& GetName() const { return m_name; }
    const T& GetDefault() const { return m_default; }
    bool IsRanged() const { return !m_noRange && m_pMinValue && m_pMaxValue; }
    const T* GetMinValue() const { return m_pMinValue; }
    const T* GetMaxValue() const { return m_pMaxValue; }
    // The value of the last Get or Store.
    T GetCachedValue() const
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        return m_value;
    }

private:
    friend class CPreferences;

    ConfigItem* FindLeaf(bool create) const;
    T Clamped(const T& v) const;
    bool OutOfRange(const T& v) const { return !(Clamped(v) == v); }
    // Writes v (already in range) when the tree holds another value; force
    // writes it whatever the tree holds. True when it wrote.
    bool Write(const T& v, bool force);
    void Cache(const T& v) const
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_value = v;
    }

    std::string m_key;
    T m_default{};
    // Readers on every thread refresh the cached copy: it is guarded so a
    // text value is never torn.
    mutable T m_value{};
    T* m_pMinValue = nullptr;
    T* m_pMaxValue = nullptr;
    bool m_noRange = true;

    std::string m_group;
    std::string m_name;
    bool m_secret = false; // a password: stored as a salted hash only
    mutable std::mutex m_cacheLock;
};

// The value of an entry (the same as Get).
template <typename T> inline T CurrentValue(const CPreferencesEntry<T>& entry) { return entry.Get(); }

class CPreferences
{
public:
    static const int kNmeaMessageOutputCount = 19;

    CPreferences();
    virtual ~CPreferences();
    CPreferences(const CPreferences&) = delete;
    CPreferences& operator=(const CPreferences&) = delete;

    // Defines every entry, in table order. reset: write every default to the
    // tree (the passwords are kept: a reset of the settings must neither lock
    // the operator out nor restore a known password). Always true.
    bool Initialize(bool reset);

    // Typed reads by key: a missing leaf is created holding the default.
    static int ReadInt(const std::string& key, int defaultValue);
    static double ReadDouble(const std::string& key, double defaultValue);
    static bool ReadBool(const std::string& key, bool defaultValue);
    static std::string ReadString(const std::string& key, const std::string& defaultValue);

    // Whether the typed text is the password the entry holds (m_admin,
    // m_master). The check goes through the salted hash; an old clear-text
    // value is accepted once and replaced by its hash. An empty stored value
    // (no password installed) or a damaged one matches nothing.
    static bool CheckPassword(CPreferencesEntry<std::string>& entry, const QString& typed);
    // Stores a new password as its salted hash and saves the Password group.
    // An empty password is refused (false).
    static bool SetPassword(CPreferencesEntry<std::string>& entry, const QString& password);

    // Application.Version
    CPreferencesEntry<double> m_version;
    // Swath.Width
    CPreferencesEntry<int> m_width;
    // Coverage.Log On
    CPreferencesEntry<bool> m_logOn;
    // Boom.Spray Switch
    CPreferencesEntry<bool> m_spraySwitch;
    // Planting.Operator Name
    CPreferencesEntry<std::string> m_operatorName;
    // Units.SpeedUnitsAreKnots
    CPreferencesEntry<bool> m_speedUnitsAreKnots;
    // Display.QwertyKeyboard
    CPreferencesEntry<bool> m_qwertyKeyboard;
    // Units.GlobalSettingsUnits
    CPreferencesEntry<int> m_globalSettingsUnits;
    // System.DeviceDescription
    CPreferencesEntry<std::string> m_deviceDescription;
    // VehicleGPS.Steerline
    CPreferencesEntry<bool> m_steerline;
    // Ports.Remote Logging Type
    CPreferencesEntry<int> m_remoteLoggingType;
    // Ports.NMEA Baud rate
    CPreferencesEntry<int> m_nmeaBaudRate;
    // Ports.NMEA Data bits
    CPreferencesEntry<int> m_nmeaDataBits;
    // Ports.NMEA Parity
    CPreferencesEntry<int> m_nmeaParity;
    // Ports.NMEA Stop bits
    CPreferencesEntry<int> m_nmeaStopBits;
    // RemoteDataInput.Remote Input Prefix
    CPreferencesEntry<std::string> m_remoteInputPrefix;
    // RemoteDataInput.Remote Input Suffix
    CPreferencesEntry<std::string> m_remoteInputSuffix;
    // RemoteDataInput.Remote Input Interval
    CPreferencesEntry<int> m_remoteInputInterval;
    // Controllers.AuxController
    CPreferencesEntry<std::string> m_auxController;
    // VRController.DefaultRate
    CPreferencesEntry<double> m_defaultRate;
    // VRController.ActiveChannelName
    CPreferencesEntry<std::string> m_activeChannelName;
    // VRController.LeadTime
    CPreferencesEntry<double> m_vrControllerLeadTime;
    // VRController.PrescriptionScaleFactor0
    CPreferencesEntry<double> m_prescriptionScaleFactor0;
    // VRController.PrescriptionScaleFactor1
    CPreferencesEntry<double> m_prescriptionScaleFactor1;
    // VRController.PrescriptionScaleFactor2
    CPreferencesEntry<double> m_prescriptionScaleFactor2;
    // VRController.PrescriptionScaleFactor3
    CPreferencesEntry<double> m_prescriptionScaleFactor3;
    // VRController.WhenOffPrescription0
    CPreferencesEntry<int> m_whenOffPrescription0;
    // VRController.WhenOffPrescription1
    CPreferencesEntry<int> m_whenOffPrescription1;
    // VRController.WhenOffPrescription2
    CPreferencesEntry<int> m_whenOffPrescription2;
    // VRController.WhenOffPrescription3
    CPreferencesEntry<int> m_whenOffPrescription3;
    // VRController.Boom Switching Threshold
    CPreferencesEntry<double> m_boomSwitchingThreshold;
    // VRController.Boom Switching Enabled
    CPreferencesEntry<bool> m_boomSwitchingEnabled;
    // VRController.TurnOffWhenStopped
    CPreferencesEntry<bool> m_turnOffWhenStopped;
    // VRController.RawsonStepSize
    CPreferencesEntry<int> m_rawsonStepSize;
    // VRController.StepSize
    CPreferencesEntry<double> m_stepSize;
    // VRController.VRDickeyJohnApplicationType
    CPreferencesEntry<int> m_vrDickeyJohnApplicationType;
    // VRController.On Overlap
    CPreferencesEntry<double> m_onOverlap;
    // VRController.Off Overlap
    CPreferencesEntry<double> m_offOverlap;
    // VRController.Full Tank Volume
    CPreferencesEntry<double> m_fullTankVolume;
    // VRController.Current Tank Volume
    CPreferencesEntry<double> m_currentTankVolume;
    // VRController.Warning Level
    CPreferencesEntry<double> m_warningLevel;
    // VRController.NalveValveType
    CPreferencesEntry<int> m_nalveValveType;
    // VRController.NalveFlowmeterCalibration
    CPreferencesEntry<double> m_nalveFlowmeterCalibration;
    // VRController.NalveAllowableError
    CPreferencesEntry<int> m_nalveAllowableError;
    // VRController.NalveValveResponse1
    CPreferencesEntry<int> m_nalveValveResponse1;
    // VRController.NalveValveResponse2
    CPreferencesEntry<int> m_nalveValveResponse2;
    // VRController.NalveResponseThreshold
    CPreferencesEntry<int> m_nalveResponseThreshold;
    // VRController.NalvePwmFrequency
    CPreferencesEntry<int> m_nalvePwmFrequency;
    // VRController.NalveZeroFlowOffset
    CPreferencesEntry<int> m_nalveZeroFlowOffset;
    // VRController.NalvePwmGain
    CPreferencesEntry<double> m_nalvePwmGain;
    // VRController.NalveMinFlow
    CPreferencesEntry<int> m_nalveMinFlow;
    // VRController.NalveCloseValveOnZeroFlow
    CPreferencesEntry<bool> m_nalveCloseValveOnZeroFlow;
    // VRController.NalveFlowControlDelay
    CPreferencesEntry<int> m_nalveFlowControlDelay;
    // VRController.NalvePressureSensorEnabled
    CPreferencesEntry<bool> m_nalvePressureSensorEnabled;
    // VRController.NalveSecondPressureSensorEnabled
    CPreferencesEntry<bool> m_nalveSecondPressureSensorEnabled;
    // VRController.NalvePresssureSlope
    CPreferencesEntry<double> m_nalvePresssureSlope;
    // VRController.NalveSecondPresssureSlope
    CPreferencesEntry<double> m_nalveSecondPresssureSlope;
    // VRController.NalveRate1
    CPreferencesEntry<double> m_nalveRate1;
    // VRController.NalveRate2
    CPreferencesEntry<double> m_nalveRate2;
    // VRController.NalveRateIncrement
    CPreferencesEntry<double> m_nalveRateIncrement;
    // VRController.Valve Latency
    CPreferencesEntry<double> m_valveLatency;
    // VRController.Valve Latency Off
    CPreferencesEntry<double> m_valveLatencyOff;
    // SteerlineController.Simulation Mode
    CPreferencesEntry<bool> m_simulationMode;
    // SteerlineController.Vehicle Model
    CPreferencesEntry<std::string> m_steerlineControllerVehicleModel;
    // ImplementController.Vehicle Model
    CPreferencesEntry<std::string> m_implementControllerVehicleModel;
    // ImplementController.SharedRadio
    CPreferencesEntry<bool> m_sharedRadio;
    // SteerlineController.End of Row Dist
    CPreferencesEntry<double> m_endOfRowDist;
    // SteerlineController.Operator Alert Timeout
    CPreferencesEntry<int> m_operatorAlertTimeout;
    // SteerlineController.Swath Changeover Point
    CPreferencesEntry<int> m_swathChangeoverPoint;
    // SteerlineController.Control Coverage Log
    CPreferencesEntry<bool> m_controlCoverageLog;
    // SteerlineController.Steering Aggressiveness
    CPreferencesEntry<double> m_steerlineControllerSteeringAggressiveness;
    // ImplementController.Steering Aggressiveness
    CPreferencesEntry<double> m_implementControllerSteeringAggressiveness;
    // ImplementController.Two Stage Engage
    CPreferencesEntry<bool> m_twoStageEngage;
    // Guidance.Nudge Increment
    CPreferencesEntry<double> m_nudgeIncrement;
    // Guidance.SmoothedTurnRadius
    CPreferencesEntry<double> m_smoothedTurnRadius;
    // Guidance.Kp480SwathDensity
    CPreferencesEntry<bool> m_kp480SwathDensity;
    // Guidance.CurveSmoothing
    CPreferencesEntry<bool> m_curveSmoothing;
    // Lightbar.Look ahead time
    CPreferencesEntry<double> m_lookAheadTime;
    // Lightbar.Inner LED Spacing
    CPreferencesEntry<double> m_innerLEDSpacing;
    // Lightbar.Correction Mode
    CPreferencesEntry<int> m_correctionMode;
    // Lightbar.LED Brightness
    CPreferencesEntry<int> m_ledBrightness;
    // Lightbar.Text Message
    CPreferencesEntry<int> m_textMessage;
    // Lightbar.Mount Mode
    CPreferencesEntry<int> m_mountMode;
    // GPSReceiver.NMEA Message Output #0 Enable .. #18 Enable
    CPreferencesEntry<bool> m_nmeaMessageOutputEnable[kNmeaMessageOutputCount];
    // GPSReceiver.NMEA Output Baud Rate
    CPreferencesEntry<int> m_nmeaOutputBaudRate;
    // GPSReceiver.NMEA Output Message Rate
    CPreferencesEntry<int> m_nmeaOutputMessageRate;
    // FieldDetails.Client
    CPreferencesEntry<std::string> m_client;
    // FieldDetails.Farm
    CPreferencesEntry<std::string> m_farm;
    // FieldDetails.Field
    CPreferencesEntry<std::string> m_field;
    // FieldDetails.Event
    CPreferencesEntry<std::string> m_event;
    // Field.Pattern
    CPreferencesEntry<int> m_pattern;
    // Field.A+ Heading
    CPreferencesEntry<double> m_aHeading;
    // Field.Headlands
    CPreferencesEntry<int> m_headlands;
    // Field.RecordFreeForm
    CPreferencesEntry<bool> m_recordFreeForm;
    // Field.AutoDetectUTurn
    CPreferencesEntry<bool> m_autoDetectUTurn;
    // Field.TightTurnAngle
    CPreferencesEntry<double> m_tightTurnAngle;
    // Field.TightTurnLookAheadTime
    CPreferencesEntry<double> m_tightTurnLookAheadTime;
    // EngineeringPreferences.TrackLoggingDistance
    CPreferencesEntry<double> m_trackLoggingDistance;
    // EngineeringPreferences.TrackLoggingTime
    CPreferencesEntry<double> m_trackLoggingTime;
    // EngineeringPreferences.PlotSwathPoints
    CPreferencesEntry<bool> m_plotSwathPoints;
    // Implement.FileIndex
    CPreferencesEntry<int> m_fileIndex;
    // Implement.OnlineSpringiness
    CPreferencesEntry<double> m_onlineSpringiness;
    // Map.Vehicle Up
    CPreferencesEntry<bool> m_vehicleUp;
    // Password.Master
    CPreferencesEntry<std::string> m_master;
    // Password.Admin
    CPreferencesEntry<std::string> m_admin;
    // Features.ActiveFeatureName1
    CPreferencesEntry<std::string> m_activeFeatureName1;
    // Features.ActiveFeatureId1
    CPreferencesEntry<int> m_activeFeatureId1;
    // Features.ActiveFeatureIType1
    CPreferencesEntry<int> m_activeFeatureIType1;
    // Features.ActiveFeatureName2
    CPreferencesEntry<std::string> m_activeFeatureName2;
    // Features.ActiveFeatureId2
    CPreferencesEntry<int> m_activeFeatureId2;
    // Features.ActiveFeatureIType2
    CPreferencesEntry<int> m_activeFeatureIType2;
    // Features.ActiveFeatureName3
    CPreferencesEntry<std::string> m_activeFeatureName3;
    // Features.ActiveFeatureId3
    CPreferencesEntry<int> m_activeFeatureId3;
    // Features.ActiveFeatureIType3
    CPreferencesEntry<int> m_activeFeatureIType3;
    // Features.ActiveFeatureName4
    CPreferencesEntry<std::string> m_activeFeatureName4;
    // Features.ActiveFeatureId4
    CPreferencesEntry<int> m_activeFeatureId4;
    // Features.ActiveFeatureIType4
    CPreferencesEntry<int> m_activeFeatureIType4;
    // Features.AlarmRadius
    CPreferencesEntry<double> m_alarmRadius;
    // Features.WarningRadius
    CPreferencesEntry<double> m_warningRadius;
    // Map.VechicleIcon
    CPreferencesEntry<int> m_vechicleIcon;
    // Map.VechicleColour
    CPreferencesEntry<int> m_vechicleColour;
    // Coverage.HeightVariation,
    CPreferencesEntry<double> m_heightVariation;
    // Map.IsNorthUp
    CPreferencesEntry<bool> m_isNorthUp;
    // Map.PointFeatures
    CPreferencesEntry<int> m_pointFeatures;
    // Map.LineAndAreaFeatures
    CPreferencesEntry<int> m_lineAndAreaFeatures;
    // Map.InfoSlot1
    CPreferencesEntry<int> m_infoSlot1;
    // Map.InfoSlot2
    CPreferencesEntry<int> m_infoSlot2;
    // Map.InfoSlot3
    CPreferencesEntry<int> m_infoSlot3;
    // Map.InfoSlot4
    CPreferencesEntry<int> m_infoSlot4;
    // Map.InfoSlot5
    CPreferencesEntry<int> m_infoSlot5;
    // Map.InfoBarSlot1
    CPreferencesEntry<int> m_infoBarSlot1;
    // Map.InfoBarSlot2
    CPreferencesEntry<int> m_infoBarSlot2;
    // Map.StatusItemsTimeout
    CPreferencesEntry<int> m_statusItemsTimeout;
    // Display.Language
    CPreferencesEntry<int> m_language;
    // Display.TimeZone
    CPreferencesEntry<int> m_timeZone;
    // Display.Alarm Sound
    CPreferencesEntry<bool> m_alarmSound;
    // Display.Warning Sound
    CPreferencesEntry<bool> m_warningSound;
    // Display.Track Logging Sound
    CPreferencesEntry<bool> m_trackLoggingSound;
    // Display.Touch Screen Sound
    CPreferencesEntry<bool> m_touchScreenSound;
    // Display.Alarm SonAlert
    CPreferencesEntry<bool> m_alarmSonAlert;
    // Display.Warning SonAlert
    CPreferencesEntry<bool> m_warningSonAlert;
    // VRController.FlowCalRate
    CPreferencesEntry<double> m_flowCalRate;
    // VRController.FlowCalSpeed
    CPreferencesEntry<double> m_flowCalSpeed;
    // VRController.FlowCalNozzles
    CPreferencesEntry<int> m_flowCalNozzles;
    // RemoteOutput.Master Signal Pin
    CPreferencesEntry<bool> m_masterSignalPin;
    // RemoteOutput.Remote Output Type
    CPreferencesEntry<int> m_remoteOutputType;
    // RemoteOutput.Time Based Interval
    CPreferencesEntry<double> m_timeBasedInterval;
    // RemoteOutput.Distance Based Interval
    CPreferencesEntry<double> m_distanceBasedInterval;
    // RemoteOutput.Duration
    CPreferencesEntry<double> m_duration;
    // RemoteOutput.Within Distance
    CPreferencesEntry<double> m_withinDistance;
    // RemoteOutput.LeadTime
    CPreferencesEntry<double> m_remoteOutputLeadTime;
    // Gradeon.Slope
    CPreferencesEntry<double> m_slope;
    // Gradeon.Model
    CPreferencesEntry<int> m_model;
    // Gradeon.Mode
    CPreferencesEntry<int> m_mode;
    // Gradeon.BladeStepSize
    CPreferencesEntry<double> m_bladeStepSize;
    // Gradeon.CoarseBladeStepSize
    CPreferencesEntry<double> m_coarseBladeStepSize;
    // Gradeon.ChevronSpacing
    CPreferencesEntry<double> m_chevronSpacing;
    // Gradeon.VDOP Warning Level
    CPreferencesEntry<double> m_vdopWarningLevel;
    // Gradeon.Slope Adjust
    CPreferencesEntry<double> m_slopeAdjust;
    // Gradeon.Allowable CutFill Range
    CPreferencesEntry<double> m_allowableCutFillRange;
    // Gradeon.Survey Point Density
    CPreferencesEntry<int> m_surveyPointDensity;
    // Gradeon.Relative Offset X
    CPreferencesEntry<double> m_relativeOffsetX;
    // Gradeon.Relative Offset Y
    CPreferencesEntry<double> m_relativeOffsetY;
    // Gradeon.Relative Height
    CPreferencesEntry<double> m_relativeHeight;
    // Gradeon.Enable Relative Positions
    CPreferencesEntry<bool> m_enableRelativePositions;
    // Gradeon.Force ReBench
    CPreferencesEntry<bool> m_forceReBench;
    // Gradeon.RemoteInput Auto
    CPreferencesEntry<int> m_remoteInputAuto;
    // Gradeon.SurveyHeightMode
    CPreferencesEntry<int> m_surveyHeightMode;
    // Gradeon.PresetOffset1
    CPreferencesEntry<double> m_presetOffset1;
    // Gradeon.PresetOffset2
    CPreferencesEntry<double> m_presetOffset2;
    // Gradeon.PresetOffset3
    CPreferencesEntry<double> m_presetOffset3;
    // Gradeon.CutFillLegendRange
    CPreferencesEntry<double> m_cutFillLegendRange;
    // Debug.HopperTestDuration
    CPreferencesEntry<int> m_hopperTestDuration;
    // EngineeringPreferences.SnapNumber
    CPreferencesEntry<int> m_snapNumber;
    // Names used elsewhere for the same entries.
    CPreferencesEntry<bool>& m_connectedToSteerline = m_steerline;
    CPreferencesEntry<int>& m_displayLanguage = m_language;

private:
    // Replaces clear-text passwords left by an older installation with
    // their hashes; true when one was replaced.
    bool MigratePlainTextPasswords();
};

// ---------------------------------------------------------------------------

template <typename T>
ConfigItem* CPreferencesEntry<T>::FindLeaf(bool create) const
{
    ConfigItem* root = ConfigStore::Root();
    if (!root || m_key.empty())
        return nullptr;
    // The same node as root->getItem(m_key, create): the group is always
    // created, the leaf only when asked.
    ConfigItem* group = root->getItem(m_group, true);
    return group ? group->getItem(m_name, create) : nullptr;
}

template <typename T>
T CPreferencesEntry<T>::Clamped(const T& v) const
{
    if (!IsRanged())
        return v;
    if (PreferencesDetail::IsNotANumber(v)) {
        // A value that is no number lies in no range: the default replaces it.
        return Clamped(m_default) == m_default ? m_default : *m_pMinValue;
    }
    using PreferencesDetail::ToStored;
    if (ToStored(*m_pMaxValue) < ToStored(v))
        return *m_pMaxValue;
    if (ToStored(v) < ToStored(*m_pMinValue))
        return *m_pMinValue;
    return v;
}

template <typename T>
bool CPreferencesEntry<T>::Write(const T& v, bool force)
{
    using PreferencesDetail::ToStored;
    T stored = ToStored(v);
    if constexpr (std::is_same<T, std::string>::value) {
        if (m_secret)
            stored = PreferencesDetail::ProtectSecret(stored);
    }
    ConfigItem* leaf = FindLeaf(true);
    if (!leaf) {
        Cache(stored);
        return false;
    }
    if (PreferencesDetail::IsBranch(leaf)) {
        PreferencesDetail::ReportBranchAtKey(m_key);
        return false;
    }
    if (!force && leaf->getType() != 0) {
        const T current = PreferencesDetail::ReadLeaf(leaf, static_cast<T*>(nullptr));
        if (ToStored(current) == stored) {
            Cache(current);
            return false;
        }
    }
    PreferencesDetail::WriteLeaf(leaf, stored);
    Cache(stored);
    return true;
}

template <typename T>
T CPreferencesEntry<T>::Get() const
{
    ConfigItem* leaf = FindLeaf(false);
    if (!leaf) {
        leaf = FindLeaf(true);
        if (!leaf)
            return GetCachedValue(); // no tree (before or after the system object)
        if (!PreferencesDetail::IsBranch(leaf) && leaf->getType() == 0)
            PreferencesDetail::WriteLeaf(leaf, PreferencesDetail::ToStored(m_default));
    }
    if (PreferencesDetail::IsBranch(leaf)) {
        PreferencesDetail::ReportBranchAtKey(m_key);
        return m_default;
    }
    const T v = PreferencesDetail::ReadLeaf(leaf, static_cast<T*>(nullptr));
    Cache(v);
    return v;
}

template <typename T>
bool CPreferencesEntry<T>::Store(T Value)
{
    if (IsRanged()) {
        if (PreferencesDetail::IsNotANumber(Value))
            PreferencesDetail::ReportNotANumber(m_key);
        else if (!(PreferencesDetail::ToStored(Value) <= PreferencesDetail::ToStored(*m_pMaxValue)))
            PELVAN_ASSERT(Value <= *m_pMaxValue);
        else if (!(PreferencesDetail::ToStored(Value) >= PreferencesDetail::ToStored(*m_pMinValue)))
            PELVAN_ASSERT(Value >= *m_pMinValue);
        Value = Clamped(Value);
    }
    return Write(Value, false);
}

template <typename T>
template <typename V>
bool CPreferencesEntry<T>::Set(const V& value)
{
    if constexpr (std::is_same<T, std::string>::value) {
        std::string text;
        if constexpr (std::is_same<V, QString>::value) {
            text = value.toLatin1().toStdString(); // a null string stores empty text
        } else if constexpr (std::is_convertible<V, const char*>::value) {
            const char* chars = value;
            text = chars ? chars : ""; // a null pointer stores empty text
        } else {
            text = std::string(value);
        }
        if (text == Get())
            return false;
        return Store(text);
    } else {
        const T v = static_cast<T>(value);
        if (PreferencesDetail::ToStored(v) == PreferencesDetail::ToStored(Get()))
            return false;
        return Store(v);
    }
}

template <typename T>
void CPreferencesEntry<T>::Init(const char* group, const char* name, const T& defaultValue,
                                const T& minimum, const T& maximum, bool noRange)
{
    ConfigStore::CheckGroupKnown(group);
    m_noRange = noRange;
    m_group = group ? group : "";
    m_name = name ? name : "";
    m_key = m_group + "." + m_name;
    m_default = defaultValue;
    m_secret = std::is_same<T, std::string>::value && m_group == "Password";
    Cache(m_default);

    if (!noRange) {
        if (!m_pMinValue) {
            m_pMinValue = new T(minimum);
            m_pMaxValue = new T(maximum);
        }
        *m_pMinValue = minimum;
        *m_pMaxValue = maximum;
        if (OutOfRange(defaultValue))
            CProgramLog(__LINE__, __FILE__).LogAndAssert("DEFAULT PERFERENCE VALUE OUT OF RANGE!!!");
    }

    if (g_bPreferencesReset) {
        if (!m_secret)
            Write(m_default, true); // every default reaches the tree, whatever was cached
        return;
    }
    const T v = Get();
    if (PreferencesDetail::IsNotANumber(v))
        PreferencesDetail::ReportNotANumber(m_key);
    const T clamped = Clamped(v);
    if (!(clamped == v) || PreferencesDetail::IsNotANumber(v))
        Write(clamped, false); // pulled back into range without a message
}

#endif
