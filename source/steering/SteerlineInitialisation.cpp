// The steering manager's initialisation sequence, its information groups
// and the follow-up actions of the parameter replies.

#include "steering/SteerlineManager.h"

#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Each sentence has a bit of its own, so SendNMEAOutput() is called once per mask and each
// sentence gets its own interval.
const std::uint32_t kMaskGGA = 0x001, kMaskVTG = 0x004, kMaskGSA = 0x010, kMaskZDA = 0x020, kMaskGST = 0x400;

// Parses base 10 without reporting errors: text that doesn't begin with a number gives 0, and
// parsing stops at the first character that doesn't fit, so "12.5" gives 12. A caller can't tell a
// reported 0 from unreadable text.
std::uint32_t ToUnsigned(const std::string& text)
{
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

} // namespace

// ---- stepping ------------------------------------------------------------------

void CSteerlineManager::InitialiseSteerlineController()
{
    // Meant to be called again and again: it acts when the step number differs from the last one
    // run, and otherwise returns at once. A step that waits leaves m_nInitStep alone, and
    // RunFollowUp() moves it when the step's completion label is answered. A step that doesn't
    // wait advances itself, and the next call runs its successor.
    const int step = m_nInitStep.load();
    if (step == m_nLastInitStep)
        return;
    // Recorded before the step runs, because several steps change m_nInitStep themselves and the
    // next call has to compare with the step that was started. Restarting the timer gives each
    // step its own full timeout.
    m_nLastInitStep = step;
    m_InitProgressTimer.Restart();
    CProgramLog::Log(eLogTrace2, "%d Steerline initialisation step %d", m_purpose, step);
    switch (step) {
    case 0:
        // Every lightbar and units setting, so that a new or swapped
        // controller shows what the display is set to; the writes queue
        // behind one another and the sequence goes straight on.
        WriteLightbarSettings(false);
        AdvanceInitialisation();
        break;
    // The label PelvanPerformSXINMEAConfig ends this step. Step 13 ends with the same label.
    case 1:
        StopInternalNMEA();
        break;
    case 2:
        RequestIdentity();
        break;
    case 3:
        RequestSoftwareInfo();
        break;
    case 4:
        ConfigureRemoteOutput();
        AdvanceInitialisation();
        break;
    case 5:
        ConfigurePath();
        break;
    case 6:
        ConfigureExternalNMEA();
        AdvanceInitialisation();
        break;
    // The settings go first and end with PelvanPerformSXOpsConfig, whose answer moves the sequence
    // to step 8. The implement geometry is queued after that label, so the step doesn't wait for
    // it. With no current implement no geometry is sent, and the step still completes.
    case 7: {
        CProgramLog::Log(eLogDebug, "%d BEFORE SX performOperationalInitialization() 1;", m_purpose);
        performOperationalInitialization();
        CPelvanApplication* app = CPelvanApplication::Instance();
        CImplement* implement = app != nullptr ? app->GetCurrentImplement() : nullptr;
        if (implement != nullptr) {
            CProgramLog::Log(eLogTrace3, "%d InitialiseSteerlineController() App 0x%08X Current Implement  0x%08X ",
                             m_purpose, static_cast<unsigned>(reinterpret_cast<quintptr>(app)),
                             static_cast<unsigned>(reinterpret_cast<quintptr>(implement)));
            SendImplementGeometry(implement->getWidth(), implement->getAntennaLeftRightOffset());
        }
        CProgramLog::Log(eLogDebug, "%d AFTER  SX performOperationalInitialization() 1;", m_purpose);
        CProgramLog::Log(eLogTrace3,
                         "%d CSteerlineManager::InitialiseSteerlineController() after performOperationalInitialization();",
                         m_purpose);
        break;
    }
    // This step can take several rounds: OnGPSConfigComplete() repeats the radio requests until a
    // network id arrives or the repeats are used up.
    case 8:
        RequestGPSConfig();
        break;
    case 9:
        RequestOpsConfig();
        break;
    case 10:
        RequestPlatformConfig();
        break;
    case 11:
        RequestSafetyConfig();
        break;
    // Must come after step 10, because RequestCalibrationConfig() chooses its deadzone labels by
    // the vehicle type read there.
    case 12:
        RequestCalibrationConfig();
        break;
    case 13:
        ConfigureInternalNMEA();
        break;
    case 14:
        // The backup of the advanced configuration runs beside the rest of
        // the sequence (its own sub-id); the sequence goes on.
        SaveAdvancedConfigFile();
        AdvanceInitialisation();
        break;
    // m_bVersionChanged was worked out by OnSoftwareVersion() when step 3 was answered. The
    // sequence moves on whether or not the command is sent.
    case 15:
        if (m_purpose == eSteeringPurposeVehicle && m_bVersionChanged)
            SendCommand(Steering::kSubDebug, 0x14, 0x00);
        AdvanceInitialisation();
        break;
    // The end of a successful pass: the restart count is cleared here, so the next pass has all
    // its retries again. m_nInitStep becomes 0 while m_nLastInitStep stays 16, so the next call
    // sees a changed step and begins at 0.
    case 16:
        SetInitialisationEnabled(false);
        m_nInitStep = 0;
        m_nInitRestarts = 0;
        break;
    // AdvanceInitialisation() stops at kInitStepCount - 1, so this is reached when that count is
    // raised without a matching case above.
    default:
        PELVAN_ASSERT(false);
        break;
    }
}

// Does nothing while the sequence is off, so an answer that comes in after the finish or a failure
// can't move the step number. The upper limit keeps the number on the last step however often it
// is called.
void CSteerlineManager::AdvanceInitialisation()
{
    if (!m_bInitialisationEnabled.load())
        return;
    if (m_nInitStep.load() < kInitStepCount - 1)
        ++m_nInitStep;
}

// Ties a completion to the step that waits for it. The information groups can also be requested
// outside the sequence: a safety group answered during step 5 leaves the step at 5, while the same
// answer during step 11 moves it to 12. Without the test such an answer would skip a step.
void CSteerlineManager::AdvanceInitialisationAt(int step)
{
    if (m_nInitStep.load() == step)
        AdvanceInitialisation();
}

// The flag is stored before the notice and the link message go out, so whoever reads it in
// response sees the new state. The finished message is sent after a failure as well; m_bInitFailed
// tells the two apart.
void CSteerlineManager::SetInitialisationEnabled(bool enabled)
{
    m_bInitialisationEnabled = enabled;
    PostStatusNotice();
    PublishLink(enabled ? eSX_InitialisationStarted : eSX_InitialisationFinished);
}

// Starts a new pass from step 0 and drops the texts and queued requests of the old one. It doesn't
// touch m_nLastInitStep, so a caller that may be in step 0 has to change that too, or the step
// won't run again. It doesn't count the restart or clear m_bInitFailed either.
void CSteerlineManager::RestartInitialisation()
{
    SetInitialisationEnabled(true);
    m_nInitStep = 0;
    m_RequestClock.Restart();
    m_InitProgressTimer.Restart();
    // Lets OnGPSConfigComplete() write the configured network id once more in the new pass.
    m_bNetworkIdWritten = false;
    ForgetAllTexts();
    ClearRequestQueue();
}

