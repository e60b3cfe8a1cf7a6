/*
 * Builds, starts, stops and tears down the main parts of the display and hands them out through
 * static getters. create makes the one object, whose constructor reads the configuration tree
 * before the parts made from it, and then starts the ports and the GUI subscriber. start and stop
 * switch drawing, guidance, plugins and controllers on and off without destroying them; destroy
 * ends the threads, saves the tree and frees it. Other layers call back through functions
 * installed here. m_pLock guards the creation of the plugin manager, m_configLock the loading and
 * saving of configuration groups.
 */
#include "core/System.h"
#include "core/SystemPlugins.h"

#include "core/ConfigGroups/ConfigGroups.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "core/ControllerManager.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Guidance/GenerationServices.h"
#include "core/Operations/Implement.h"
#include "core/GUI/InfoItem.h"
#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "core/PelvanApp.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/Mapping/MappingForms.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "core/PortThread.h"
#include "utilities/GPSStatusAssociation.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/SoundManager.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/RunScreen.h"
#include "platform/Shell.h"
#include "core/Bus/SystemControl.h"
#include "utilities/UnitsConverter.h"
#include "core/Operations/VarietyList.h"
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/GUI/Map/EventSummaryWriter.h"
#include "core/GUI/Panels/VehicleConfigDisplay.h"
#include "plugins/System/VarietySetupDialog.h"
#include "plugins/System/SystemPlugin.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

CSystem* CSystem::s_pInstance = nullptr;

