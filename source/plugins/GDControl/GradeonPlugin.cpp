/*
 * Runs one levelling blade as a plugin; the same class serves the primary blade and the tandem or
 * dual blade, told apart by role. Starting it makes the controller, the run-screen parts and the
 * receiver, in that order, because the role and kind are settled with the controller. Opening a
 * field attaches the site and gives the controller a design surface that both blades share through
 * g_pDesignSurface. From then on each guidance message updates the blade point, the GPS judgement,
 * the engage button and the items. Closing the field disengages the blade before it takes the
 * design away, and stopping clears the borrowed controller pointers before the controller is
 * deleted.
 */
#include "plugins/GDControl/GradeonPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "plugins/PluginManager/AbstractController.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "core/GUI/Pictures.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/RunScreen.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDControlPanel.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/GDControl/GDGradeIndicator.h"
#include "plugins/GDControl/GDSetupForms.h"
#include "plugins/GDControl/GDVMCalibrationDialog.h"
#include "plugins/GDControl/PlaneEditDialog.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/GDControl/SelectDesignDialog.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>

#include <cmath>

namespace {

// Plugin types, as findPlugin takes them. They are not the kinds kept in m_kind (2, 7 and 8): a
// plugin type of 8 is the primary blade, a kind of 8 the tandem back blade.
constexpr int kPrimaryPlugin = 8;
constexpr int kSecondPlugin = 9;
// These two are compared with the selected correction type, the next two with a fix's
// m_GPSQuality.
constexpr int kWaasCorrection = 2;
constexpr int kRtkCorrection = 8;
constexpr int kRtkFixed = 2;
constexpr int kDgps = 5;
constexpr int kGoodPositionQuality = 3;
// The three receiver types are values of "selected_receiver_type".
constexpr int kSteerlineReceiver = 3;
constexpr int kNmeaReceiver = 2;
constexpr int kLinkReceiver = 1;
constexpr int kHighestNetworkId = 250;
// Setting-change ids: the serial ports, the chevron spacing.
constexpr int kPortsChanged = 5;
constexpr int kChevronChanged = 8;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGradeonPlugin", text);
}

// The inverse of RoleToKind; a new kind has to be added to both. An unknown kind is reported and
// then treated as the primary blade.
int KindToRole(int kind)
{
    switch (kind) {
    case 2: return CGDController::ePrimary;
    case 8: return CGDController::eTandemBack;
    case 7: return CGDController::eDualRight;
    default:
        PelvanAssertFailed("false", "source/plugins/GDControl/GradeonPlugin", 151);
        return CGDController::ePrimary;
    }
}

// The kind names this blade to the receiver, the GPS status form and the configuration reports,
// while the role names it to the controller.
int RoleToKind(int role)
{
    switch (role) {
    case CGDController::ePrimary:
        return 2;
    case CGDController::eTandemBack:
        return 8;
    case CGDController::eDualRight:
        return 7;
    default:
        PelvanAssertFailed("false", "source/plugins/GDControl/GradeonPlugin", 170);
        return 2;
    }
}

} // namespace

CGradeonPlugin::CGradeonPlugin(bool tandemOrDual)
    : CPlugin(tandemOrDual ? "Tandem/Dual" : "Gradeon", tandemOrDual ? kSecondPlugin : kPrimaryPlugin,
              Pictures::Load(tandemOrDual ? "gd_tandem_icon.png" : "gradeon_icon.png"))
{
    // A first setting only: StartController may replace role and kind by the configured ones.
    // CreateInfoItems below already needs the role for its titles.
    m_kind = tandemOrDual ? 8 : 2;
    m_role = KindToRole(m_kind);
    m_gpsIcon = Pictures::Load("gps_icon.png");
    m_gpsPoorIcon = Pictures::Load("gps_icon_poor.png");
    m_pEngageButton = new CGDEngageButton(nullptr, "gdEngageButton");
    m_pEngageButton->setGeometry(0, 0, 64, 64);
    connect(m_pEngageButton, &QAbstractButton::clicked, this, &CGradeonPlugin::onAutoClick);
    CreateInfoItems();
}

// stop() comes first, while the control panel and grade indicator still exist, to take the
// controller from them. Parts that were never made are null here, and deleting null does nothing.
CGradeonPlugin::~CGradeonPlugin()
{
    stop();
    delete m_pControlPanel.data();
    delete m_pGPSStatusPanel.data();
    delete m_pEngageButton.data();
}

// Page 0 is the levelling blade, page 1 its GPS receiver. The setup, calibration and diagnostics
// calls count the pages in the same way; calibration exists only for page 0 and diagnostics only
// for page 1.
QString CGradeonPlugin::name(int page)
{
    return page == 0 ? m_name : Tr("GPS Receiver");
}