// Watches the time since the current step was started. It doesn't look at
// m_bInitialisationEnabled, and step 16 doesn't stop the timer, so it should be called only while
// the sequence is running. Once a failure is recorded it returns at once, which keeps the message
// box from appearing again.
void CSteerlineManager::CheckInitStepTimeout()
{
    if (m_bInitFailed.load() || !m_InitProgressTimer.IsValid() || m_InitProgressTimer.Elapsed() <= kInitStepTimeoutMs)
        return;
    // Copied before the step number goes back to 0, so that the log and the message box name the
    // step that stalled.
    const int step = m_nInitStep.load();
    // The count covers the whole pass and not one step, because a restart doesn't clear it. If
    // kInitRetries were 2, a stall at step 3 and another at step 8 would each start again, and a
    // third stall at any step would be the failure.
    if (m_nInitRestarts < kInitRetries) {
        ++m_nInitRestarts;
        CProgramLog::Log(eLogWarning, "%d Steerline initialisation step %d has had no reply for %d ms: starting again (%d)",
                         m_purpose, step, kInitStepTimeoutMs, m_nInitRestarts);
        RestartInitialisation();
        // Step 0 runs again even when it was the last one run.
        m_nLastInitStep = kInitStepCount;
        return;
    }
    CProgramLog::Log(eLogError, "%d Steerline initialisation failed at step %d", m_purpose, step);
    // Set before SetInitialisationEnabled() posts its status notice, so the failure can already be
    // seen when the notice is handled.
    m_bInitFailed = true;
    SetInitialisationEnabled(false);
    m_nInitStep = 0;
    ClearRequestQueue();
    SMessageBoxRequest request(
        3, QCoreApplication::translate("CSteerlineManager", "Steering Controller"),
        QCoreApplication::translate("CSteerlineManager",
                                    "The steering controller does not answer its setup (step %1).<br><br>"
                                    "Check the controller and restart it.")
            .arg(step),
        QString(), QString(), QString(), m_purpose, step);
    Post(std::make_shared<SMessageBoxDataMessage>(request));
}

// ---- the steps -----------------------------------------------------------------

void CSteerlineManager::StopInternalNMEA()
{
    // An interval of 0 is sent for the same five sentences that ConfigureInternalNMEA() gives
    // their working intervals in step 13, so a sentence added there belongs here too.
    for (std::uint32_t mask : {kMaskGGA, kMaskVTG, kMaskGSA, kMaskGST, kMaskZDA})
        SendNMEAOutput(mask, 0);
    QueueCommand("PelvanPerformSXINMEAConfig", false);
}

// Queues no completion label of its own. The answer to the option count leads to RequestOptions(),
// which queues one read per option and then PelvanPublishSXHWInfo, and that label ends step 2. If
// the count is refused nothing further is queued, and the step is left to the timeout.
void CSteerlineManager::RequestIdentity()
{
    SendDisplayVersion();
    // The follow-up compares the answer with the serial number already known, and a different one
    // restarts the whole sequence.
    QueueGet("OptionsSerialNum", &m_Hardware.m_SerialNumber, false);
    // Cleared first, so that a refused request doesn't leave the count of an earlier controller
    // behind.
    m_Hardware.m_NumOptions = 0;
    QueueGet("OptionsNumDefinedOptions", &m_Hardware.m_NumOptions, false);
    // There is no field to fill: RunFollowUp() works on the answer's text and writes the setting
    // back if it differs. The cast gives the null pointer a type, which selects the QueueGet()
    // overload.
    QueueGet("cis", static_cast<std::uint8_t*>(nullptr), false);
    QueueGet("srl", static_cast<std::uint8_t*>(nullptr), false);
}

// Called from the answer to OptionsNumDefinedOptions. The limit of 255 goes together with the
// capacity reserved at construction; raising one without the other could make the list reallocate
// and leave queued requests pointing at freed memory.
void CSteerlineManager::RequestOptions(int count)
{
    if (count < 0)
        count = 0;
    if (count > 255)
        count = 255;
    // The capacity was reserved at construction: the requests' storage
    // pointers into the list stay valid.
    m_Hardware.m_Options.assign(static_cast<std::size_t>(count), 0);
    // Labels count from 0, so a count of 3 asks for OptionsOption0, OptionsOption1 and
    // OptionsOption2 and stores them at the same indexes.
    for (int n = 0; n < count; ++n) {
        char label[32];
        std::snprintf(label, sizeof label, "OptionsOption%d", n);
        QueueGet(label, &m_Hardware.m_Options[static_cast<std::size_t>(n)], false);
    }
    QueueGet("APISimulationMode", &m_bControllerSimulation, false);
    // Queued last, so the options and the simulation flag have been asked for before the hardware
    // group is published. It is queued for a count of 0 as well, otherwise step 2 would never be
    // answered.
    QueueCommand("PelvanPublishSXHWInfo", false);
}

// The cis and srl reads are repeated here so that their follow-ups can compare the controller's
// values with the wanted ones again. Step 4 goes straight on without waiting for the answers.
void CSteerlineManager::ConfigureRemoteOutput()
{
    QueueGet("cis", static_cast<std::uint8_t*>(nullptr), false);
    QueueGet("srl", static_cast<std::uint8_t*>(nullptr), false);
    const int type = g_pPreferences ? g_pPreferences->m_remoteOutputType.Get() : 0;
    // Output types 2 and 3 switch the setting on and all others switch it off. Without preferences
    // the type counts as 0, so 0 is sent.
    QueueSet("pce", eTAPUInt8, (type == 2 || type == 3) ? 1u : 0u, nullptr, false);
}

// Writes no settings. The answer to this one label is what takes the sequence from step 5 to step
// 6.
void CSteerlineManager::ConfigurePath()
{
    QueueCommand("PelvanPerformSXPathConfig", false);
}

// Turns the preference codes into the controller's values, keeps them in m_ExternalNMEA and queues
// them. Step 6 doesn't wait for the answers.
void CSteerlineManager::ConfigureExternalNMEA()
{
    const int rate = g_pPreferences ? g_pPreferences->m_nmeaOutputMessageRate.Get() : 0;
    int baudCode = g_pPreferences ? g_pPreferences->m_nmeaOutputBaudRate.Get() : 2;
    static const int kBauds[] = {2400, 4800, 9600, 19200, 38400, 57600};
    // The code indexes kBauds, so it has to be within 0 to 5. Anything else becomes 2, which is
    // 9600, and the preference is corrected as well: a stored 9 is replaced by 2 and doesn't come
    // back on the next pass.
    if (baudCode < 0 || baudCode > 5) {
        baudCode = 2;
        if (g_pPreferences)
            g_pPreferences->m_nmeaOutputBaudRate.Set(2);
    }
    m_ExternalNMEA.m_Enabled = rate != 0 ? 1 : 0;
    m_ExternalNMEA.m_BaudRate = kBauds[baudCode];
    // Indexed by the rate code: the higher the code, the shorter the interval, with 0 for off. The
    // largest entry, 60000, still fits the 16-bit interval fields, whose limit is 65535.
    static const int kIntervals[] = {0, 60000, 30000, 10000, 1000, 333, 200, 100};
    for (int n = 0; n < kNMEASentenceCount; ++n) {
        const bool enabled = g_pPreferences && g_pPreferences->m_nmeaMessageOutputEnable[n].Get();
        // A sentence gets an interval when it is enabled and the rate is a valid index. With rate
        // 4 an enabled sentence gets 1000 and a disabled one 0; without preferences they are all
        // 0. The range test also protects the table from a bad stored rate.
        const int interval = enabled && rate >= 0 && rate <= 7 ? kIntervals[rate] : 0;
        m_ExternalNMEA.m_Interval[n] = static_cast<std::uint16_t>(interval);
    }
    QueueSet("RawNMEAOutputIntervalGGA", eTAPUInt16, m_ExternalNMEA.m_Interval[eNMEAGGA], nullptr, false);
    QueueSet("RawNMEAOutputIntervalGST", eTAPUInt16, m_ExternalNMEA.m_Interval[eNMEAGST], nullptr, false);
    QueueSet("RawNMEAOutputIntervalGSA", eTAPUInt16, m_ExternalNMEA.m_Interval[eNMEAGSA], nullptr, false);
    QueueSet("RawNMEAOutputIntervalVTG", eTAPUInt16, m_ExternalNMEA.m_Interval[eNMEAVTG], nullptr, false);
    QueueSet("RawNMEAOutputIntervalZDA", eTAPUInt16, m_ExternalNMEA.m_Interval[eNMEAZDA], nullptr, false);
    QueueSet("RawNMEAOutputBaudRate", eTAPUInt32, static_cast<std::uint32_t>(m_ExternalNMEA.m_BaudRate), nullptr, false);
    // Queued after the intervals and the baud rate, so a port that is being switched on already
    // has its settings.
    QueueSet("RawNMEAOutputEnable", eTAPUInt8, m_ExternalNMEA.m_Enabled, nullptr, false);
}