namespace {


// Creates the folder of a file and every missing parent.
void MakeFolderOf(const std::string& filePath)
{
    const std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent path, so there is nothing to create.
    if (folder.empty() || std::filesystem::is_directory(folder, ec))
        return;
    // create_directories also returns false when the folder already exists, so the error code
    // decides whether it failed.
    if (!std::filesystem::create_directories(folder, ec) && ec)
        CProgramLog::Log(eLogError, "Unable to create folder %s: %s", folder.c_str(), ec.message().c_str());
}

// The serial rate controller that sets sections one by one.
const char* const kSectionRateControllerName = "MID-TECH, New Protocol";
// This number is a plugin type for isActive, the next one a controller type for
// FindControllerByType; the two are not interchangeable.
const int kSerialRatePluginType = 6;
const int kRateControllerType = 1;

// What the run-screen panels and the System plugin's information displays
// ask of the system; null clears it.
void InstallPanelServices(bool install)
{
    // Default-constructed service structures and null functions replace the callbacks. The
    // destructor does this before it deletes the objects behind them.
    if (!install) {
        CLayerInfoPanel::InstallServices(CLayerInfoPanel::SServices());
        CEventSummaryWriter::InstallServices(CEventSummaryWriter::SServices());
        CVehicleConfigDisplay::SetSectionQuery(nullptr);
        CSystemPlugin::SetInfoItemFinder(nullptr);
        CSystemPlugin::SetVarietySource(nullptr);
        CMappingPlugin::SetNearestPointSource(nullptr);
        MappingForms::Uninstall();
        return;
    }
    CLayerInfoPanel::SServices panel;
    // The function is handed over, not its result, so each call sees the list that exists at that
    // moment, or null.
    panel.varieties = &CSystem::getMaterials;
    panel.editVarieties = [](CCoverageLayer* layer) {
        VarietySetupDialog form;
        form.SetLayerMode(true);
        form.SetRowLayout(layer ? layer->GetSource() : nullptr);
        form.exec();
    };
    panel.refreshMaterialColours = [] {
        if (CField* field = CSystem::getField())
            field->GetEventRecord().RefreshMaterialColours();
    };
    CLayerInfoPanel::InstallServices(panel);
    // The event summary draws the themes of the System plugin's layer pages.
    CEventSummaryWriter::SServices summary;
    // The plugin is looked up on each call instead of being stored, so no pointer outlives the
    // plugin manager. The lambdas below hold their own copy of this one, which stays valid after
    // the function returns. The cast gives null if type 0 is some other plugin.
    auto systemPlugin = [] {
        CPluginManager* plugins = CSystem::getPluginManager();
        return plugins ? dynamic_cast<CSystemPlugin*>(plugins->findPlugin(0)) : nullptr;
    };
    summary.layerCount = [systemPlugin] {
        CSystemPlugin* plugin = systemPlugin();
        return plugin ? plugin->GetLayerCount() : 0;
    };
    summary.themeCount = [systemPlugin](int page) {
        CSystemPlugin* plugin = systemPlugin();
        return plugin ? plugin->GetLayerThemeCount(page) : 0;
    };
    summary.themeAt = [systemPlugin](int page, int slot) {
        CSystemPlugin* plugin = systemPlugin();
        return plugin ? plugin->GetLayerThemeAt(page, slot) : nullptr;
    };
    summary.implement = []() -> const CImplement* { return CSystem::getCurrentImplement(); };
    CEventSummaryWriter::InstallServices(summary);
    CVehicleConfigDisplay::SetSectionQuery([] {
        // The answer is true only if the plugin is active, a controller of the rate type exists
        // and its name matches exactly.
        if (!CSystem::isActive(kSerialRatePluginType))
            return false;
        CControllerManager* controllers = CSystem::getControllerManager();
        CAbstractController* rate = controllers ? controllers->FindControllerByType(kRateControllerType) : nullptr;
        return rate && rate->GetName() == QLatin1String(kSectionRateControllerName);
    });
    CSystemPlugin::SetInfoItemFinder(&CSystem::findPluginRunScreenItem);
    CSystemPlugin::SetVarietySource(&CSystem::getMaterials);
    MappingForms::Install(&CSystem::getPluginManager);
    CMappingPlugin::SetNearestPointSource([](SNearestPointFeature& nearest) {
        CPelvanApplication* app = CPelvanApplication::Instance();
        CTrackLoggingThread* thread = app ? app->GetOperationsManager().GetTrackLoggingThread() : nullptr;
        // False means that nothing could be asked; true means only that the thread was asked, not
        // that it found a feature.
        if (!thread)
            return false;
        // Without a point feature the distance stays null.
        thread->GetNearestPointFeature(nearest);
        return true;
    });
}

CRootWindow* RootWindow()
{
    return CRootWindow::Instance();
}

// Null as long as there is no root window, so callers have to test it before they use the run
// screen.
CRunScreen* RunScreen()
{
    CRootWindow* root = RootWindow();
    return root ? root->GetRunScreen() : nullptr;
}

// What the run screen asks of the plugins.
void InstallRunScreenServices()
{
    SRunScreenServices services;
    services.steeringActive = [] {
        CPluginManager* plugins = CSystem::getPluginManager();
        return plugins && plugins->isPluginActive(eSteerlinePlugin);
    };
    services.levellingLightbar = [](int* offset) {
        CPluginManager* plugins = CSystem::getPluginManager();
        CGradeonPlugin* plugin = plugins ? dynamic_cast<CGradeonPlugin*>(plugins->findPlugin(8)) : nullptr;
        // The offset is written only on the way to true; after false the caller's value is
        // unchanged.
        if (!plugin || !plugin->isActive() || !plugin->IsLightbarGuiding())
            return false;
        *offset = plugin->GetLightbarLeds();
        return true;
    };
    // The tandem levelling plugin in its mode 7 draws the implement chain
    // from pairs of points.
    services.singleChainLevelling = [] {
        CPluginManager* plugins = CSystem::getPluginManager();
        CGradeonPlugin* plugin = plugins ? dynamic_cast<CGradeonPlugin*>(plugins->findPlugin(9)) : nullptr;
        return plugin && plugin->isActive() && plugin->GetMode() == 7;
    };
    CRunScreen::SetServices(services);
}

// The layers below the system object reach the configuration tree, the
// preferences and the bus only through these calls.
void InstallLowerLayerHooks()
{
    ConfigStore::SHooks store;
    store.root = &CSystem::getConfigRoot;
    store.saveGroup = &CSystem::saveConfigGroup;
    ConfigStore::Install(store);

    SSoundManagerHooks sound;
    sound.settings = &PreferenceAccess::SoundSettings;
    // The sound manager's one message, the external buzzer's request, is
    // an operation event.
    static_assert(CSoundManager::kExternalAlarmMessageType == kOperationEventMessage, "the buzzer's bus type");
    // The first argument, the message type, can be dropped because the assertion above proves it
    // equal to kOperationEventMessage.
    sound.publish = [](int, int subType) {
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, subType));
    };
    CSoundManager::SetHooks(std::move(sound));
    SetSharedRadioQuery(&PreferenceAccess::SharedRadio);
}

