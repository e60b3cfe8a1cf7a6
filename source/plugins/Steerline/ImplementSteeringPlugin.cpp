/*
 * Engages and watches the implement's steering through an engage button borrowed from the steering
 * plugin. CreateEngageButton() takes the button over, and onEngageClick() turns its state into an
 * Autoguide request. OnCoreUIEvent() follows such requests to keep the end-of-row state, the
 * engaged clock and the pending flag. OnSteerlineEvent() shows the controller's status on the
 * button and uses that clock and flag to decide whether a dropped implement should switch
 * Autoguide off.
 */
#include "plugins/Steerline/ImplementSteeringPlugin.h"

#include "core/GUI/EngageButton.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/PluginManager.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

namespace {

// Setting change: the vehicle settings (with "Two Stage Engage") changed.
const int kVehicleSettingsChanged = 11;

bool TwoStageEngage()
{
    // Without preferences, two-stage engaging counts as off.
    return g_pPreferences != nullptr && g_pPreferences->m_twoStageEngage.Get();
}

} // namespace

CImplementSteeringPlugin::CImplementSteeringPlugin()
    : CSteerlinePlugin("Yawguard", kPluginType, "implement_sx_icon.png")
{
    InitPlugin(4, 3, QCoreApplication::translate("CImplementSteeringPlugin", "Impl. "));
}

CImplementSteeringPlugin::~CImplementSteeringPlugin()
{
    // The button is the steering plugin's; only this plugin's slot goes.
    DisconnectEngageButton();
    // This body runs before the base class destructor, which therefore finds no button to act on.
    m_pEngageButton = nullptr;
}

void CImplementSteeringPlugin::CreateEngageButton()
{
    CSteerlinePlugin* steerline =
        m_pPluginManager ? dynamic_cast<CSteerlinePlugin*>(m_pPluginManager->findPlugin(eSteerlinePlugin)) : nullptr;
    PELVAN_ASSERT(steerline != 0);
    // Without the steering plugin or its button there is nothing to borrow:
    // the plugin runs without a button.
    CEngageButton* button = steerline ? steerline->DetachEngageButton() : nullptr;
    if (button == nullptr) {
        CProgramLog::Log(eLogWarning, "Yawguard: no engage button to attach to.");
        m_pEngageButton = nullptr;
        return;
    }
    m_pEngageButton = button;
    // Marks the button as borrowed, as it still belongs to the steering plugin.
    m_bOwnsButton = false;
    ConnectEngageButton();
    button->SetShowImplementState(true);
    button->SetImplementOnlyEngage(TwoStageEngage());
    button->SetAvailable(false);
}

void CImplementSteeringPlugin::stop()
{
    m_pManager = nullptr;
    m_bStarted = false;
    DisconnectEngageButton();
    // The button lives on with the steering plugin, so the implement display set up in
    // CreateEngageButton() is taken back. The pointer is kept here, unlike in the destructor.
    if (m_pEngageButton) {
        m_pEngageButton->SetShowImplementState(false);
        m_pEngageButton->SetImplementOnlyEngage(false);
    }
}

void CImplementSteeringPlugin::onEngageClick()
{
    if (!m_pEngageButton)
        return;
    // Off is the starting value, so the branches that only log publish it.
    int value = eAutoGuideOff;
    // The state is read as what the click asks for, not as what was true before it: ENGAGED sends
    // on. The implement's state counts only while the vehicle's is NOT_ENGAGED.
    const int vehicle = m_pEngageButton->GetVehicleState();
    if (vehicle == CEngageButton::ENGAGED) {
        CProgramLog::Log(eLogDetail, "Sending Autoguide on because engage pressed.");
        value = eAutoGuideOn;
    } else if (vehicle == CEngageButton::NOT_ENGAGED && m_pEngageButton->GetImplementState() == CEngageButton::ENGAGED) {
        CProgramLog::Log(eLogDetail, "Sending AutoguideImplement on because engage pressed.");
        value = eAutoGuideImplementOn;
    } else if (vehicle == CEngageButton::CANNOT_ENGAGE) {
        // A red button asks the controllers to stay off, never to engage.
        CProgramLog::Log(eLogDetail, "Sending Autoguide off because engage pressed while engaging is not possible.");
    } else {
        CProgramLog::Log(eLogDetail, "Sending Autoguide off because dis-engage pressed.");
    }
    PublishCoreUI(value);
}

void CImplementSteeringPlugin::OnCoreUIEvent(int value)
{
    if (!isActive())
        return;
    // The implement's engage alone starts the clock, against which OnSteerlineEvent() measures the
    // grace time.
    if (value == eAutoGuideImplementOn) {
        m_endOfRow.OnEngage();
        StartEngagedClock();
        m_bTiming = true;
        m_bEngageRequestPending = false;
    } else if (value == eAutoGuideOff) {
        m_endOfRow.OnDisengage();
        m_bEngageRequestPending = false;
        StopTiming();
    } else if (value == eAutoGuideOn) {
        // The vehicle's engage came back: no request of this plugin waits
        // any more (the implement's clock does not start).
        m_bEngageRequestPending = false;
    }
}

void CImplementSteeringPlugin::OnSteerlineEvent(SThreadedMessagePtr message)
{
    if (!message || message->m_Type != kSteeringNoticeMessage)
        return;
    // The cast relies on the message type tested above; the casts further down rely on m_SubType
    // in the same way.
    const SSteeringInfoBase* info = static_cast<const SSteeringInfoBase*>(message.get());
    // Notices from a source other than the one this plugin serves are ignored.
    if (info->m_Source != m_nPurpose)
        return;
    switch (info->m_SubType) {
    case eSX_StatusInfoChanged: {
        const SSX_StatusInfoMessage* status = static_cast<const SSX_StatusInfoMessage*>(info);
        if (!status->m_pRecord || !m_pEngageButton)
            return;
        // An implement that drops out takes an engaged vehicle with it. The grace time and the
        // pending flag hold this back just after engaging, when a status may still report the
        // implement as not engaged.
        const int state = StatusToEngageState(*status->m_pRecord);
        if (state == CEngageButton::NOT_ENGAGED && EngagedClockElapsedMs() > kImplementGraceMs &&
            !m_bEngageRequestPending && m_pEngageButton->GetVehicleState() == CEngageButton::ENGAGED) {
            CProgramLog::Log(eLogDetail, "Sending Autoguide off because implement dis-engaged.");
            PublishCoreUI(eAutoGuideOff);
        }
        // Also reached after Autoguide off was published, so the button shows the reported state
        // in either case.
        m_pEngageButton->SetImplementState(state);
        return;
    }
    // Serves as a clock tick: the message's content is not read, only the engaged time is shown
    // anew.
    case eSX_StatusInfo:
        SetInfoItem(eEngagedTime, EngagedTimeText());
        return;
    case eSX_NudgeTotal: {
        const SSingleIntAndDoubleMessage* nudge = static_cast<const SSingleIntAndDoubleMessage*>(info);
        CProgramLog::Log(eLogDebug, "Steerline Plugin Nudge Total Vehicle   %4.3f", nudge->m_dValue);
        SetControlPanelNudgeTotal(nudge->m_dValue);
        return;
    }
    default:
        return;
    }
}

void CImplementSteeringPlugin::OnSettingChange(int value)
{
    if (value == kVehicleSettingsChanged) {
        if (m_pEngageButton)
            m_pEngageButton->SetImplementOnlyEngage(TwoStageEngage());
        // This value ends here and does not reach the base class; every other one is passed on.
        return;
    }
    CSteerlinePlugin::OnSettingChange(value);
}