// Sends the operator's settings from the preferences to the controller, with fixed defaults when
// there are no preferences. RequestOpsConfig() and RequestSafetyConfig() read most of these labels
// back in steps 9 and 11, so these writes have to come first; otherwise step 9 would copy the
// controller's old values over the preferences.
void CSteerlineManager::performOperationalInitialization()
{
    const double nudge = g_pPreferences ? g_pPreferences->m_nudgeIncrement.Get() : 0.0;
    const double endOfRow = g_pPreferences ? g_pPreferences->m_endOfRowDist.Get() : 50.0;
    const int alert = g_pPreferences ? g_pPreferences->m_operatorAlertTimeout.Get() : 300;
    const int changeover = g_pPreferences ? g_pPreferences->m_swathChangeoverPoint.Get() : 0;
    // Vehicle and implement controllers keep separate aggressiveness preferences. The 0.5 is used
    // when there are no preferences.
    double aggressiveness = 0.5;
    if (g_pPreferences)
        aggressiveness = m_purpose == eSteeringPurposeImplement
                             ? g_pPreferences->m_implementControllerSteeringAggressiveness.Get()
                             : g_pPreferences->m_steerlineControllerSteeringAggressiveness.Get();
    QueueSet("nds", static_cast<float>(nudge), &m_Ops.m_NudgeIncrement, false);
    QueueSet("wre", static_cast<float>(endOfRow), &m_Safety.m_EndOfRowDistance, false);
    QueueSet("oss", eTAPUInt32, static_cast<std::uint32_t>(alert), &m_Safety.m_OperatorTimeout, false);
    QueueSet("scp", eTAPUInt8, static_cast<std::uint32_t>(changeover), &m_Ops.m_SwathChangeover, false);
    QueueSet("sag", static_cast<float>(aggressiveness), &m_Ops.m_Aggressiveness, false);
    QueueCommand("PelvanPerformSXOpsConfig", false);
    CProgramLog::Log(eLogTrace3, "CSteerlineManager::performOperationalInitialization(void) @ end");
}

void CSteerlineManager::SendImplementGeometry(double width, double offset)
{
    CProgramLog::Log(eLogTrace4, ">>SX Implement Width %7.3f implement offset %6.3f", width, offset);
    QueueSet("iwd", static_cast<float>(width), &m_Ops.m_ImplementWidth, false);
    // The sign is reversed for the vehicle's controller: an antenna offset of 0.25 is sent as
    // -0.25. The implement's own controller gets 0 whatever the offset.
    QueueSet("ico", m_purpose == eSteeringPurposeImplement ? 0.0f : static_cast<float>(-offset), &m_Ops.m_ImplementOffset,
             false);
}

// Turns the internal sentences back on after step 1 silenced them, so they stay off while the
// configuration groups are read in between. The intervals kept in m_InternalNMEA and those sent
// below are written out separately and must be changed together.
void CSteerlineManager::ConfigureInternalNMEA()
{
    SendCommandByte(Steering::kSubFieldComputer, Steering::kPageFieldComputer, 0x14, m_InternalNMEA.m_AdjustGGA);
    m_InternalNMEA.m_Interval[eNMEAGGA] = 200;
    m_InternalNMEA.m_Interval[eNMEAVTG] = 200;
    m_InternalNMEA.m_Interval[eNMEAGST] = 1000;
    m_InternalNMEA.m_Interval[eNMEAGSA] = 5000;
    m_InternalNMEA.m_Interval[eNMEAZDA] = 60000;
    SendNMEAOutput(kMaskGGA, 200);
    SendNMEAOutput(kMaskVTG, 200);
    SendNMEAOutput(kMaskGST, 1000);
    SendNMEAOutput(kMaskGSA, 5000);
    SendNMEAOutput(kMaskZDA, 60000);
    // The same label as in StopInternalNMEA(); this time its answer finds step 13 and moves on
    // from there.
    QueueCommand("PelvanPerformSXINMEAConfig", false);
}

// ---- the information groups ----------------------------------------------------

namespace {
// The labels that end the live reads' rounds: the controller's answer
// publishes the round.
const char kGuidanceInfoDone[] = "PelvanPublishSXGuidanceInfo";
// Each of these texts is both queued and looked for with IsQueued(), so a round still waiting is
// recognised by its last label. RunFollowUp() spells the same texts out again and has to be
// changed with them.
const char kSensorInfoDone[] = "PelvanPublishSXSensorHydInfo";
const char kGPSStatusDone[] = "PelvanPublishSXGPSStatusInfo";
const char kEngineSpeedDone[] = "PelvanPublishSXCalEngineSpeedInfo";
const char kAutoDeadzoneDone[] = "PelvanPublishSXCalAutoDZInfo";
} // namespace

// The fields are filled through the pointers as the answers arrive. The completion label has to
// stay last, because its follow-up works out the version from m_AppMajor and m_AppMinor and then
// publishes the whole group.
void CSteerlineManager::RequestSoftwareInfo()
{
    SSX_SoftwareConfigurationInfo& r = m_Software;
    QueueGet("ROMaxWarnings", &r.m_MaxWarnings, false);
    QueueGet("ROMaxUIMessages", &r.m_MaxUIMessages, false);
    QueueGet("ROMaxDiagItems", &r.m_MaxDiagItems, false);
    QueueGet("AppVerID", &r.m_AppVerID, false);
    QueueGet("AppVerCVMajor", &r.m_AppMajor, false);
    QueueGet("AppVerCVMinor", &r.m_AppMinor, false);
    QueueGet("AppVerCVYear", &r.m_AppYear, false);
    QueueGet("AppVerCVMonth", &r.m_AppMonth, false);
    QueueGet("AppVerCVDay", &r.m_AppDay, false);
    QueueGet("AppVerExpireGPSWeek", &r.m_AppExpireGPSWeek, false);
    QueueGet("MonVerID", &r.m_MonVerID, false);
    QueueGet("MonVerCVMajor", &r.m_MonMajor, false);
    QueueGet("MonVerCVMinor", &r.m_MonMinor, false);
    QueueGet("MonVerCVMonth", &r.m_MonMonth, false);
    QueueGet("MonVerCVDay", &r.m_MonDay, false);
    QueueGet("MonVerCVYear", &r.m_MonYear, false);
    QueueCommand("PelvanPublishSXSWInfo", false);
}