void RemoveLowerLayerHooks()
{
    // The hooks are removed in the reverse of the order in which they were installed.
    SetSharedRadioQuery(nullptr);
    CSoundManager::SetHooks(SSoundManagerHooks());
    ConfigStore::Uninstall();
}

} // namespace

namespace {

// What the pattern generation thread asks of the open field.
void InstallGenerationServices()
{
    SGenerationServices services;
    // A new line: named by the field, made the active one, its kind taken
    // from the pattern preference.
    services.storeSwath = [](const SSwathLine& swath) {
        CField* field = CSystem::getField();
        if (!field || !field->IsOpen())
            return false;
        QString name;
        return field->StoreSwath(swath, name, true, eSwathKind_CurrentPattern);
    };
    services.storeBoundary = [](const SSwathLine& swath) {
        CField* field = CSystem::getField();
        if (!field || !field->IsOpen())
            return false;
        SFieldBoundary boundary;
        // For a boundary the swath's dist1 is stored as the area and dist2 as the distance, so
        // whoever calls this has to fill them in that way.
        boundary.m_points = swath.lineData;
        boundary.m_perimeter = swath.length;
        boundary.m_area = swath.dist1;
        boundary.m_distance = swath.dist2;
        return field->StoreBoundary(boundary, QString());
    };
    // The line features and the FreeForm lines, copied one line at a time
    // under the feature lock (the track logger may be extending the last).
    services.lineFeatureCount = [] {
        CField* field = CSystem::getField();
        // -1 stands for no open field, which keeps it apart from 0, an open field without line
        // features.
        if (!field || !field->IsOpen())
            return -1;
        std::lock_guard<std::recursive_mutex> guard(CFeatureSet::FeatureMutex());
        return field->GetLineFeatureSet()->GetNumFeatures();
    };
    services.lineFeature = [](int index, SStoredLine& line) {
        CField* field = CSystem::getField();
        if (!field || !field->IsOpen())
            return false;
        std::lock_guard<std::recursive_mutex> guard(CFeatureSet::FeatureMutex());
        // The feature lock is released between the count and this call, so an index may no longer
        // fit; a null feature then gives false.
        const CFeature* feature = field->GetLineFeatureSet()->GetFeature(index);
        if (!feature)
            return false;
        line.m_Id = feature->GetIdOrUnset();
        // Cleared first, so the caller can use one line object for a whole loop without points
        // piling up.
        line.m_Points.clear();
        line.m_Points.reserve(static_cast<size_t>(feature->GetNumPoints()));
        for (int i = 0; i < feature->GetNumPoints(); ++i)
            line.m_Points.push_back(feature->GetPoint(i).GetENU());
        return true;
    };
    services.freeformSwaths = [](std::vector<SStoredLine>& swaths) {
        CField* field = CSystem::getField();
        if (!field || !field->IsOpen())
            return false;
        // Cleared only once the field is known to be open; after false the caller's list is as it
        // was.
        swaths.clear();
        for (const std::vector<CPosition>& points : field->GetFreeFormLines()) {
            // Only the points are copied; the id keeps its default, unlike in lineFeature.
            SStoredLine line;
            for (const CPosition& p : points)
                line.m_Points.push_back(p.GetENU());
            swaths.push_back(std::move(line));
        }
        return true;
    };
    GenerationServices::Install(services);
}

} // namespace