QPixmap& CGradeonPlugin::icon(int page)
{
    return page == 0 ? m_icon : m_gpsIcon;
}

// The GPS settings live in a node below the plugin's own. Without a configuration the pointer is
// null, which the receiver code tests before use.
void CGradeonPlugin::setConfiguration(ConfigItem* node)
{
    CPlugin::setConfiguration(node);
    m_pGPSNode = node ? node->getItem("gps", true) : nullptr;
}

void CGradeonPlugin::runSetup(bool noFieldOpen, int page)
{
    if (page == 0) {
        RunLevellingSetup();
        return;
    }
    if (page != 1 || !m_pGPSNode)
        return;
    // Read before the form opens, to be compared with what it leaves behind. The later reads take
    // these values as defaults, so an entry that is still missing does not count as a change.
    const int port = m_pGPSNode->getInt("port", m_kind == 2 ? 1 : 0);
    const int type = m_pGPSNode->getInt("selected_receiver_type", 0);
    SReceiverSettingsFormRequest request;
    request.m_pGPSNode = m_pGPSNode;
    request.m_Purpose = 2;
    request.m_CaptionKind = 4;
    // The port can be chosen only when no field is open.
    request.m_bPortSelection = noFieldOpen;
    request.m_bNmeaOutputButton = false;
    request.m_bSteerlineReceiverType = true;
    ReceiverFormServices::RunReceiverSettings(request);
    // Another port or receiver needs a new receiver component.
    if (m_pGPSNode->getInt("port", port) != port || m_pGPSNode->getInt("selected_receiver_type", type) != type)
        m_needsRestart = true;
    if (m_pController)
        m_pController->Configure(m_pConfiguration);
}

// The tandem or dual blade has a form of its own that works on the configuration alone. The
// primary form also gets the controller, which is null while the plugin is stopped.
void CGradeonPlugin::RunLevellingSetup()
{
    if (type() == kSecondPlugin) {
        CGDTandemDualSetup form(m_pConfiguration);
        form.exec();
    } else {
        CGDSetup form(m_pConfiguration, m_pController.get());
        form.exec();
        if (form.SettingsChanged())
            m_needsRestart = true;
    }
    if (m_pController)
        m_pController->Configure(m_pConfiguration);
}

void CGradeonPlugin::runCalibration(int page)
{
    if (page != 0)
        return;
    if (!m_pController || !m_pConfiguration) {
        CProgramLog::Log(eLogWarning, "Levelling calibration: the blade has no controller while the plugin is stopped");
        return;
    }
    CGDVMCalibrationDialog form;
    if (!form.setGDController(m_pController.get(), m_pConfiguration))
        return;
    // The form runs its own event loop, so the plugin may have been stopped by the time it
    // returns; hence the second test of the controller.
    form.exec();
    if (m_pController)
        m_pController->Configure(m_pConfiguration);
}

void CGradeonPlugin::runDiagnostics(int page)
{
    if (page != 1)
        return;
    SGPSStatusFormRequest request;
    // Kinds 7 and 8 give "Blade 2", the primary blade plain "Blade".
    request.m_CaptionPrefix = QStringLiteral("Blade") + (m_kind == 7 || m_kind == 8 ? " 2" : "");
    request.m_pController = m_pReceiver;
    request.m_PositionSource = m_kind;
    ReceiverFormServices::RunGPSStatus(request);
}

// True for an active second plugin in either role, dual as well as tandem.
bool CGradeonPlugin::TandemActive() const
{
    CPlugin* second = m_pPluginManager ? m_pPluginManager->findPlugin(kSecondPlugin) : nullptr;
    return second && second->isActive();
}

// The surface held by this blade's controller, null while there is no controller or no design. The
// shared one in g_pDesignSurface can differ from it for a moment during opening and closing.
std::shared_ptr<CDesignSurface> CGradeonPlugin::Surface() const
{
    return m_pController ? m_pController->GetDesignSurface() : nullptr;
}