void CSteerlineManager::RequestGPSConfig()
{
    SGPSRecord& g = m_GPS;
    QueueGet("gct", &g.m_CorrectionType, false);
    QueueGet("HPAutoSeedEnabled", &g.m_AutoSeed, false);
    QueueGet("acf", &g.m_AutoConfig, false);
    // The receiver type is asked for further down, so on a first pass this answer arrives before
    // the type is known. The follow-up of grx asks for the options again when the type is 5.
    QueueGet("RORcvrConfigOption", &g.m_ConfigOptions, false);
    QueueGet("alz", &g.m_AntennaHeight, false);
    QueueGet("grx", &g.m_ReceiverType, false);
    QueueGet("ROGPSVersion", &g.m_ReceiverVersion, false);
    QueueGet("RORcvrSerialNumberString", &g.m_ReceiverSerial, false);
    QueueGet("RORcvrTypeString", &g.m_ReceiverTypeName, false);
    QueueGet("RORcvrOmniStarIDString", &g.m_OmniSTARId, false);
    RequestRadioInfo();
    // Reset after the first round was queued, so that round isn't counted: a radio that reports no
    // id is asked once here and then kRadioRepeats times more.
    m_nRadioRequests = 0;
}

// One round of radio questions, ending with the label that brings control to
// OnGPSConfigComplete(). For the implement's controller the questions are left out but the label
// is still queued, because without it step 8 would never complete.
void CSteerlineManager::RequestRadioInfo()
{
    if (m_purpose != eSteeringPurposeImplement) {
        QueueGet("rnie", &m_GPS.m_NetworkId, false);
        QueueGet("RORadioVersion", &m_GPS.m_RadioVersion, false);
        QueueGet("RORadioProductID", &m_GPS.m_RadioProduct, false);
        QueueGet("ROMaxRadioChanNum", &m_GPS.m_MaxRadioChannel, false);
        ++m_nRadioRequests;
    }
    QueueCommand("PelvanPublishSXGPSConfigInfo", false);
}

// Reads back settings that step 7 wrote. The follow-up stores the changeover and the
// aggressiveness in the preferences, so these end up holding what the controller reports.
void CSteerlineManager::RequestOpsConfig()
{
    QueueGet("lat", &m_Ops.m_LookAheadTime, false);
    QueueGet("scp", &m_Ops.m_SwathChangeover, false);
    QueueGet("sag", &m_Ops.m_Aggressiveness, false);
    QueueCommand("PelvanPublishSXOpsConfigInfo", false);
}

// Queues no completion label here. The last request, ROCalMaxScreens, starts a chain in
// RunFollowUp() that reads the calibration screens one at a time and then queues
// PelvanPublishSXPlatformConfigInfo. m_bComplete stays false until PublishPlatform() runs.
void CSteerlineManager::RequestPlatformConfig()
{
    SSX_PlatformConfigurationInfo& p = m_Platform;
    p.m_bComplete = false;
    QueueGet("vms", &p.m_VehicleModel, false);
    QueueGet("vti", &p.m_vti, false);
    QueueGet("vtt", &p.m_vtt, false);
    QueueGet("vtc", &p.m_vtc, false);
    // The labels count from 1 and the array from 0: "ei1" fills m_ei[0] and "ei14" fills m_ei[13].
    for (int i = 0; i < 14; ++i) {
        char label[8];
        std::snprintf(label, sizeof label, "ei%d", i + 1);
        QueueGet(label, &p.m_ei[i], false);
    }
    QueueGet("lso", &p.m_lso, false);
    QueueGet("vde", &p.m_vde, false);
    QueueGet("gss", &p.m_gss, false);
    QueueGet("sge", &p.m_sge, false);
    QueueGet("ROCalMaxScreens", &p.m_NumCalScreens, false);
}

// The first two labels were written in step 7 and are read back here; the speed limits are only
// read.
void CSteerlineManager::RequestSafetyConfig()
{
    SSX_SafetyConfigurationInfo& s = m_Safety;
    QueueGet("oss", &s.m_OperatorTimeout, false);
    QueueGet("wre", &s.m_EndOfRowDistance, false);
    QueueGet("ROMaxSpeedEngageFwd", &s.m_MaxSpeedEngageFwd, false);
    QueueGet("ROMaxSpeedEngageRev", &s.m_MaxSpeedEngageRev, false);
    QueueGet("ROMaxSpeedOperateFwd", &s.m_MaxSpeedOperateFwd, false);
    QueueGet("ROMaxSpeedOperateRev", &s.m_MaxSpeedOperateRev, false);
    QueueGet("msn", &s.m_msn, false);
    QueueCommand("PelvanPublishSXSafetyConfigInfo", false);
}

// Not a step of the sequence: its completion publishes the group and leaves the step number alone.
void CSteerlineManager::RequestExternalNMEAConfig()
{
    SSX_NMEAConfigurationInfo& e = m_ExternalNMEA;
    QueueGet("RawNMEAOutputEnable", &e.m_Enabled, false);
    QueueGet("RawNMEAOutputBaudRate", &e.m_BaudRate, false);
    QueueGet("RawNMEAOutputIntervalGGA", &e.m_Interval[eNMEAGGA], false);
    QueueGet("RawNMEAOutputIntervalGST", &e.m_Interval[eNMEAGST], false);
    QueueGet("RawNMEAOutputIntervalRMC", &e.m_Interval[eNMEARMC], false);
    QueueGet("RawNMEAOutputIntervalVTG", &e.m_Interval[eNMEAVTG], false);
    QueueGet("RawNMEAOutputIntervalZDA", &e.m_Interval[eNMEAZDA], false);
    QueueCommand("PelvanPublishSXExternalNMEAConfigInfo", false);
}

void CSteerlineManager::RequestCalibrationConfig()
{
    SSX_CalibrationConfigurationInfo& c = m_Calibration;
    c.m_bComplete = 0;
    // The two arrays run in parallel, so the third label, "alz", fills the third field, m_alz. The
    // loop takes its length from the labels alone; an entry added to or moved in one array needs
    // the same change in the other.
    const char* labels[] = {"alx", "aly", "alz", "iay", "iap", "iar", "rod", "trw", "orv", "sfm", "pgr", "pgl", "var"};
    float* fields[] = {&c.m_alx, &c.m_aly, &c.m_alz, &c.m_iay, &c.m_iap, &c.m_iar, &c.m_rod,
                       &c.m_trw, &c.m_orv, &c.m_sfm, &c.m_pgr, &c.m_pgl, &c.m_var};
    for (std::size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i)
        QueueGet(labels[i], fields[i], false);
    // Vehicle types 2 and 7 keep their deadzones under other labels. Both pairs land in the same
    // two fields, so a reader of m_Deadzone0 and m_Deadzone1 needs m_vti to know which pair was
    // read. The platform group must have been read first.
    const bool keys = m_Platform.m_vti == 2 || m_Platform.m_vti == 7;
    QueueGet(keys ? "dk0" : "dzr", &c.m_Deadzone0, false);
    QueueGet(keys ? "dk1" : "dzl", &c.m_Deadzone1, false);
    QueueGet("igr", &c.m_igr, false);
    QueueGet("igl", &c.m_igl, false);
    QueueGet("swl", &c.m_swl, false);
    QueueGet("gud", &c.m_gud, false);
    QueueCommand("PelvanPublishSXCalibrationConfigInfo", false);
}