CSystem::CSystem() : m_groupFromCard(new std::atomic<bool>[kConfigGroupCount])
{
    // Set before anything else, because loadConfiguration and the getters work through this
    // pointer. With a null instance loadConfiguration would return without reading a group.
    s_pInstance = this;
    InstallLowerLayerHooks();
    // No group counts as read from the card until a load says so, and writeConfigGroup refuses to
    // save a card group until then.
    for (int row = 0; row < kConfigGroupCount; ++row)
        m_groupFromCard[row] = false;

    m_pConfigRoot = new ConfigItem("root");
    m_pPortManager = new CPortManager();
    // The product-control manager finds its master among this manager's nodes.
    CKelto::SetCanManager(m_pPortManager->GetCanManager());
    m_pControllerManager = new CControllerManager();
    // Needs the root node and the flags above. The preferences and the other parts below are made
    // afterwards, when the tree holds the stored values.
    loadConfiguration();
    m_pPreferences = new CPreferences();
    m_pUnitsConverter = new CUnitsConverter();
    // The stored units are applied before the converter is shared, so no user of PreferenceAccess
    // gets it unset.
    PreferenceAccess::ApplyUnitsPreference(*m_pUnitsConverter);
    PreferenceAccess::SetUnitsConverter(m_pUnitsConverter);
    // getPluginManager and the guidance query lock this mutex, so neither may be used earlier in
    // the constructor.
    m_pLock = new QMutex();
    m_pGUISubscriber = new CGUISubscriber();
    m_pGuidanceManager = new CGuidanceManager();
    m_pField = new CField();
    // Headland widths of imported boundaries and stored headland passes
    // follow the current implement.
    CField::SetImplementWidthSource([] {
        // Without a current implement the width is 0.
        const CImplement* implement = getCurrentImplement();
        return implement ? implement->getWidth() : 0.0;
    });
    InstallGuidanceServices();
    InstallGenerationServices();
    m_pMaterials = new CVarietyList();
    // The suspended state is kept outside this object, so a new system has to reset what an
    // earlier one may have left.
    SystemControl::SetSuspended(false);
}

// What the guidance thread asks of the system, from its own thread: the
// plugin list is only read (never made) there.
void CSystem::InstallGuidanceServices()
{
    const int kGuidanceLockWaitMs = 20;
    SGuidanceServices services;
    services.isPluginActive = [](int type) {
        // The pointer is read again on each call, so a query after destroy finds null and answers
        // false.
        CSystem* system = s_pInstance;
        if (!system)
            return false;
        // Bounded: the system holds the lock while it is destroyed, and a
        // guidance thread still asking then must not hold up its own stop.
        if (!system->m_pLock->tryLock(kGuidanceLockWaitMs))
            return false;
        // The member is read directly: getPluginManager would wait for the lock without a limit
        // and would create a missing manager. A lock that stays busy for 20 ms gives the answer
        // false, so an active plugin can briefly be reported as inactive.
        CPlugin* plugin = system->m_pPluginManager ? system->m_pPluginManager->findPlugin(type) : nullptr;
        const bool active = plugin && plugin->isActive();
        system->m_pLock->unlock();
        return active;
    };
    services.gpsReceiverCount = [] {
        CSystem* system = s_pInstance;
        return system && system->m_pControllerManager ? system->m_pControllerManager->CountGPSReceivers() : 0;
    };
    services.currentImplement = [] {
        const CImplement* implement = getCurrentImplement();
        // Returned by value, so the guidance thread works on a copy of its own; without an
        // implement it gets a default one.
        return implement ? *implement : CImplement();
    };
    services.field = &CSystem::getField;
    // The coverage themes ask the same of the levelling plugins.
    CCoverageTheme::SetPluginActiveQuery(services.isPluginActive);
    GuidanceServices::Install(services);
    InstallPanelServices(true);
}