// Does nothing if a controller exists, so a second start keeps the running one.
void CGradeonPlugin::StartController()
{
    if (m_pController)
        return;
    // A configured type outside the known roles falls back to the primary blade. The kind is
    // derived again afterwards so that the two stay a pair.
    if (m_pConfiguration)
        m_role = m_pConfiguration->getInt("type", m_role);
    if (m_role < CGDController::ePrimary || m_role > CGDController::eDualRight)
        m_role = CGDController::ePrimary;
    m_kind = RoleToKind(m_role);
    std::shared_ptr<CValveModuleSlot> shared;
    if (m_role != CGDController::ePrimary) {
        // Both blades drive the primary blade's valve module.
        auto* primary = m_pPluginManager ? dynamic_cast<CGradeonPlugin*>(m_pPluginManager->findPlugin(8)) : nullptr;
        // The slot can be had only from a primary controller that exists already. Otherwise shared
        // stays empty and Setup gets no slot from the other blade.
        if (primary && primary->GetController())
            shared = primary->GetController()->GetValveModuleSlot();
    }
    auto controller = std::make_unique<CGDController>();
    // A failed Setup is logged and the controller is kept, so the rest of the plugin can still
    // start.
    if (!controller->Setup(m_pConfiguration, m_role, RoleToKind(m_role), shared))
        CProgramLog::Log(eLogDebug, "GDCONTROLLER not INIT");
    controller->Configure(m_pConfiguration);
    // The plugin can be started while a field is open, and fieldOpened would not tell the new
    // controller.
    controller->SetFieldOpen(m_pField && m_pField->IsOpen());
    m_pController = std::move(controller);
    // Added last: once on the manager's list the controller may be stepped, so it has to be
    // configured by then.
    if (!PluginServices::AddLevellingController(m_pController.get()))
        CProgramLog::Log(eLogWarning, "No controller manager in this program: the levelling controller is not run");
}

// Can be called more than once and on a plugin that never started, as each part is tested first.
// The control panel itself is kept for the next start.
void CGradeonPlugin::stop()
{
    if (m_pControlPanel)
        m_pControlPanel->SetControllers(nullptr, nullptr);
    // The controller manager deletes the receiver component with the system.
    m_pReceiver = nullptr;
    // deleteLater() leaves the indicator alive until the event loop runs again, by which time the
    // controller below is gone. So its controller pointer is cleared at once.
    if (m_pGradeIndicator) {
        m_pGradeIndicator->SetController(nullptr);
        m_pGradeIndicator->deleteLater();
        m_pGradeIndicator = nullptr;
    }
    if (!m_pController)
        return;
    // No step of it is under way once it is off the manager's list.
    PluginServices::RemoveLevellingController(m_pController.get());
    m_pController.reset();
}

// The order matters: StartController settles the role and kind, the run-screen items use both and
// the controller, and StartReceiver uses the kind and still has to see m_needsRestart.
void CGradeonPlugin::start()
{
    StartController();
    // The rest of the plugin's threads and run-screen items come with the
    // levelling controller. The cut/fill theme is offered on the layer pages.
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->EnableThemeKind(kCutFillThemeKind, true);
    SDesignSelectionServices services;
    services.chooser = &CSelectDesignDialog::Choose;
    CPluginManager* plugins = m_pPluginManager;
    // Captures the plugin manager and not this plugin, and looks up the mapping plugin at each
    // call, so it may come or go. Without one the position is left untouched.
    services.vehiclePosition = [plugins](LLAPoint& position) {
        auto* mapping = plugins ? dynamic_cast<CMappingPlugin*>(plugins->findPlugin(kMappingPluginType)) : nullptr;
        if (!mapping)
            return false;
        position = mapping->GetVehicleLLA();
        return true;
    };
    CLevelDesignStore::SetServices(services);
    StartRunScreenItems();
    if (m_pGUISubscriber) {
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddSettingChangeListener(this);
        m_pGUISubscriber->AddGPSEventListener(this);
        m_pGUISubscriber->AddHardwareEventListener(this);
    }
    StartReceiver();
    // The judgement of the GPS works with this copy, taken at the start. Without preferences a
    // benchmark is demanded.
    m_forceRebench = g_pPreferences ? g_pPreferences->m_forceReBench.Get() : true;
    // Cleared only now, because StartReceiver has passed it on as the sign that the receiver
    // settings changed.
    m_needsRestart = false;
}