// Reads a short set of live values, or a longer one when a page needs it. The page fields that
// aren't asked for keep their earlier values and are published with the rest. A short round still
// in the queue also turns away a call with pageFields set, so the page gets its values from a
// later call.
void CSteerlineManager::RequestGuidanceInfo(bool pageFields)
{
    // A round still queued serves this one too: rounds asked for faster
    // than the controller answers never pile up on the line.
    if (IsRequestQueueBusy() || IsQueued(kGuidanceInfoDone))
        return;
    QueueGet("ROXTE", &m_Guidance.ROXTE, true);
    QueueGet("ROSwathOffset", &m_Guidance.ROSwathOffset, true);
    QueueGet("ROMeasSteeringAngleScaled", &m_Guidance.ROMeasSteeringAngleScaled, true);
    // What only the diagnostics form's guidance and steering pages show.
    if (pageFields) {
        SSX_GuidanceInfo& g = m_Guidance;
        QueueGet("ROVehDirection", &g.ROVehDirection, true);
        QueueGet("ROHeadingError", &g.ROHeadingError, true);
        QueueGet("ROFiltRoll", &g.ROFiltRoll, true);
        QueueGet("ROFiltYawRate", &g.ROFiltYawRate, true);
        QueueGet("ROCmdSteeringAngle", &g.ROCmdSteeringAngle, true);
        QueueGet("ROCmdYawRate", &g.ROCmdYawRate, true);
        QueueGet("ROCmdPressureLeft", &g.ROCmdPressureLeft, true);
        QueueGet("ROCmdPressureRight", &g.ROCmdPressureRight, true);
    }
    QueueCommand(kGuidanceInfoDone, true);
}

// Has its own completion label, so a waiting guidance round doesn't hold this one back; a busy
// queue or an unanswered sensor round does.
void CSteerlineManager::RequestSensorInfo()
{
    if (IsRequestQueueBusy() || IsQueued(kSensorInfoDone))
        return;
    SSX_SensorHydraulicsInfo& s = m_Sensors;
    QueueGet("RODiagOpsSwitchScaled", &s.m_OpsSwitch, true);
    QueueGet("RODiagRemoteEngageSwitchScaled", &s.m_RemoteEngageSwitch, true);
    QueueGet("ROManualOverrideScaled", &s.m_ManualOverride, true);
    QueueGet("ROMeasSteeringAngleScaled", &s.m_MeasSteeringAngle, true);
    QueueGet("ROSystemVoltage", &s.m_SystemVoltage, true);
    QueueGet("ROPWM1", &s.m_PWM1, true);
    QueueGet("ROPWM2", &s.m_PWM2, true);
    QueueGet("ROPPSIntCnt", &s.m_PPSIntCount, true);
    QueueGet("ROWheelSpeedScaled", &s.m_WheelSpeed, true);
    QueueGet("ROGearLeverScaled", &s.m_GearLever, true);
    QueueGet("RONeutralSense", &s.m_NeutralSense, true);
    QueueGet("ROMeasPumpPressureLeftScaled", &s.m_PumpPressureLeft, true);
    QueueGet("ROMeasPumpPressureRightScaled", &s.m_PumpPressureRight, true);
    QueueGet("ROEngineRPMScaled", &s.m_EngineRPM, true);
    QueueCommand(kSensorInfoDone, true);
}

// Limits its rounds by time instead of by IsQueued(). m_RawSensorQueuedMs holds the time of the
// round in progress, or -1 when there is none, and the follow-up sets it back to -1 when it
// publishes.
void CSteerlineManager::RequestRawSensorInfo()
{
    if (IsRequestQueueBusy())
        return;
    const qint64 now = PortClock().NowMs();
    // A round in progress is given kRawSensorStaleMs to be answered. After that it is taken as
    // lost and a new one is queued, so one missing answer, for example after the queue was
    // cleared, doesn't stop the readings for good.
    if (m_RawSensorQueuedMs >= 0 && now - m_RawSensorQueuedMs < kRawSensorStaleMs)
        return;
    // With no round in progress, the last published values are reused while they are fresh. If a
    // round was published at 5000, calls before 5000 + kRawSensorFreshMs queue nothing.
    if (m_RawSensorQueuedMs < 0 && now - m_RawSensorPublishedMs < kRawSensorFreshMs)
        return;
    m_RawSensorQueuedMs = now;
    SSX_RawSensorInfo& r = m_RawSensors;
    // Parallel to the fields array below: both have eleven entries in the same order, and the loop
    // counts the labels alone.
    const char* labels[] = {"RODiagOpsSwitchRaw", "RODiagRemoteEngageSwitchRaw", "ROManualOverrideRaw",
                            "ROMeasSteeringAngleRaw", "ROWheelSpeedRaw", "ROGearLeverRaw",
                            "ROMeasPumpPressureLeftRaw", "ROMeasPumpPressureRightRaw", "ROEngineRPMRaw",
                            "ROOutputBalanceRaw", "ROSteeringFaultAnalog"};
    float* fields[] = {&r.m_OpsSwitch, &r.m_RemoteEngageSwitch, &r.m_ManualOverride, &r.m_SteeringAngle,
                       &r.m_WheelSpeed, &r.m_GearLever, &r.m_PumpPressureLeft, &r.m_PumpPressureRight,
                       &r.m_EngineRPM, &r.m_OutputBalance, &r.m_SteeringFaultAnalog};
    for (std::size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i)
        QueueGet(labels[i], fields[i], true);
    QueueCommand("PelvanPublishSXRawSensorInfo", true);
}

// Unlike the guidance and sensor rounds, this one doesn't give way to a busy queue; it is held
// back only by its own unanswered round.
void CSteerlineManager::RequestGPSStatus()
{
    if (IsQueued(kGPSStatusDone))
        return;
    QueueGet("HPAutoSeedStatus", &m_GPSStatus.HPAutoSeedStatus, true);
    QueueGet("ROCmrPercentage", &m_GPSStatus.ROCmrPercentage, true);
    QueueGet("pfq", &m_GPSStatus.pfq, true);
    QueueGet("ROCorrAge", &m_GPSStatus.ROCorrAge, true);
    // Correction types 7 and 9 take the position error from a different label. Both answers go
    // into ROEstHorzPosErr, so whoever reads the group needn't know which was asked.
    const bool omni = m_GPS.m_CorrectionType == 7 || m_GPS.m_CorrectionType == 9;
    QueueGet(omni ? "ROHPPositionError" : "ROEstHorzPosErr", &m_GPSStatus.ROEstHorzPosErr, true);
    // Asks for the receiver's name again with each round until there is one. In simulation the
    // follow-up puts in a name of its own, which ends the repeats.
    if (m_GPS.m_ReceiverTypeName.isEmpty())
        QueueGet("RORcvrTypeString", &m_GPS.m_ReceiverTypeName, false);
    QueueCommand(kGPSStatusDone, true);
}

void CSteerlineManager::RequestEngineSpeed()
{
    if (IsQueued(kEngineSpeedDone))
        return;
    QueueGet("ROEngineRPMRaw", &m_EngineSpeed.m_RawRPM, true);
    QueueGet("ROEngineRPMScaled", &m_EngineSpeed.m_ScaledRPM, true);
    QueueCommand(kEngineSpeedDone, true);
}