CSystem::~CSystem()
{
    // Held almost to the end. Another thread in getPluginManager blocks here, while the guidance
    // query gives up after its 20 ms. The mutex is not recursive, so nothing called below may take
    // it again, which rules out getPluginManager, getPlugin and isActive.
    m_pLock->lock();
    // The guidance threads end first, while their services are still installed and the objects
    // they ask for still exist.
    m_pGuidanceManager->StopAll();
    GuidanceServices::Uninstall();
    CCoverageTheme::SetPluginActiveQuery(nullptr);
    InstallPanelServices(false);
    GenerationServices::Uninstall();
    m_pPortManager->StopAll();
    m_pControllerManager->Halt();
    // Has to come before saveConfiguration below, which writes the tree to the files.
    m_pMaterials->WriteToConfiguration();

    delete m_pPluginManager;
    m_pPluginManager = nullptr;
    delete m_pControllerManager;
    m_pControllerManager = nullptr;
    // The pointer lent out in the constructor comes from the port manager, so it is taken back
    // before that manager goes. The units converter and the implement width source are withdrawn
    // in the same way before their objects are deleted.
    CKelto::SetCanManager(nullptr);
    delete m_pPortManager;
    m_pPortManager = nullptr;
    PreferenceAccess::SetUnitsConverter(nullptr);
    delete m_pUnitsConverter;
    m_pUnitsConverter = nullptr;
    delete m_pPreferences;
    m_pPreferences = nullptr;
    delete m_pGuidanceManager;
    m_pGuidanceManager = nullptr;
    CField::SetImplementWidthSource(nullptr);
    delete m_pField;
    m_pField = nullptr;
    delete m_pMaterials;
    m_pMaterials = nullptr;

    // Saved after the parts are gone, so that what their destructors put into the tree is still
    // written. It works here because destroy clears s_pInstance only after the delete; with a null
    // instance nothing would be saved.
    saveConfiguration();

    // The GUI subscriber's thread is stopped and joined before its object goes.
    m_pGUISubscriber->Stop(5000);
    delete m_pConfigRoot;
    m_pConfigRoot = nullptr;
    delete m_pGUISubscriber;
    m_pGUISubscriber = nullptr;
    // Retired nodes go only now, since plugins and threads that ended above may have kept pointers
    // to them.
    m_retiredConfigNodes.clear();

    // A mutex must not be destroyed while it is locked.
    m_pLock->unlock();
    delete m_pLock;
    m_pLock = nullptr;
    RemoveLowerLayerHooks();
}

void CSystem::create()
{
    // The constructor stores the object in s_pInstance itself. The port and subscriber threads
    // start only after it has finished, so they do not meet a half-built system.
    new CSystem();
    s_pInstance->m_pPortManager->StartAll();
    s_pInstance->m_pGUISubscriber->Start();
    s_pInstance->m_pMaterials->LoadFromConfiguration();
}

void CSystem::destroy()
{
    CSystem* system = s_pInstance;
    delete system;
    // Cleared after the delete, because the destructor still needs the pointer to save the
    // configuration. Without an instance the delete does nothing.
    s_pInstance = nullptr;
}

void CSystem::start()
{
    CSystem* system = s_pInstance;
    if (!system)
        return;
    // Both maps get a function instead of an implement, so a change of implement needs no new call
    // here.
    CMapView2D::SetImplementSource([]() -> const CImplement* { return CSystem::getCurrentImplement(); });
    CMapView3D::SetImplementSource([]() -> const CImplement* { return CSystem::getCurrentImplement(); });
    InstallRunScreenServices();
    // The check for an existing main map keeps a later start, such as the one in restart, from
    // making a second one.
    if (CRunScreen* runScreen = RunScreen()) {
        // The top-down map on the run screen's map area.
        if (!runScreen->GetMainMap())
            new CRunScreenMap(runScreen, system->m_pField);
        // stop clears the listeners, so each start has to add the run screen again.
        system->m_pGUISubscriber->AddGuidanceListener(runScreen);
    }
    system->m_pGuidanceManager->StartMain();
    // Plugins start only while no field is open.
    CPelvanApplication* app = CPelvanApplication::Instance();
    // Without an application object there is no state to test, and the check is skipped.
    if (app && !app->inState(eNoField))
        PELVAN_ASSERT(app->inState(eNoField));
    // getPluginManager creates the manager on first use, so the plugins have been added by now at
    // the latest.
    getPluginManager()->start(RunScreen(), system->m_pField);
    system->m_pControllerManager->StartThread();
}

void CSystem::stop()
{
    CSystem* system = s_pInstance;
    if (!system)
        return;
    // Whatever draws is stopped first, then the plugins, controllers and guidance that supply it.
    // The objects, the ports and the configuration tree stay, which is what lets start run again.
    if (CRunScreen* runScreen = RunScreen())
        runScreen->Stop();
    CDrawThread::Instance()->Stop();
    system->m_pGUISubscriber->ClearListeners();
    getPluginManager()->stop();
    system->m_pControllerManager->Stop();
    system->m_pGuidanceManager->StopAll();
    if (CRootWindow* root = RootWindow())
        root->ClearMessageBoxes();
}