// The panels are made once and reused at a later start, whereas the grade indicator is made anew
// because stop() gives it up.
void CGradeonPlugin::StartRunScreenItems()
{
    if (!m_pControlPanel) {
        // Only the primary blade's panel has the bench and plane buttons. For the other roles the
        // button pointers are not set here, so code that uses them must test for null.
        if (m_role == CGDController::ePrimary) {
            auto* panel = new CGDControlPanel();
            m_pBenchButton = panel->GetBenchButton();
            m_pDeleteBenchButton = panel->GetDeleteBenchButton();
            m_pPlaneEditButton = panel->GetPlaneEditButton();
            connect(m_pBenchButton, &QPushButton::clicked, this, &CGradeonPlugin::onBenchClick);
            connect(m_pDeleteBenchButton, &QPushButton::clicked, this, &CGradeonPlugin::onDeleteBenchClick);
            connect(m_pPlaneEditButton, &QPushButton::clicked, this, &CGradeonPlugin::onPlaneEditClick);
            m_pControlPanel = panel;
        } else {
            m_pControlPanel = new CGDTandemDualControlPanel();
        }
    }
    if (!m_pEngageButton)
        return;
    if (m_pRunScreen) {
        m_pRunScreen->AddSideTab(&m_icon, m_pControlPanel.data());
        m_pRunScreen->AddRunButton(m_pEngageButton.data());
    }
    // With two blades the button says which one it drives. A single blade shows "GUIDE" in the
    // contour model, where the button starts guidance and does not engage the controller.
    const bool tandem = TandemActive();
    if (tandem)
        m_pEngageButton->setText(m_role == CGDController::ePrimary ? "P: AUTO" : "S: AUTO");
    else
        m_pEngageButton->setText(g_pPreferences && g_pPreferences->m_model.Get() == CDesignSurface::eContourLeveling
                                     ? "GUIDE" : "AUTO");
    if (!m_pGPSStatusPanel) {
        ConfigItem* gps = m_pGPSNode;
        // The panel gets the addresses of the plugin's icons, so it must not outlive them; the
        // destructor deletes it before the members go. The correction type is read at each call
        // and is 9 when there is no entry.
        m_pGPSStatusPanel = new CGPSStatusPanel(&m_gpsIcon, &m_gpsPoorIcon, m_kind, [gps] {
            return gps ? gps->getInt("selected_correction_type", 9) : 9;
        });
        // The primary blade's and the tandem or dual blade's panels: one name each.
        m_pGPSStatusPanel->setObjectName(m_role == CGDController::ePrimary ? "gradeonGPSStatusPanel"
                                                                           : "tandemDualGPSStatusPanel");
    }
    if (m_pRunScreen)
        m_pRunScreen->AddStatusPanel(m_pGPSStatusPanel.data());
    if (!m_pGradeIndicator) {
        // The flag is false only for the primary blade while the second plugin is active.
        m_pGradeIndicator = new CGDGradeIndicator(nullptr, !(m_role == CGDController::ePrimary && tandem));
        if (m_pRunScreen)
            m_pRunScreen->AddMapItem(m_pGradeIndicator, false);
        // A borrowed pointer, which stop() clears before it deletes the controller.
        m_pGradeIndicator->SetController(m_pController.get());
        m_pGradeIndicator->SetTolerance(g_pPreferences ? g_pPreferences->m_chevronSpacing.Get() : 0.1);
    }
}

void CGradeonPlugin::StartReceiver()
{
    // stop() sets m_pReceiver to null, so a restart gets past this test and makes a new component.
    if (m_pReceiver || !m_pGPSNode)
        return;
    // The same defaults as in runSetup: port 1 for the primary blade, 0 for the others. If they
    // differed, the form would show another port than the one opened.
    const int defaultPort = m_kind == 2 ? 1 : 0;
    const int type = m_pGPSNode->getInt("selected_receiver_type", 0);
    // This receiver type is made by the steering manager. A null answer is reported as a port in
    // use, and nothing is added to the manager.
    if (type == kSteerlineReceiver) {
        SSteeringRequest request;
        request.m_Purpose = m_kind;
        request.m_Port = m_pGPSNode->getInt("port", defaultPort);
        request.m_pGPSNode = m_pGPSNode;
        m_pReceiver = PluginServices::MakeSteeringManager(request);
        if (!m_pReceiver) {
            portInUse(request.m_Port);
            return;
        }
        PluginServices::AddController(m_pReceiver);
        return;
    }
    SReceiverRequest request;
    request.m_pGPSNode = m_pGPSNode;
    request.m_Purpose = m_kind;
    request.m_DefaultPort = defaultPort;
    // True after a setup that changed the port or receiver, until start() clears it.
    request.m_bReceiverChanged = m_needsRestart;
    request.m_AntennaHeight = m_pConfiguration ? m_pConfiguration->getDouble("AntennaHeightOffset", 2.5) : 2.5;
    const SReceiverResult result = PluginServices::MakeReceiver(request);
    // Tested before the component is looked at: without the port there is none to add.
    if (!result.m_bPortAvailable) {
        portInUse(result.m_Port);
        return;
    }
    m_pReceiver = result.m_pComponent;
    if (!m_pReceiver)
        PelvanAssertFailed("m_receiver != 0", "source/plugins/GDControl/GradeonPlugin", 374);
    // The controller manager logs a null component.
    PluginServices::AddController(m_pReceiver);
}