void CSteerlineManager::RequestAutoDeadzone()
{
    if (IsQueued(kAutoDeadzoneDone))
        return;
    SSX_CalibrationAutoDeadzoneInfo& d = m_AutoDeadzone;
    QueueGet("DZSwpCmd", &d.m_Command, true);
    QueueGet("DZSwpDZl", &d.m_Left, true);
    QueueGet("DZSwpDZr", &d.m_Right, true);
    QueueGet("DZSwpPercComplete", &d.m_PercentComplete, true);
    QueueGet("DZSwpErr", &d.m_Error, true);
    QueueGet("DZSwpNumFineLeft", &d.m_NumFineLeft, true);
    QueueGet("DZSwpSide", &d.m_Side, true);
    QueueCommand(kAutoDeadzoneDone, true);
}

// Goes out as a page packet and not through the request queue, so no completion label is tied to
// it here.
void CSteerlineManager::RequestIMUData()
{
    SendPagePacket(Steering::kSubDebug, 0x1E);
}

// ---- completions and follow-ups ------------------------------------------------

void CSteerlineManager::OnSoftwareVersion()
{
    const int major = m_Software.m_AppMajor;
    const int minor = m_Software.m_AppMinor;
    // Compared before the remembered numbers are overwritten. Step 15 uses the result for the
    // vehicle's controller.
    m_bVersionChanged = major != m_nAppMajor || minor != m_nAppMinor;
    m_nAppMajor = major;
    m_nAppMinor = minor;
    m_bVersionFormat = false;
    float version;
    // There are two numbering schemes. Up to major 9 the minor counts hundredths: 5 and 12 give
    // 5.12. From 10 on the major counts tenths and the minor thousandths: 82 and 15 give 8.2 +
    // 0.015 = 8.215, and m_bVersionFormat records that this scheme was used.
    if (major <= 9) {
        version = static_cast<float>(major + minor / 100.0);
    } else {
        version = static_cast<float>(major / 10.0 + minor / 1000.0);
        m_bVersionFormat = true;
    }
    // A float can lie slightly below the decimal number it stands for; the small addition lets
    // such a version pass a "not older than" comparison. A version of 0 is left at exactly 0.
    if (version > 0.01f)
        version += 1e-6f;
    m_actualSteerlineVersion = version;
}

// Runs once the last calibration screen has been read. m_bComplete is set before the message is
// built, so the published group is marked complete. The colour and icon preferences are written
// for the vehicle alone; an implement's controller updates just its own model name.
void CSteerlineManager::PublishPlatform()
{
    m_Platform.m_bComplete = true;
    CProgramLog::Log(eLogDetail, "%d Steerline calibration menu: %s", m_purpose,
                     qUtf8Printable(CalibrationMenuText(m_Platform.m_CalScreenIds)));
    Post(std::make_shared<SSX_PlatformConfigurationInfoMessage>(kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, m_purpose, m_Platform));
    if (g_pPreferences == nullptr)
        return;
    const std::string model = m_Platform.m_VehicleModel.toStdString();
    if (m_purpose == eSteeringPurposeVehicle) {
        g_pPreferences->m_steerlineControllerVehicleModel.Set(model);
        g_pPreferences->m_vechicleColour.Set(m_Platform.m_vtc);
        const int vtt = m_Platform.m_vtt;
        // Types 0 to 3 give icon 0, types 4 and 5 give icon 1 and type 6 gives icon 2; any other
        // type falls back to 0.
        const int icon = (vtt >= 0 && vtt <= 3) ? 0 : (vtt == 4 || vtt == 5) ? 1 : vtt == 6 ? 2 : 0;
        g_pPreferences->m_vechicleIcon.Set(icon);
    } else {
        g_pPreferences->m_implementControllerVehicleModel.Set(model);
    }
}

void CSteerlineManager::PublishGPSConfiguration()
{
    SGPSConfigurationInfo info;
    {
        // The shared record is filled and copied into info under the mutex. The block ends before
        // the preferences are saved and the message is posted, so neither runs while the lock is
        // held. Without a shared record, info goes out with its initial values.
        QMutexLocker receive(&m_receiveMutex);
        if (m_pConfigurationInfo) {
            SGPSConfigurationInfo& r = *m_pConfigurationInfo;
            r.m_ReceiverModel = m_GPS.m_ReceiverType;
            r.m_SelectedCorrectionType = m_GPS.m_CorrectionType;
            r.m_OmniSTARAutoSeed = m_GPS.m_AutoSeed;
            r.m_Flag = m_GPS.m_AutoConfig;
            r.m_RadioType = m_GPS.m_RadioProduct;
            r.m_MaxRadioChannel = static_cast<int>(m_GPS.m_MaxRadioChannel);
            r.m_AntennaHeight = m_GPS.m_AntennaHeight;
            r.m_Value1 = m_GPS.m_ReceiverVersion;
            r.m_Value2 = m_GPS.m_RadioVersion;
            r.m_RTKNetworkID = m_GPS.m_NetworkId;
            r.m_SerialNumber = m_GPS.m_ReceiverSerial.toStdString();
            r.m_ReceiverName = m_GPS.m_ReceiverTypeName.toStdString();
            // toInt() gives 0 when the text isn't a whole number, an empty one included.
            r.m_OmniSTARID = m_GPS.m_OmniSTARId.toInt();
            r.m_Purpose = m_purpose;
            info = r;
        }
    }
    SaveGPSConfigInfoToPreferences();
    Post(std::make_shared<SGPSConfigurationInfoMessage>(
        m_purpose == eSteeringPurposeVehicle ? eGPSSteeringVehicleReport : eGPSSteeringImplementReport, info));
    if (m_GPS.m_NetworkId >= 0)
        PostStatusNotice();
}

// Decides what follows a round of radio answers: publish, write the configured id and ask again,
// or just ask again. RequestRadioInfo() queues the label that leads back here, so m_nRadioRequests
// is what ends the loop for a radio that reports no id.
void CSteerlineManager::OnGPSConfigComplete()
{
    // The implement's controller shares the vehicle's radio: its network id
    // is the configured one and its radio is never asked.
    if (m_purpose == eSteeringPurposeImplement) {
        m_nConfiguredNetworkId = CGPSConfig::GetRTKNetworkID();
        m_GPS.m_NetworkId = m_nConfiguredNetworkId;
        AdvanceInitialisationAt(8);
        PublishGPSConfiguration();
        return;
    }
    // An id above 0 ends the rounds at once. Otherwise kRadioRepeats further rounds are tried
    // before the group is published without one.
    if (m_GPS.m_NetworkId > 0 || m_nRadioRequests >= kRadioRepeats) {
        // The configured id is written once a pass: a radio that keeps
        // reporting no id does not keep the link busy for ever.
        if (m_GPS.m_NetworkId <= 0 && m_nConfiguredNetworkId > 0 && !m_bNetworkIdWritten) {
            m_bNetworkIdWritten = true;
            QueueSet("rnie", static_cast<float>(m_nConfiguredNetworkId), nullptr, false);
            // Starts a fresh set of rounds to see whether the radio took over the id. The sequence
            // doesn't wait for them: the lines below leave step 8 now, and when the later rounds
            // end, AdvanceInitialisationAt(8) no longer matches and the group is simply published
            // again.
            m_nRadioRequests = 0;
            RequestRadioInfo();
        }
        AdvanceInitialisationAt(8);
        PublishGPSConfiguration();
        return;
    }
    RequestRadioInfo();
    CProgramLog::Log(eLogTraceAll, "----->>>>> Radio Config Request <<<<<<<<<--------");
}