void CSystem::restart()
{
    stop();
    start();
}

void CSystem::requestShutdown()
{
    SystemControl::RequestShutdown();
}

ConfigItem* CSystem::getConfigRoot()
{
    return s_pInstance ? s_pInstance->m_pConfigRoot : nullptr;
}

CUnitsConverter* CSystem::getUnitsConverter()
{
    return s_pInstance ? s_pInstance->m_pUnitsConverter : nullptr;
}

CGuidanceManager* CSystem::getGuidanceManager()
{
    return s_pInstance ? s_pInstance->m_pGuidanceManager : nullptr;
}

CPluginManager* CSystem::getPluginManager()
{
    CSystem* system = s_pInstance;
    if (!system)
        return nullptr;
    // The manager is made on the first call and not in the constructor; the lock keeps two threads
    // from making two. It is not recursive, so nothing called in this block may come back here.
    // The returned pointer is used without the lock and is valid until the system is destroyed.
    QMutexLocker guard(system->m_pLock);
    if (!system->m_pPluginManager) {
        system->m_pPluginManager = new CPluginManager();
        system->m_pPluginManager->setGUISubscriber(system->m_pGUISubscriber);
        AddSystemPlugins(system->m_pPluginManager);
    }
    return system->m_pPluginManager;
}

void CSystem::displayUnitsChanged()
{
    CSystem* system = s_pInstance;
    if (!system)
        return;
    CPluginManager* plugins = nullptr;
    {
        // The member is read directly, so a change of units does not create a manager that nobody
        // has needed yet. The lock is released before the plugins are told, which leaves them free
        // to call functions that take it.
        QMutexLocker guard(system->m_pLock);
        plugins = system->m_pPluginManager;
    }
    if (plugins)
        plugins->displayUnitsChanged();
}

CPlugin* CSystem::getPlugin(int pluginType)
{
    CPluginManager* manager = getPluginManager();
    return manager ? manager->findPlugin(pluginType) : nullptr;
}

bool CSystem::isActive(int pluginType)
{
    CPlugin* plugin = getPlugin(pluginType);
    // A type that no plugin has counts as inactive.
    return plugin ? plugin->isActive() : false;
}

CInfoItem* CSystem::findPluginRunScreenItem(int encodedId)
{
    // The upper 16 bits hold the plugin type and the lower 16 the item within it: 393219 is 6 *
    // 65536 + 3, so item 3 of plugin 6. The mask after the shift removes the sign bits of a
    // negative id.
    CPlugin* plugin = getPlugin((encodedId >> 16) & 0xFFFF);
    if (!plugin)
        return nullptr;
    return plugin->infoItems().GetItem(encodedId & 0xFFFF);
}

CControllerManager* CSystem::getControllerManager()
{
    return s_pInstance ? s_pInstance->m_pControllerManager : nullptr;
}

void CSystem::resetPluginActivation()
{
    CPluginManager* manager = getPluginManager();
    if (!manager)
        return;
    for (CPlugin* plugin : manager->getPlugins()) {
        // Only the stored flag changes: true for the Steerline plugin, false for the others.
        // Plugins without a configuration node are passed over, and nothing is started or stopped
        // here.
        if (ConfigItem* node = plugin->configurationNode())
            node->setBool("active", plugin->type() == eSteerlinePlugin);
    }
}

CVarietyList* CSystem::getMaterials()
{
    return s_pInstance ? s_pInstance->m_pMaterials : nullptr;
}

CImplement* CSystem::getCurrentImplement()
{
    // The implement is held by the application object and not by the system, so it can be null
    // while a system exists.
    CPelvanApplication* app = CPelvanApplication::Instance();
    return app ? app->GetCurrentImplement() : nullptr;
}

CPortManager* CSystem::getPortManager()
{
    return s_pInstance ? s_pInstance->m_pPortManager : nullptr;
}

CGUISubscriber* CSystem::getGUISubscriber()
{
    return s_pInstance ? s_pInstance->m_pGUISubscriber : nullptr;
}

CField* CSystem::getField()
{
    return s_pInstance ? s_pInstance->m_pField : nullptr;
}