// Makes one HTML table row with the icon on the left and two lines of text, the receiver above the
// valve module.
QString CGradeonPlugin::statusRow()
{
    // The receiver's and the valve module's texts come from outside: only
    // their line breaks stay markup.
    const QString receiver = m_pReceiver ? ManualGuidancePlugin::SafeRichText(PluginServices::ReceiverStatusText(m_pReceiver))
                                         : Tr("No GPS Receiver");
    const QString controller = m_pController ? ManualGuidancePlugin::SafeRichText(m_pController->GetStatusText())
                                             : Tr("No VM");
    return QStringLiteral("<tr><td><img src=\"") +
           (m_role != CGDController::ePrimary ? "gd_tandem_icon.png" : "gradeon_icon.png") +
           QStringLiteral("\"></td><td valign=\"center\">") + receiver + "<br>" + controller + "</td></tr>";
}

// Good GPS needs quality level 3 together with one of two solutions. An RTK fixed one passes at
// once; a DGPS one passes only with the WAAS correction selected or on a link receiver. So level 3
// with quality 5 and correction type 9 fails on another receiver type. Where a rebench is forced,
// a benchmark offset must be set as well.
bool CGradeonPlugin::JudgeGps(const SGPSData& fix) const
{
    // Made once: the key is too long for a string without the heap.
    static const std::string kCorrectionKey = "selected_correction_type";
    bool ok = false;
    if (fix.m_QualityLevel == kGoodPositionQuality) {
        if (fix.m_GPSQuality == kRtkFixed)
            ok = true;
        else if (fix.m_GPSQuality == kDgps)
            ok = (m_pGPSNode && m_pGPSNode->getInt(kCorrectionKey, 9) == kWaasCorrection) ||
                 PluginServices::ReceiverType(m_pReceiver) == kStatusTypeLink;
    }
    if (ok && m_forceRebench)
        ok = CGuidanceThread::IsBenchmarkOffsetSet();
    return ok;
}

// Takes the record of this blade's own receiver out of the message. The fix is borrowed from the
// message and is valid only during this call. Without an attached site nothing is done, as the
// blade point could not be worked out.
void CGradeonPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!m_pGradeonSystem || !navData)
        return;
    const std::shared_ptr<const SGPSData>& record =
        m_role == CGDController::ePrimary ? navData->m_pImplementGPSData : navData->m_pSecondImplementGPSData;
    const SGPSData* fix = record.get();
    // A fix without a position leaves the last blade point standing.
    if (fix && !fix->m_Position.IsNull())
        m_bladePoint = m_pGradeonSystem->PositionToSite(fix->m_Position);
    if (m_pGradeIndicator)
        m_pGradeIndicator->Update();
    const bool gpsOk = fix && JudgeGps(*fix);
    if (!m_pField || !m_pField->IsOpen())
        return;
    // The panel hears only of changes. m_gpsOk has to be up to date before UpdateEngageButton
    // below, which enables the button by it.
    if (gpsOk != m_gpsOk) {
        if (m_pControlPanel)
            m_pControlPanel->SetGpsOk(gpsOk);
        m_gpsOk = gpsOk;
    }
    const bool hasFix = fix && fix->m_FixCounter != 0 && !fix->m_Position.IsNull();
    UpdateEngageButton();
    // Benching belongs to the primary blade. It runs before the items are filled, so a benchmark
    // set in this step already shows in their texts.
    if (m_role == CGDController::ePrimary)
        BenchStep(fix, hasFix);
    FillInfoItems(fix, hasFix);
}

void CGradeonPlugin::UpdateEngageButton()
{
    if (!m_pEngageButton)
        return;
    const std::shared_ptr<CDesignSurface> surface = Surface();
    // The contour model is left out because there onAutoClick itself switches the button state;
    // the controller's state would overwrite it.
    if (m_pController && surface && surface->GetType() != CDesignSurface::eContourLeveling)
        m_pEngageButton->SetButtonState(m_pController->GetState());
    // All three are needed: good GPS, a surface and a design that is available. OnHardwareEvent
    // relies on this enabled state too.
    const bool enable = m_gpsOk && surface && surface->IsAvailable();
    if (enable != m_pEngageButton->isEnabled())
        m_pEngageButton->setEnabled(enable);
}