// Writes a switch only when the controller's value differs from the wanted one, which saves a
// write on each pass. Any value other than 0 counts as on: a reported 0 with wanted true queues a
// 1, while a reported 1 or 5 with wanted true queues nothing.
void CSteerlineManager::QueueWanted(const char* label, std::uint32_t reported, bool wanted)
{
    if ((reported == 0) == !wanted)
        return;
    QueueSet(label, eTAPUInt8, wanted ? 1u : 0u, nullptr, false);
    CProgramLog::Log(eLogInfo, "set \"%s\" = %s", label, wanted ? "true" : "false");
}

// Called with a reply's label, its text and whether it was refused; returns true when the label is
// dealt with here. Completion labels come first and act on refusals too, so a refused label
// doesn't stall its step. Text follow-ups and the labels whose value leads to further requests
// come after them and act on real answers.
bool CSteerlineManager::RunFollowUp(const std::string& label, const std::string& value, bool error)
{
    auto is = [&](const char* name) { return TAPText::SameLabel(label, name); };
    auto publish = [&](const SThreadedMessagePtr& message) { Post(message); };

    // Completion labels: they act on refusals too.
    if (is("PelvanPublishSXHWInfo")) {
        publish(std::make_shared<SSX_HardwareConfigurationInfoMessage>(kSteeringNoticeMessage, eSX_HardwareConfigurationInfo, m_purpose, m_Hardware));
        AdvanceInitialisationAt(2);
        return true;
    }
    if (is("PelvanPublishSXSWInfo")) {
        OnSoftwareVersion();
        publish(std::make_shared<SSX_SoftwareConfigurationInfoMessage>(kSteeringInfoMessage, eSX_SoftwareConfigurationInfo, m_purpose, m_Software));
        AdvanceInitialisationAt(3);
        return true;
    }
    if (is("PelvanPublishSXGPSConfigInfo")) {
        OnGPSConfigComplete();
        return true;
    }
    if (is("PelvanPublishSXOpsConfigInfo")) {
        publish(std::make_shared<SSX_OpsConfigurationInfoMessage>(kSteeringInfoMessage, eSX_OpsConfigurationInfo, m_purpose, m_Ops));
        // Copies the controller's values back to the preferences, the aggressiveness to the one
        // that belongs to this controller's purpose.
        if (g_pPreferences) {
            g_pPreferences->m_swathChangeoverPoint.Set(static_cast<int>(m_Ops.m_SwathChangeover));
            if (m_purpose == eSteeringPurposeVehicle)
                g_pPreferences->m_steerlineControllerSteeringAggressiveness.Set(static_cast<double>(m_Ops.m_Aggressiveness));
            else
                g_pPreferences->m_implementControllerSteeringAggressiveness.Set(static_cast<double>(m_Ops.m_Aggressiveness));
        }
        AdvanceInitialisationAt(9);
        return true;
    }
    if (is("PelvanPublishSXLBConfigInfo")) {
        AdvanceInitialisation();
        return true;
    }
    if (is("PelvanPublishSXPlatformConfigInfo")) {
        PublishPlatform();
        AdvanceInitialisationAt(10);
        return true;
    }
    if (is("PelvanPublishSXSafetyConfigInfo")) {
        publish(std::make_shared<SSX_SafetyConfigurationInfoMessage>(kSteeringInfoMessage, eSX_SafetyConfigurationInfo, m_purpose, m_Safety));
        AdvanceInitialisationAt(11);
        return true;
    }
    if (is("PelvanPublishSXExternalNMEAConfigInfo")) {
        publish(std::make_shared<SSX_ExternalNMEAConfigurationInfoMessage>(kSteeringInfoMessage, eSX_ExternalNMEAConfigurationInfo, m_purpose, m_ExternalNMEA));
        return true;
    }
    if (is("PelvanPublishSXCalibrationConfigInfo")) {
        m_Calibration.m_bComplete = 1;
        publish(std::make_shared<SSX_CalibrationConfigurationInfoMessage>(kSteeringInfoMessage, eSX_CalibrationConfigurationInfo, m_purpose, m_Calibration));
        AdvanceInitialisationAt(12);
        return true;
    }
    if (is("PelvanPerformSXINMEAConfig")) {
        // Two steps end with this label, and at most one of these calls takes effect: from step 1
        // the first call moves to 2, which the second call's test for 13 doesn't match.
        AdvanceInitialisationAt(1);
        AdvanceInitialisationAt(13);
        return true;
    }
    if (is("PelvanPerformSXPathConfig")) {
        AdvanceInitialisationAt(5);
        return true;
    }
    if (is("PelvanPerformSXOpsConfig")) {
        AdvanceInitialisationAt(7);
        return true;
    }
    if (is("PelvanPublishSXGPSStatusInfo")) {
        publish(std::make_shared<SSX_GPSStatusInfoMessage>(kSteeringNoticeMessage, eSX_GPSStatusInfo, m_purpose, m_GPSStatus));
        return true;
    }
    if (is("PelvanPublishSXGuidanceInfo")) {
        publish(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, m_purpose, m_Guidance));
        return true;
    }
    if (is("PelvanPublishSXSensorHydInfo")) {
        publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(kSteeringInfoMessage, eSX_SensorHydraulicsInfo, m_purpose, m_Sensors));
        return true;
    }
    if (is("PelvanPublishSXRawSensorInfo")) {
        // Marks the round as answered and notes the time, the two values with which
        // RequestRawSensorInfo() decides whether to queue another.
        m_RawSensorQueuedMs = -1;
        m_RawSensorPublishedMs = PortClock().NowMs();
        publish(std::make_shared<SSX_RawSensorInfoMessage>(kSteeringInfoMessage, eSX_RawSensorInfo, m_purpose, m_RawSensors));
        return true;
    }
    if (is("PelvanPublishSXOmniSubscriptionInfo")) {
        // Takes in the record before it is published, so the message carries the new answer.
        TakeSubscriptionRecord();
        PublishOmniSubscriptionInfo(m_purpose == eSteeringPurposeVehicle ? eGPSOmniSteeringVehicle
                                                                         : eGPSOmniSteeringImplement);
        return true;
    }
    if (is("PelvanPublishSXCalEngineSpeedInfo")) {
        publish(std::make_shared<SSX_CalibrationEngineSpeedInfoMessage>(kSteeringInfoMessage, eSX_CalibrationEngineSpeedInfo, m_purpose, m_EngineSpeed));
        return true;
    }
    if (is("PelvanPublishSXCalAutoDZInfo")) {
        publish(std::make_shared<SSX_CalibrationAutoDeadzoneInfoMessage>(kSteeringInfoMessage, eSX_CalibrationAutoDeadzoneInfo, m_purpose, m_AutoDeadzone));
        return true;
    }
    if (is("PelvanPublishSXCalImplStSensorInfo")) {
        publish(std::make_shared<SSX_CalibrationImplSteeringAngleInfoMessage>(kSteeringInfoMessage, eSX_CalibrationImplSteeringAngleInfo, m_purpose, m_ImplSteeringAngle));
        return true;
    }
    if (is("PelvanPublishJDxx30TInfo")) {
        publish(std::make_shared<SSX_CalibrationJDxx30TInterfaceInfoMessage>(kSteeringInfoMessage, eSX_CalibrationJDxx30TInterfaceInfo, m_purpose, m_JDxx30TInterface));
        return true;
    }

    // The other follow-ups act on answers only.
    if (error && (is("ROMaxWarnings") || is("ROMaxUIMessages") || is("GetSetWarningStringID") ||
                  is("GetSetUIMessageStringID") || is("ROGetWarningString") || is("ROGetUIMessageString")))
        return true;
    if (!error && RunTextFollowUp(label, value))
        return true;
    // A label that has a branch below must be in this list as well, or the function returns false
    // before reaching the branch. The list also lets a refused reply to one of these labels count
    // as handled without acting on it.
    const bool known = is("OptionsNumDefinedOptions") || is("OptionsSerialNum") || is("cis") || is("srl") ||
                       is("ROCalMaxScreens") || is("ROCalActiveScreenID") || is("grx") || is("RORcvrConfigOption") ||
                       is("RORcvrTypeString") || is("APILTPOriginLat") || is("APILTPOriginLon") ||
                       is("APILTPOriginAlt") || is("APISimOriginLat") || is("APISimOriginLon") ||
                       is("APISimOriginAlt") || is("APISetSimOrigin") || is("DiagGetNextActiveItem");
    if (!known)
        return false;
    if (error)
        return true;
    if (is("OptionsNumDefinedOptions")) {
        // The mask keeps the low byte, so the count is within 0 to 255 before RequestOptions()
        // applies its own limits.
        RequestOptions(static_cast<int>(ToUnsigned(value) & 0xffu));
    } else if (is("OptionsSerialNum")) {
        std::string serial = value;
        // The text may arrive in quotes. They are removed at each end separately, and the empty
        // tests keep front() and back() from being called on an empty string.
        if (!serial.empty() && serial.front() == '"')
            serial.erase(0, 1);
        if (!serial.empty() && serial.back() == '"')
            serial.pop_back();
        const QString text = QString::fromLatin1(serial.c_str());
        // The first serial number seen is just stored. A different one later means that another
        // controller is connected, so everything read so far is read again. The new number is
        // stored before the restart; otherwise the next pass would see the same difference and
        // restart once more.
        if (!m_SerialNumber.isEmpty() && m_SerialNumber != text) {
            CProgramLog::Log(eLogWarning, "%d Steerline Serial Number has CHANGED!", m_purpose);
            m_SerialNumber = text;
            RestartInitialisation();
            return true;
        }
        m_SerialNumber = text;
    } else if (is("cis")) {
        // The setting is wanted on for the implement's controller and off for the vehicle's.
        QueueWanted("cis", ToUnsigned(value), m_purpose == eSteeringPurposeImplement);
    } else if (is("srl")) {
        // On for the implement's controller when the radio is shared, which is also assumed when
        // there are no preferences.
        const bool shared = g_pPreferences ? g_pPreferences->m_sharedRadio.Get() : true;
        QueueWanted("srl", ToUnsigned(value), m_purpose == eSteeringPurposeImplement && shared);
    } else if (is("ROCalMaxScreens")) {
        std::uint32_t count = ToUnsigned(value);
        if (count > static_cast<std::uint32_t>(kMaxCalScreens)) {
            CProgramLog::Log(eLogWarning, "%d Steerline reports %u calibration screens; %d are read", m_purpose, count,
                             kMaxCalScreens);
            count = kMaxCalScreens;
        }
        // Replaces the count with the limited one, so it matches the size of the list. The list
        // gets its full size before a pointer into it is queued, because resizing it later could
        // leave that pointer invalid.
        m_Platform.m_NumCalScreens = static_cast<std::int32_t>(count);
        m_Platform.m_CalScreenIds.assign(count, 0);
        m_nCalScreen = 0;
        if (count == 0) {
            // No screens to read: the group is complete.
            QueueCommand("PelvanPublishSXPlatformConfigInfo", false);
        } else {
            // Reading a screen id takes two requests: the first selects the screen by number, the
            // second reads the id of the selected one. They must stay in this order.
            QueueSet("GetSetCalActiveScreenID", eTAPUInt32, 0, nullptr, false);
            QueueGet("ROCalActiveScreenID", &m_Platform.m_CalScreenIds[0], false);
        }
    } else if (is("ROCalActiveScreenID")) {
        // Each answer queues the next screen, so one selection is in use at a time. With 3
        // screens, the first two answers queue screens 1 and 2, and the third raises the index to
        // 3 and queues the completion label.
        ++m_nCalScreen;
        if (m_nCalScreen >= m_Platform.m_NumCalScreens ||
            m_nCalScreen >= static_cast<int>(m_Platform.m_CalScreenIds.size())) {
            QueueCommand("PelvanPublishSXPlatformConfigInfo", false);
        } else {
            QueueSet("GetSetCalActiveScreenID", eTAPUInt32, static_cast<std::uint32_t>(m_nCalScreen), nullptr, false);
            QueueGet("ROCalActiveScreenID", &m_Platform.m_CalScreenIds[static_cast<std::size_t>(m_nCalScreen)], false);
        }
    } else if (is("grx")) {
        // Asks again now that the type is known, because the options decide whether a type 5 is
        // treated as a 7.
        if (m_GPS.m_ReceiverType == 5)
            QueueGet("RORcvrConfigOption", &m_GPS.m_ConfigOptions, false);
    } else if (is("RORcvrConfigOption")) {
        // Type 5 with option bit 2 set becomes type 7: options 6 contain the bit, options 5 don't.
        // After the change the type is no longer 5, so a repeated answer does nothing more.
        if (m_GPS.m_ReceiverType == 5 && (m_GPS.m_ConfigOptions & 2u) != 0)
            m_GPS.m_ReceiverType = 7;
    } else if (is("RORcvrTypeString")) {
        // A simulated receiver may report no name. Filling one in gives the display something to
        // show and ends the repeated question in RequestGPSStatus().
        const bool simulation = g_pPreferences ? g_pPreferences->m_simulationMode.Get() : false;
        if (m_GPS.m_ReceiverTypeName.isEmpty() && simulation)
            m_GPS.m_ReceiverTypeName = QCoreApplication::translate("CSteerlineManager", "Simulated");
        if (!m_GPS.m_ReceiverTypeName.isEmpty())
            PostStatusNotice();
    } else if (is("APILTPOriginLat") || is("APILTPOriginLon") || is("APILTPOriginAlt")) {
        const char* what = is("APILTPOriginLat") ? "Lat" : is("APILTPOriginLon") ? "Lon" : "Alt";
        CProgramLog::Log(eLogInfo, "%d Steerline LTP %s: %s", m_purpose, what, value.c_str());
    } else if (is("APISimOriginLat") || is("APISimOriginLon") || is("APISimOriginAlt")) {
        const char* what = is("APISimOriginLat") ? "Lat" : is("APISimOriginLon") ? "Lon" : "Alt";
        CProgramLog::Log(eLogInfo, "%d Steerline Sim %s: %s", m_purpose, what, value.c_str());
    } else if (is("APISetSimOrigin")) {
        // Set before the waiting pivot is posted again, so that it finds the origin in place and
        // doesn't have to wait a second time.
        m_bSimOriginSet = true;
        RepostPendingPivot(&m_PivotDefinition); // a pivot that waited for the origin
    } else if (is("DiagGetNextActiveItem")) {
        // Stored first, because the continuation of the fault list goes on from this number.
        m_nNextActiveDiagItem = ToUnsigned(value);
        ContinueActiveFaultList();
    }
    return true;
}