QString CSystem::getActivePluginsStatusHtml()
{
    QString html = "<html><table>";
    // Fetched before the lock is taken, because getPluginManager locks the same mutex and would
    // otherwise hang. A manager that is not null also means that s_pInstance was set.
    CPluginManager* manager = getPluginManager();
    if (manager) {
        QMutexLocker guard(s_pInstance->m_pLock);
        for (CPlugin* plugin : manager->getPlugins()) {
            // Both plugin calls run with the lock held, so they must not ask CSystem for a plugin.
            // With no active plugin the table stays empty.
            if (plugin->isActive())
                html += plugin->statusRow();
        }
    }
    html += "</table></html>";
    return html;
}

int CSystem::getStatusPanelCount()
{
    CRunScreen* runScreen = RunScreen();
    if (!runScreen)
        return 0;
    int count = 0;
    for (int panel = 0; panel < 2; ++panel) {
        if (runScreen->GetStatusPanel(panel))
            ++count;
    }
    return count;
}

bool CSystem::isSuspended()
{
    return SystemControl::IsSuspended();
}

void CSystem::setSuspended(bool suspended)
{
    SystemControl::SetSuspended(suspended);
}

void CSystem::checkConfigGroupKnown(const char* groupName)
{
    ConfigStore::CheckGroupKnown(groupName);
}

QString CSystem::getConfigFileName(const char* groupName)
{
    const int row = FindConfigGroupRow(groupName);
    if (row < 0)
        return QString();
    // This is the name as it stands in the table, not yet turned into a real path by
    // Platform::Path. An unknown group gives a null string.
    return QString::fromLatin1(kConfigGroups[row].file);
}

void CSystem::loadConfiguration()
{
    CSystem* system = s_pInstance;
    if (!system)
        return;
    for (int row = 0; row < kConfigGroupCount; ++row)
        system->reloadConfigGroupRow(row);
    // Saving straight after the load gives groups whose file was missing or moved aside a new
    // file. Card groups take part only if they were read from a mounted card.
    saveConfiguration();
}

void CSystem::reloadConfigGroup(const char* groupName)
{
    CSystem* system = s_pInstance;
    const int row = FindConfigGroupRow(groupName);
    if (system && row >= 0)
        system->reloadConfigGroupRow(row);
}

void CSystem::reloadCardConfigGroups()
{
    CSystem* system = s_pInstance;
    if (!system)
        return;
    for (int row = 0; row < kConfigGroupCount; ++row) {
        if (kConfigGroups[row].onDataCard)
            system->reloadConfigGroupRow(row);
    }
    // create filled the variety list from the tree; it is filled again here so that it follows the
    // groups just read.
    if (system->m_pMaterials)
        system->m_pMaterials->LoadFromConfiguration();
}

void CSystem::saveConfiguration()
{
    CSystem* system = s_pInstance;
    if (!system)
        return;
    for (int row = 0; row < kConfigGroupCount; ++row)
        system->writeConfigGroup(row);
}

void CSystem::saveConfigGroup(const char* groupName)
{
    // The check sees an unknown name first; after that its row of -1 keeps anything from being
    // written.
    checkConfigGroupKnown(groupName);
    CSystem* system = s_pInstance;
    const int row = FindConfigGroupRow(groupName);
    if (system && row >= 0)
        system->writeConfigGroup(row);
}