void CGradeonPlugin::onAutoClick()
{
    if (!m_pEngageButton)
        return;
    const std::shared_ptr<CDesignSurface> surface = Surface();
    // Qt switches a checkable button before it sends clicked, so this is the state the operator
    // asks for.
    const bool on = m_pEngageButton->isChecked();
    if (surface && surface->GetType() == CDesignSurface::eContourLeveling) {
        // Switching on takes the blade's present altitude as the contour to follow. With a forced
        // rebench the height is left alone here.
        if (!m_forceRebench && on && m_pGradeonSystem) {
            const CPosition position = m_pGradeonSystem->SiteToPosition(m_bladePoint);
            static_cast<CContourSurface*>(surface.get())->SetHeight(position.GetLLA().altitude);
        }
        // Contour levelling ends here: the button changes between 0 and 1 and the controller is
        // not engaged.
        m_pEngageButton->SetButtonState(m_pEngageButton->GetButtonState() == 0 ? 1 : 0);
        return;
    }
    if (!m_pController) {
        // With no controller there is nothing to engage, so the click is undone on the button.
        m_pEngageButton->SetButtonState(0);
        m_pEngageButton->setChecked(false);
        return;
    }
    m_pController->SetEngaged(on, true);
    // The controller may not have followed the request, so the button shows the state it is in now
    // and not the one asked for.
    m_pEngageButton->SetButtonState(m_pController->GetState());
    m_pEngageButton->setChecked(m_pController->GetState() != CGDController::eManual);
    // Each successful engage starts the point and slope design afresh, with an offset of 0; the
    // panel's label has to follow.
    if (m_pEngageButton->isChecked() && surface && surface->GetType() == CDesignSurface::ePointSlopeLeveling) {
        surface->Reset();
        m_pController->SetOffset(0.0);
        if (m_pControlPanel)
            m_pControlPanel->UpdateOffsetLabel();
    }
}

void CGradeonPlugin::OnHardwareEvent(const SHardwareEvent& event)
{
    // 0 ignores the switch, 1 engages when it goes on, 2 engages when it goes off. With 2,
    // kRemoteSwitchOff engages and kRemoteSwitchOn disengages.
    const int setting = g_pPreferences ? g_pPreferences->m_remoteInputAuto.Get() : 1;
    if (setting == 0 || !m_pController)
        return;
    if (event.m_nEvent != kRemoteSwitchOn && event.m_nEvent != kRemoteSwitchOff)
        return;
    const bool engage = (event.m_nEvent == kRemoteSwitchOn && setting == 1) ||
                        (event.m_nEvent == kRemoteSwitchOff && setting == 2);
    // The switch engages only what the button could: good GPS and an
    // available design (a disengage always goes through).
    if (engage && !(m_pEngageButton && m_pEngageButton->isEnabled()))
        return;
    // The button is not touched here. Except in the contour model, UpdateEngageButton shows the
    // new state with the next guidance message.
    m_pController->SetEngaged(engage, true);
}

void CGradeonPlugin::OnGPSEvent(const SGPSEvent& event)
{
    const auto* message = event.GetConfigurationMessage<SGPSConfigurationInfoMessage>();
    // Null when the event carries no configuration message or an empty one; the cases that read it
    // test for that.
    const SGPSConfigurationInfo* info = message && message->m_pInfo ? message->m_pInfo.get() : nullptr;
    const int receiverType = m_pGPSNode ? m_pGPSNode->getInt("selected_receiver_type", 0) : 0;
    const int correction = m_pGPSNode ? m_pGPSNode->getInt("selected_correction_type", 9) : 9;
    switch (event.GetType()) {
    case eGPSReceiverReport:
        // The purpose picks out the reports on this blade's receiver, and the network ID is shown
        // only for RTK correction. IDs from 1 to 250 are shown as numbers; 0 or 251 gives "n/a".
        if (info && info->m_Purpose == m_kind && info->m_SelectedCorrectionType == kRtkCorrection) {
            const int id = info->m_RTKNetworkID;
            m_infoItems.SetItemValue(eNetworkID, id >= 1 && id <= kHighestNetworkId ? QString::asprintf("%d", id)
                                                                                     : Tr("n/a"));
        }
        break;
    case eGPSSettingsFormChoice:
    case eGPSRootWindowNetworkId:
        // Passed on only to a link receiver with RTK correction selected.
        if (info && m_pReceiver && correction == kRtkCorrection && receiverType == kLinkReceiver)
            PluginServices::ReceiverRequest(m_pReceiver, eReceiverSetNetworkId, info->m_RTKNetworkID);
        break;
    case eGPSRequestReports:
        // The answer to a request for reports also comes from a link receiver only.
        if (m_pReceiver && receiverType == kLinkReceiver)
            PluginServices::ReceiverRequest(m_pReceiver, eReceiverPublishConfiguration);
        break;
    default:
        break;
    }
}

void CGradeonPlugin::OnSettingChange(int value)
{
    if (!isActive())
        return;
    // Units or languages may have changed: the item texts are made anew.
    ForgetShownItems();
    // Only the NMEA receiver is told here to reconnect its port.
    if (value == kPortsChanged && m_pReceiver && m_pGPSNode &&
        m_pGPSNode->getInt("selected_receiver_type", 0) == kNmeaReceiver)
        PluginServices::ReceiverRequest(m_pReceiver, eReceiverReconnectPort);
    if (value == kChevronChanged && m_pGradeIndicator && g_pPreferences)
        m_pGradeIndicator->SetTolerance(g_pPreferences->m_chevronSpacing.Get());
}

void CGradeonPlugin::displayUnitsChanged()
{
    // The items need nothing here: FillInfoItems notices the other units system by itself.
    CPlugin::displayUnitsChanged();
    if (m_pControlPanel)
        m_pControlPanel->UpdateOffsetLabel();
}

// The lightbar guides only in the contour model and while the button is checked.
bool CGradeonPlugin::IsLightbarGuiding()
{
    const std::shared_ptr<CDesignSurface> surface = Surface();
    return m_pControlPanel && surface && m_pEngageButton && m_pEngageButton->isChecked() &&
           surface->GetType() == CDesignSurface::eContourLeveling;
}

int CGradeonPlugin::GetLightbarLeds()
{
    auto* panel = qobject_cast<CGDControlPanel*>(m_pControlPanel.data());
    const double spacing = g_pPreferences ? g_pPreferences->m_innerLEDSpacing.Get() : 0.0;
    if (!panel || !m_pController || !(spacing > 0.0))
        return 0;
    const double leds = panel->GetLightbarValue() / spacing;
    // Converting a double that does not fit an int is undefined, so very large values are turned
    // into 0; a NaN fails the test as well.
    return std::fabs(leds) < 1e6 ? static_cast<int>(leds) : 0;
}

void CGradeonPlugin::onPlaneEditClick()
{
    if (!m_pGradeonSystem)
        return;
    {
        PlaneEditDialog form;
        form.setGDSystem(m_pGradeonSystem);
        form.exec();
    }
    // The form wrote the plane into the site; the active plane design takes
    // it in the local frame.
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    // The type is tested first and the cast confirms it; with another design active the edited
    // plane stays in the site only.
    auto* plane = surface && surface->GetType() == CDesignSurface::ePlaneLeveling
                      ? dynamic_cast<CPlaneSurface*>(surface.get())
                      : nullptr;
    // The site is tested again because the field may have closed while the form was open.
    if (!m_pGradeonSystem || !plane)
        return;
    const SPlaneDesign design = m_pGradeonSystem->GetPlaneDesign();
    // A plane that is not set leaves the active surface as it was.
    if (!design.IsSet())
        return;
    const SPlaneDesign local = m_pGradeonSystem->PlaneToLocal(design);
    plane->SetPlane(local.m_xSlope, local.m_ySlope, local.m_offset);
}

std::shared_ptr<CDesignSurface> CGradeonPlugin::CreateDesignSurface()
{
    // Without preferences the model is a plane, but a stored number outside the known models
    // becomes a point and slope design.
    int model = g_pPreferences ? g_pPreferences->m_model.Get() : CDesignSurface::ePlaneLeveling;
    if (model < CDesignSurface::ePointSlopeLeveling || model > CDesignSurface::eMultiplaneLeveling)
        model = CDesignSurface::ePointSlopeLeveling;
    std::shared_ptr<CDesignSurface> surface;
    switch (model) {
    case CDesignSurface::ePlaneLeveling: {
        // Mode 0, or no preferences, makes the laser kind of plane.
        const bool laser = !g_pPreferences || g_pPreferences->m_mode.Get() == 0;
        auto plane = std::make_shared<CPlaneSurface>(laser);
        // Without a plane design the surface stays unset (not available).
        const CGradeonSystem* site = m_pGradeonSystem;
        const SPlaneDesign design = site ? site->GetPlaneDesign() : SPlaneDesign();
        if (design.IsSet()) {
            const SPlaneDesign local = site->PlaneToLocal(design);
            plane->SetPlane(local.m_xSlope, local.m_ySlope, local.m_offset);
        }
        surface = plane;
        break;
    }
    case CDesignSurface::eContourLeveling:
        surface = std::make_shared<CContourSurface>();
        break;
    case CDesignSurface::eMultiplaneLeveling:
        if (m_pField) {
            // The overlay is drawn only if a design was chosen. The surface is made either way, on
            // the field's grid.
            if (m_pField->GetLevelDesignStore().SelectDesign())
                AddDesignOverlay();
            surface = std::make_shared<CMultiplaneSurface>(m_pField->GetDesignGrid());
        } else {
            surface = std::make_shared<CMultiplaneSurface>(nullptr);
        }
        break;
    default:
        surface = std::make_shared<CPointSlopeSurface>(g_pPreferences ? g_pPreferences->m_slope.Get() : 0.5);
        break;
    }
    // Published for both blades: the plugin whose field opens second finds it there and does not
    // make another.
    g_pDesignSurface.Set(surface);
    return surface;
}