namespace {

// Reads a group from its file into a fresh node. A file that is damaged (it
// does not parse, is no regular file or is larger than any group) is moved
// aside to path + "_old" (replacing an older one) and the group starts
// empty; its next save writes a fresh file. A card group is read only while
// the card is mounted.
std::unique_ptr<ConfigItem> ReadConfigGroupFile(const SConfigGroup& group, bool* fromCard)
{
    *fromCard = false;
    // Without the card the group becomes an empty node, never null, so the tree has a node for
    // each row. fromCard stays false, which later keeps this empty group from overwriting the file
    // on the card.
    if (group.onDataCard && !Platform::Shell::IsCardMounted())
        return std::make_unique<ConfigItem>(group.group);

    const std::string path = Platform::Path(std::string(group.file));
    MakeFolderOf(path);
    *fromCard = group.onDataCard;

    // From here on fromCard is true for a card group even if its file turns out missing or
    // damaged: the card was mounted, so a new file may be written to it.
    std::unique_ptr<ConfigItem> node;
    std::string why;
    switch (ConfigItem::loadFile(path, node, &why)) {
    case ConfigLoadResult::Loaded:
        if (node->getName() != group.group) {
            // A group is always stored under its own name: a hand-edited or
            // copied file with another name would otherwise be dropped at the next save.
            CProgramLog::Log(eLogInfo, "Config file %s holds group '%s': read as '%s'", path.c_str(),
                             node->getName().c_str(), group.group);
            node->setName(group.group);
        }
        return node;
    case ConfigLoadResult::Invalid: {
        CProgramLog::Log(eLogWarning, "Config file %s cannot be read as a group: %s", path.c_str(), why.c_str());
        CProgramLog::Log(eLogVerbose, "Removing invalid xml file: %s", path.c_str());
        const std::string old = path + "_old";
        std::remove(old.c_str());
        std::rename(path.c_str(), old.c_str());
        break;
    }
    case ConfigLoadResult::Missing:
        break;
    }
    return std::make_unique<ConfigItem>(group.group);
}

} // namespace

void CSystem::loadConfigGroup(int row)
{
    bool fromCard = false;
    std::unique_ptr<ConfigItem> node = ReadConfigGroupFile(kConfigGroups[row], &fromCard);
    // release hands the node over to the tree. A node is added without a look for an existing one,
    // and no lock is taken here: reloadConfigGroupRow calls this with m_configLock held and only
    // when the group is absent.
    m_pConfigRoot->addChild(node.release());
    m_groupFromCard[row] = fromCard;
}

// A reload updates the group's existing nodes in place: plugins and threads
// keep pointers into the tree, and nodes that are gone from the file are
// retired (kept alive until the system ends) instead of destroyed.
void CSystem::reloadConfigGroupRow(int row)
{
    QMutexLocker guard(&m_configLock);
    const SConfigGroup& group = kConfigGroups[row];
    // With false a missing group gives null instead of a new node, which is how the first load is
    // told from a reload.
    ConfigItem* existing = m_pConfigRoot->getItem(group.group, false);
    if (!existing) {
        loadConfigGroup(row);
        return;
    }
    // Only one node per group: extra ones (never written by this program) retire.
    for (;;) {
        // One extra node is taken per pass and the search starts over, because taking a child
        // changes the positions of the rest. With three nodes of the same name, two passes retire
        // one each and the third finds none.
        ConfigItem* extra = nullptr;
        for (int i = 0; i < m_pConfigRoot->getChildCount() && !extra; ++i) {
            ConfigItem* child = m_pConfigRoot->getChild(i);
            if (child && child != existing && child->getName() == group.group)
                extra = child;
        }
        if (!extra)
            break;
        m_retiredConfigNodes.emplace_back(m_pConfigRoot->takeChild(extra));
    }
    bool fromCard = false;
    // The file is read completely into a separate node before the live one is touched. If the card
    // is out or the file damaged, that node is empty and the group loses its old values.
    std::unique_ptr<ConfigItem> fresh = ReadConfigGroupFile(group, &fromCard);
    existing->assignFrom(*fresh, m_retiredConfigNodes);
    // The flag follows the latest read: after a reload without the card, the group is not saved to
    // a card until it has been read from one again.
    m_groupFromCard[row] = fromCard;
}

void CSystem::writeConfigGroup(int row)
{
    QMutexLocker guard(&m_configLock);
    const SConfigGroup& group = kConfigGroups[row];
    // Both tests are needed. The flag stops a group that was read while no card was in from
    // overwriting the file of a card inserted later; the mount test stops a save after the card
    // has been taken out.
    if (group.onDataCard && (!m_groupFromCard[row] || !Platform::Shell::IsCardMounted())) {
        CProgramLog::Log(eLogTrace, "Config group %s not saved: it was not read from a mounted data card",
                         group.group);
        return;
    }
    const std::string path = Platform::Path(std::string(group.file));
    MakeFolderOf(path);
    // With true a missing group is created, so there is a node to save.
    ConfigItem* node = m_pConfigRoot->getItem(group.group, true);
    node->save(path); // logs "Error saving config file: %s" when it fails
}