void CGradeonPlugin::AddDesignOverlay()
{
    QImage image;
    double east = 0.0;
    double north = 0.0;
    double cellSize = 0.0;
    double rotation = 0.0;
    // Fills the image and its place, cell size and rotation together; without an image nothing is
    // drawn.
    if (!m_pField || !m_pField->GetDesignGrid()->GetImage(image, east, north, cellSize, rotation))
        return;
    IRunScreenMap* map = m_pRunScreen ? m_pRunScreen->GetMainMap() : nullptr;
    if (CMapView2D* view = map ? map->TopDownView() : nullptr)
        view->AddImageOverlay(east, north, cellSize, rotation, image);
}

// Passing null takes the design away from the themes, as fieldClosing does.
void CGradeonPlugin::GiveThemeDesign(const std::shared_ptr<CDesignSurface>& surface)
{
    // The map's layer pages make their own themes: they follow this one.
    CCutFillTheme::SetActiveDesign(surface);
    CSystemPlugin* system = CSystemPlugin::Instance();
    if (!system)
        return;
    for (int slot = 0; slot < system->GetLayerThemeCount(0); ++slot) {
        const std::shared_ptr<CCoverageTheme> theme = system->GetLayerThemeAt(0, slot);
        // Layers with other kinds of theme give null and are skipped.
        if (auto* cutFill = dynamic_cast<CCutFillTheme*>(theme.get()))
            cutFill->SetDesign(surface);
    }
}

void CGradeonPlugin::fieldOpened()
{
    // Null without a field, which also stops OnGuidanceData from doing its work.
    m_pGradeonSystem = m_pField ? m_pField->AttachGradeonSystem() : nullptr;
    if (!m_pField)
        return;
    // The first blade to get here makes the surface and the second takes it over, so both work to
    // the same design.
    std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    if (!surface)
        surface = CreateDesignSurface();
    GiveThemeDesign(surface);
    SetAllItems(Tr("n/a"));
    m_pNearBenchmark = nullptr;
    if (m_pBenchButton)
        m_pBenchButton->setText(Tr("Bench"));
    if (m_pController) {
        // The design goes in before the field is reported open, so the controller has its surface
        // by then.
        m_pController->SetDesignSurface(surface);
        m_pController->SetFieldOpen(true);
    }
    if (m_pControlPanel) {
        // Both panels see the single (front) blade first, the second blade next.
        auto controllerOf = [this](int type) -> CGDController* {
            // If the manager does not give the plugin, only this blade's own place is filled. For
            // a primary blade, type 8 gives true == true and its own controller, type 9 gives
            // false == true and null.
            auto* plugin = m_pPluginManager ? dynamic_cast<CGradeonPlugin*>(m_pPluginManager->findPlugin(type)) : nullptr;
            if (plugin)
                return plugin->GetController();
            return (type == kPrimaryPlugin) == (m_role == CGDController::ePrimary) ? GetController() : nullptr;
        };
        m_pControlPanel->SetControllers(controllerOf(kPrimaryPlugin), controllerOf(kSecondPlugin));
    }
}

// Disengages button, panel and controller first, so that the blade is no longer driven by a design
// that is about to go.
void CGradeonPlugin::fieldClosing()
{
    if (m_pEngageButton)
        m_pEngageButton->SetButtonState(0);
    if (m_pControlPanel)
        m_pControlPanel->Disengage();
    if (m_pController) {
        m_pController->SetEngaged(false, false);
        m_pController->SetFieldOpen(false);
    }
    // This copy keeps the surface alive to the end of the function, although the shared pointer is
    // reset below. It is null if the other blade has already closed, and the steps below allow for
    // that.
    std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    GiveThemeDesign(nullptr);
    // A holder that still has the surface gets no more heights from the grid.
    if (auto* multiplane = dynamic_cast<CMultiplaneSurface*>(surface.get()))
        multiplane->DetachGrid();
    if (m_pField)
        m_pField->ClearDesign();
    if (m_pController)
        m_pController->SetDesignSurface(nullptr);
    g_pDesignSurface.Reset();
    // From here OnGuidanceData returns at once, until another field is opened.
    m_pGradeonSystem = nullptr;
    if (m_pNearBenchmark)
        CloseBenchmarkBoxes();
    m_pNearBenchmark = nullptr;
}

