/*
 * Runs the display application: the constructor sets the callbacks, starts threads and prepares
 * the board, the log and the data card, and StateChange moves the program between its field
 * states. The state lives in m_AppState and each accepted change is published through
 * g_Dispatcher. Opening and closing a field wait, for a limited time, for the guidance thread to
 * take up or let go of it. The device thread gets hooks for asking about a power-down and for
 * having the field closed on the GUI thread. The remaining methods poll the board, keep alarms and
 * language, and ask for the admin password.
 */
#include "core/PelvanApp.h"

#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Operations/LevellingDesign.h"
#include "core/ControllerManager.h"
#include "core/LevellingControlLink.h"
#include "plugins/GDControl/GDController.h"

#include "core/DeviceThread.h"
#include "core/Field/Field.h"
#include "core/Field/FeatureDictionary.h"
#include "utilities/FileUtilities.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/GPSStatusAssociation.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/GUI/ProgramVersion.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "utilities/NumberFormat.h"
#include "platform/Paths.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/SignalThread.h"
#include "utilities/SoundManager.h"
#include "core/System.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/RunScreen.h"
#include "core/Forms/WrongPwdDialog.h"
#include "platform/kestro_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace {

const char* const kProgramLogPath = "/var/log/ProgramLog.txt";
const int kProgramLogMaxSize = 1048576;
const unsigned int kProgramLogBuffer = 8192;
const char* const kVersion = ProgramVersion::kVersion;
const char* const kBuild = ProgramVersion::kBuild;
// CheckSettingsVersion compares this with the version in the preferences: a new number here shows
// the settings notice once and is then stored.
const double kSettingsVersion = 5.2;
const char* const kCardRoot = "/mnt/cardext/Tillnav/";
const char* const kInstallEtc = "/opt/Dravolt/Velcora/etc/";

// Plugin types the alarm texts depend on.
const int kImplementSteeringPlugin = 5;
const int kSingleBladeLevellingPlugin = 8;

struct SLanguage {
    const char* name;
    const char* file;
};
// The stored language preference is the index into this table, so the order has to stay. A new
// language goes at the end, and the upper bound of 10 in SetLanguage has to grow with it. English
// at 0 needs no file because SetLanguage loads one only from 1 upwards.
const SLanguage kLanguages[] = {
    {"English", nullptr},           {"Spanish", "pelvan_sp.qm"}, {"Portuguese", "pelvan_pt.qm"},
    {"French", "pelvan_fr.qm"},     {"German", "pelvan_gr.qm"},  {"Dutch", "pelvan_dt.qm"},
    {"Swedish", "pelvan_sw.qm"},    {"Danish", "pelvan_dn.qm"},  {"Norwegian", "pelvan_nw.qm"},
    {"Czech", "pelvan_cz.qm"},      {"Italian", "pelvan_it.qm"},
};

const char* const kFeatureDictionaryFiles[] = {"pointFeatureDictionary.txt", "lineFeatureDictionary.txt",
                                               "areaFeatureDictionary.txt"};

// Creates missing parent folders too. The overload with an error code does not throw for a file
// system error, and the code is dropped, so a folder that cannot be made does not stop the caller.
void MakeFolder(const std::string& fixedPath)
{
    std::error_code ec;
    std::filesystem::create_directories(Platform::Path(fixedPath), ec);
}

bool ApplicationRunning()
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    return app && !app->inState(eStartingUp) && !app->inState(eShuttingDown);
}

} // namespace

// In milliseconds. A limit under 1000 also shortens the interval at which WaitForGuidanceField
// publishes the state again, and one under 10 its sleep between two looks.
int CPelvanApplication::s_guidanceWaitLimit = 30000;

CPelvanApplication::CPelvanApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    for (auto& alarm : m_displayAlarms)
        alarm = 0;
    InstallFontSubstitutions();
    setFont(kFontHelvetica16);
    Pictures::InstallForTextDocuments();
    SetTimeZone(g_pPreferences ? g_pPreferences->m_timeZone.Get() : 0);

    m_pSignalThread = new CSignalThread();
    m_pSignalThread->Start();

    // What coverage recording asks of the application: the implement the
    // layers measure with and the open event's folder and material text.
    COperationsManager::SetImplementSource([this] { return GetCurrentImplement(); });
    // Each callback asks CSystem for the field when it is called instead of keeping a pointer,
    // because fields open and close while the program runs. Without an open field they answer with
    // an empty text or null.
    CCoverageLayer::SEventAccess eventAccess;
    eventAccess.eventFolder = [] {
        CField* field = CSystem::getField();
        return field ? field->GetEventPath() : QString();
    };
    eventAccess.eventMaterial = [] {
        CField* field = CSystem::getField();
        return field ? field->GetEventRecord().GetMaterialText() : QString();
    };
    eventAccess.eventVariety = [](int index) -> CVariety* {
        CField* field = CSystem::getField();
        return field ? field->GetEventRecord().GetVariety(index) : nullptr;
    };
    CCoverageLayer::SetEventAccess(eventAccess);
    // The event's materials take their record-keeping attributes and colours
    // from the materials store, and name the implement they were used with.
    CEventRecord::SetMaterialStoreSource([] {
        std::vector<SEventMaterial> materials;
        if (const CVarietyList* store = CSystem::getMaterials()) {
            materials.reserve(static_cast<size_t>(store->GetCount()));
            for (int i = 0; i < store->GetCount(); ++i)
                if (const CVariety* variety = store->GetVariety(i))
                    materials.push_back(CEventRecord::MaterialOf(*variety));
        }
        return materials;
    });
    CEventRecord::SetImplementNameSource([this] {
        const CImplement* implement = GetCurrentImplement();
        return implement ? implement->getName() : QString();
    });
    // The track logging thread's open field and levelling controller.
    CTrackLoggingThread::SServices trackServices;
    trackServices.field = [] { return CSystem::getField(); };
    trackServices.levellingController = []() -> CGDControllerBase* {
        CControllerManager* manager = CSystem::getControllerManager();
        auto* link = manager ? dynamic_cast<CGDControllerLink*>(
                         manager->FindControllerByType(CGDControllerBase::kControllerType))
                             : nullptr;
        return link ? link->Controller() : nullptr;
    };
    CTrackLoggingThread::SetServices(trackServices);
    // A field's features stop loading once the program shuts down or the
    // field closes.
    CFeatureSet::SetKeepLoadingQuery([this] { return !inState(eShuttingDown) && !inState(eClosingField); });

    // The result is kept and not reported yet: the log is only opened below, and the message box
    // comes after that.
    m_boardInitResult = ox_kestro_initialize();
    if (m_boardInitResult == 0) {
        ox_kestro_out0_set_low();
        ox_kestro_backlight_enable();
    }

    const std::string logPath = Platform::Path(std::string(kProgramLogPath));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(logPath).parent_path(), ec);
    CProgramLog::Init(logPath.c_str(), kProgramLogMaxSize, kProgramLogBuffer);
    CProgramLog::Log(eLogPlain, "%s", "");
    CProgramLog::Log(eLogInfo, "***** Cropdeck Display started *****");
    CProgramLog::Log(eLogInfo, "Version: %s - Build %s", kVersion, kBuild);
    CProgramLog::Log(eLogInfo, "Date: %s %s", __DATE__, __TIME__);

    CDeviceThread::SHooks hooks;
    // Both hooks capture this, so the device thread has to be gone before the application is; the
    // destructor deletes it early.
    hooks.isPowerDownRequested = [this] { return IsPowerDownRequested(); };
    hooks.closeForPowerDown = [this](int timeoutMs) { CloseFieldForPowerDown(timeoutMs); };
    m_pDeviceThread = new CDeviceThread(hooks);
    m_pDeviceThread->Start();

    PrepareDataCard();
    CProgramLog::Log(eLogDebug, "Signal Thread %d starting", m_pSignalThread->ThreadId());

    // The return below leaves the implements, language, sounds and icons unloaded and the board
    // identity gate unset. The object still counts as constructed, so its destructor has to cope
    // with that state.
    if (m_boardInitResult != 0) {
        CProgramLog::Log(eLogError, "ox_kestro_initialize returned %d", m_boardInitResult);
        CMessageBox::CriticalCustom(nullptr,
                                    tr("An error has occurred initializing your Display Hardware.<br><br>"
                                       "If this persists please contact your dealer."),
                                    tr("Shutdown"));
        // main ends the program with an error code once the box is closed.
        return;
    }

    int code = ox_kestro_CANA_output_disable();
    if (code != 0)
        CProgramLog::Log(eLogError, "ox_kestro_CANA_output_disable returned %d", code);
    code = ox_kestro_CANB_output_disable();
    if (code != 0)
        CProgramLog::Log(eLogError, "ox_kestro_CANB_output_disable returned %d", code);
    ox_kestro_usb_ndb_select_disable();

    CProgramLog::Log(eLogInfo, "Datacard door %s", IsCardDoorShut() ? "shut" : "opened");
    CProgramLog::Log(eLogInfo, "Datacard %s", IsCardInserted() ? "Inserted" : "Removed");

    SetNumberFormatUnits(g_pPreferences ? g_pPreferences->m_globalSettingsUnits.Get() : 1);
    LoadImplements();
    SetLanguage(g_pPreferences ? g_pPreferences->m_language.Get() : 0);
    for (auto& alarm : m_displayAlarms)
        alarm = 0;
    MigrateLegacyImplementsFile();
    CSoundManager::LoadSounds();
    SetBoardIdentityGate(&ApplicationRunning);
    // The vehicle icons, before any map draws.
    BuildVectorIconSet();
}

CPelvanApplication::~CPelvanApplication()
{
    // The gate function asks the application for its state, so it is taken away before anything is
    // torn down.
    SetBoardIdentityGate(nullptr);
    // Each thread is stopped and joined before its object goes.
    delete m_pDeviceThread;
    m_pDeviceThread = nullptr;
    delete m_pSignalThread;
    m_pSignalThread = nullptr;
    ClearImplements();
    qDeleteAll(m_retiredImplements);
    m_retiredImplements.clear();
    if (m_translatorInstalled)
        removeTranslator(&m_translator);
    m_operations.StopAllThreads();
    CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
    CEventRecord::SetMaterialStoreSource(nullptr);
    // This source, the implement source and the loading query capture this; left in place they
    // would hold a pointer to a destroyed application.
    CEventRecord::SetImplementNameSource(nullptr);
    CTrackLoggingThread::SetServices(CTrackLoggingThread::SServices());
    COperationsManager::SetImplementSource(nullptr);
    CFeatureSet::SetKeepLoadingQuery(nullptr);
    DeleteFeatureDictionaries();
}

// Null when there is no application object or when it is of another class, so callers have to
// check.
CPelvanApplication* CPelvanApplication::Instance()
{
    return dynamic_cast<CPelvanApplication*>(QCoreApplication::instance());
}

void CPelvanApplication::PublishState(int state)
{
    g_Dispatcher.Publish(SThreadedMessagePtr(new SThreadedMessage(kAppStateMessage, state)));
}

// Waits in 1 s steps until the guidance thread holds (or has let go of) the
// field, republishing the state while it still holds it. The wait is bounded
// so that a guidance thread that never answers cannot freeze the display.
bool CPelvanApplication::WaitForGuidanceField(bool held, int oldState, int newState)
{
    // Looked at every 10 ms (the thread usually answers within a few; a
    // field closed at power-down has no second to spare), the state
    // published again every second while it still holds the field.
    const int kLookMs = 10;
    // With the default limit, a field that is still held is published again after about 1000 ms,
    // 2000 ms and so on, until 30000 ms have passed.
    const int republishMs = qMin(1000, s_guidanceWaitLimit);
    QElapsedTimer waited;
    waited.start();
    qint64 lastPublished = 0;
    for (;;) {
        // Looked up on each pass, so a guidance thread that goes away during the wait ends it with
        // true. A timeout gives false, but StateChange goes on with the change either way.
        CGuidanceManager* manager = CSystem::getGuidanceManager();
        CGuidanceThread* guidance = manager ? manager->GetGuidanceThread() : nullptr;
        if (!guidance || guidance->IsFieldDefined() == held)
            return true;
        if (waited.elapsed() >= s_guidanceWaitLimit) {
            CProgramLog::Log(eLogError, "StateChange (%d -> %d): guidance thread did not %s the field within %d ms",
                             oldState, newState, held ? "take up" : "let go of", s_guidanceWaitLimit);
            return false;
        }
        CThreadUtils::msleep(static_cast<unsigned long>(qMin(kLookMs, s_guidanceWaitLimit)));
        if (!held && waited.elapsed() - lastPublished >= republishMs) {
            lastPublished = waited.elapsed();
            PublishState(newState);
        }
    }
}

// Checks the transition, publishes the new state, winds down the old field, stores the state, then
// sets up or closes the field. The assertions hold a field to the order eNoField, eCreatingField,
// eFieldDefined, eClosingField; a change to eNoField is accepted from any other state. Closing a
// field calls this method again from inside itself, so code added at the end runs for the nested
// change first.
void CPelvanApplication::StateChange(int newState)
{
    const int oldState = m_AppState.load();
    // Shutting down is final: no state follows it. A late request for eNoField is expected and
    // only logged, while any other new state is also reported as a failed assertion.
    if (oldState == eShuttingDown) {
        if (newState != eShuttingDown && newState != eNoField)
            PelvanAssertFailed("(NewState == eShuttingDown) || (NewState == eNoField)", __FILE__, __LINE__);
        if (newState != eShuttingDown)
            CProgramLog::Log(eLogTrace3, "Ignoring state change (%d -> %d) due to shutting down!", oldState, newState);
        return;
    }
    if (oldState == newState)
        PelvanAssertFailed("m_AppState != NewState", __FILE__, __LINE__);
    if (newState == eStartingUp)
        PelvanAssertFailed("NewState != eStartingUp", __FILE__, __LINE__);
    if (newState == eCreatingField && oldState != eNoField)
        PelvanAssertFailed("m_AppState == eNoField", __FILE__, __LINE__);
    if (newState == eFieldDefined && oldState != eCreatingField)
        PelvanAssertFailed("m_AppState == eCreatingField", __FILE__, __LINE__);
    if (newState == eClosingField && oldState != eFieldDefined)
        PelvanAssertFailed("m_AppState == eFieldDefined", __FILE__, __LINE__);

    CProgramLog::Log(eLogInfo, "StateChange: %d -> %d", oldState, newState);
    m_operations.NoteStateRequest(newState);
    if (newState == eCreatingField) {
        m_operations.StartAllThreads();
        CThreadUtils::msleep(20);
        if (m_pDeviceThread)
            ApplyRemoteLoggingType();
    }

    m_operations.NoteStatePublishing(newState);
    // Published while m_AppState still holds the old state; the store comes after the old field
    // has been let go of. A listener that reads m_AppState instead of the message can still find
    // the old state.
    PublishState(newState);

    if (oldState == eFieldDefined) {
        GiveRunScreenField(nullptr);
        // No map is drawn while the field closes.
        CDrawThread::Instance()->Stop();
        CThreadUtils::msleep(13);
        if (CPluginManager* plugins = CSystem::getPluginManager()) {
            for (CPlugin* plugin : plugins->getPlugins()) {
                if (plugin->isActive())
                    plugin->fieldClosing();
            }
        }
        // Guidance may still be using the field, so the change waits here until it has let go;
        // field->Close() comes only later in this call.
        WaitForGuidanceField(false, oldState, newState);
        CDrawThread::Instance()->Stop();
    }

    m_AppState.store(newState);

    if (newState == eFieldDefined) {
        m_operations.WaitForFieldEnd();
        WaitForGuidanceField(true, oldState, newState);
        // Drawing starts and the run screen and plugins get the field only after guidance has
        // taken it up, or the wait for it has run out.
        CDrawThread::Instance()->Start();
        GiveRunScreenField(CSystem::getField());
        // The active plugins set up their run-screen parts for the field.
        if (CPluginManager* plugins = CSystem::getPluginManager()) {
            for (CPlugin* plugin : plugins->getPlugins()) {
                if (plugin->isActive())
                    plugin->fieldOpened();
            }
        }
    }

    if (newState == eClosingField) {
        // The event's records are saved after the coverage thread filed the
        // last open strips.
        m_operations.FinishFieldCoverage();
        CDrawThread::Instance()->Stop();
        if (CField* field = CSystem::getField())
            field->Close();
        // Close may itself have changed the state. The nested call is made only while the field is
        // still closing, since a change from eNoField to eNoField would fail the assertion above.
        if (inState(eClosingField))
            StateChange(eNoField);
        m_operations.StopAllThreads();
    }
}

// The run screen shows the field from its opening until it closes; it is
// told on the GUI thread.
void CPelvanApplication::GiveRunScreenField(CField* field)
{
    CRootWindow* root = CRootWindow::Instance();
    CRunScreen* runScreen = root ? root->GetRunScreen() : nullptr;
    if (!runScreen)
        return;
    // On the run screen's own thread the call is made at once; from another thread it is queued,
    // and SetField then runs after this method has returned.
    QMetaObject::invokeMethod(runScreen, [runScreen, field] { runScreen->SetField(field); }, Qt::AutoConnection);
}

void CPelvanApplication::CheckSettingsVersion()
{
    if (g_pPreferences) {
        const double stored = g_pPreferences->m_version.Get();
        // A stored 0 or less gives no notice. 5.1 against 5.2 differs by 0.1 and gives one; the
        // 0.001 margin takes up rounding in the stored number.
        if (stored > 0 && std::abs(stored - kSettingsVersion) >= 0.001) {
            const QString heading = tr("Your settings were created with version %1, the current version %2 is different. ")
                                        .arg(QString::number(stored, 'g', 6), QString::number(kSettingsVersion, 'g', 6));
            SMessageBoxRequest request(2, heading, tr("Please check your settings"), QString(), QString(), QString(),
                                       0, -1);
            g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
            g_pPreferences->m_version.Store(kSettingsVersion);
        }
    }
    StateChange(eNoField);
    g_Dispatcher.Publish(SThreadedMessagePtr(new SThreadedMessage(kNoticeMessage, eReceiverStatusNotice)));
}

// The TZ notation counts hours west of UTC as positive: 6 gives "UTC6" and an offset of -21600
// seconds, -3 gives "UTC-3" and 10800. The smallest int, like 0, gives plain UTC.
void CPelvanApplication::SetTimeZone(int hours)
{
    QByteArray zone = "UTC";
    if (hours != 0 && hours != std::numeric_limits<int>::min())
        zone += QByteArray::number(hours);
    qputenv("TZ", zone);
    // Without tzset, localtime_r need not pick up the changed variable, and the offset taken below
    // could be the old one.
    tzset();
    // The log's threads take the zone from here, not from the environment.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CProgramLog::SetLocalTimeOffset(static_cast<int>(local.tm_gmtoff));
}

// Returns whether the language differs from the stored preference, which is read before it is
// overwritten at the end. 0 or a negative number means English without a translator; a translator
// installed earlier is taken out first in every case.
bool CPelvanApplication::SetLanguage(int language)
{
    const int stored = g_pPreferences ? g_pPreferences->m_language.Get() : 0;
    if (m_translatorInstalled) {
        removeTranslator(&m_translator);
        m_translatorInstalled = false;
    }
    static_cast<void>(m_translator.load(QString())); // a load empties the translator first
    m_languageName = "English";
    if (language >= 1 && language <= 10) {
        const QString folder = Platform::Path("/opt/Dravolt/Velcora/etc");
        if (!m_translator.load(QString::fromLatin1(kLanguages[language].file), folder))
            CProgramLog::Log(eLogWarning, "Unable to load translation %s", kLanguages[language].file);
        installTranslator(&m_translator);
        m_translatorInstalled = true;
        m_languageName = kLanguages[language].name;
    } else if (language > 10) {
        PelvanAssertFailed("false", __FILE__, __LINE__);
        installTranslator(&m_translator);
        m_translatorInstalled = true;
    }
    CProgramLog::Log(eLogInfo, "Set display language to %s", m_languageName.toLatin1().constData());
    if (g_pPreferences)
        g_pPreferences->m_language.Store(language);
    return stored != language;
}

// Can be run again when a card becomes ready: existing folders stay, and profiles and dictionaries
// already on the card are not overwritten. Whether the card is ready is asked again before each
// part that needs it, as a card can be pulled out in between.
void CPelvanApplication::PrepareDataCard()
{
    static const char* const kCardFolders[] = {
        "",        "Data/",        "Summaries",    "AB Lines/",
        "Firmware/", "Prescriptions/", "Designs/",  "Diagnostics/",
        "Diagnostics/Steerline/", "Diagnostics/Screenshots", "Steerline/", "Steerline/Vehicle DataBase/",
        "Steerline/Custom Vehicle Configurations/", "Data Dictionary/", "Productivity/",
    };
    if (CDeviceThread::externalCardReady()) {
        for (const char* folder : kCardFolders)
            MakeFolder(std::string(kCardRoot) + folder);
    }
    if (CDeviceThread::externalCardReady()) {
        const QString vdbFolder = Platform::Path("/mnt/cardext/Tillnav/Steerline/Vehicle DataBase/");
        QStringList vehicles;
        ListFilesInDirectory(vdbFolder, vehicles, "*.vdb", nullptr, false);
        // One *.vdb file on the card is enough to skip the copying; the installed profiles are not
        // merged with those on the card.
        if (vehicles.isEmpty()) {
            // An installation without vehicle profiles has nothing to copy:
            // that is no problem. A profile that does not copy is named.
            const QString installedFolder = Platform::Path("/opt/Dravolt/Velcora/etc/VDBs/");
            QStringList installed;
            ListFilesInDirectory(installedFolder, installed, "*.vdb", nullptr, false);
            QStringList failed;
            for (const QString& name : installed) {
                if (!CopyFile(QFileInfo(installedFolder + name), QFileInfo(vdbFolder + name)))
                    failed.append(name);
            }
            if (installed.isEmpty()) {
                CProgramLog::Log(eLogDetail, "Vehicle Database: no profiles installed in %s",
                                 installedFolder.toLocal8Bit().constData());
            } else if (failed.isEmpty()) {
                ListFilesInDirectory(vdbFolder, vehicles, "*.vdb", nullptr, false);
                CProgramLog::Log(eLogInfo, "Copied Vehicle Database: %d files", static_cast<int>(vehicles.size()));
            } else {
                CProgramLog::Log(eLogInfo, "Vehicle Database: some problems copying the files (%s not copied to %s)",
                                 failed.join(QStringLiteral(", ")).toLocal8Bit().constData(),
                                 vdbFolder.toLocal8Bit().constData());
            }
        }
        for (const char* name : kFeatureDictionaryFiles) {
            const QString onCard = Platform::Path(QString(kCardRoot) + name);
            const QString installed = Platform::Path(QString(kInstallEtc) + name);
            // Each file is judged by itself: one already on the card is kept, a missing one is
            // copied if the installation has it.
            if (!QFile::exists(onCard) && QFile::exists(installed))
                CopyFilePattern(installed, onCard);
        }
        // The card's identity for service.
        QFile identity(Platform::Path("/mnt/cardext/Tillnav/Diagnostics/datacard.txt"));
        if (identity.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QFile model(Platform::Path("/proc/ide/hdc/model"));
            if (model.open(QIODevice::ReadOnly))
                identity.write(model.readAll());
        }
    }
    MakeFolder("/opt/Dravolt/Velcora/");
    MakeFolder("/opt/Dravolt/Velcora/etc/VDBs/");
    MakeFolder("/opt/Dravolt/Velcora/Diagnostics/");
    // Relative file names resolve to this folder from here on, and it has to exist before it can
    // be made current.
    QDir::setCurrent(Platform::Path("/opt/Dravolt/Velcora/Diagnostics/"));
    if (CDeviceThread::externalCardReady())
        ReloadDataDictionary();
    // The feature dictionaries exist from the first preparation on and are
    // read again whenever the card is ready.
    CreateFeatureDictionaries();
    if (CDeviceThread::externalCardReady())
        ReadFeatureDictionaries();
}

void CPelvanApplication::ReloadDataDictionary()
{
    m_dataDictionary.Clear();
    m_dataDictionary.ReadFolder("*.txt");
}

// Bit 0 of the status means open and bit 1 inserted: 2 is a card behind a shut door, 3 a card with
// the door open.
bool CPelvanApplication::IsCardDoorShut()
{
    int status = 0;
    const int code = ox_kestro_card_door_status(&status);
    // A failing call is logged when its code changes, not on every poll. IsCardInserted shares the
    // remembered code, so a failure seen here is not logged again there; a success resets it.
    if (code != 0 && code != m_lastDoorStatusCode)
        CProgramLog::Log(eLogError, "ox_kestro_card_door_status returned %d", code);
    m_lastDoorStatusCode = code;
    return (status & 1) == 0;
}

bool CPelvanApplication::IsCardInserted()
{
    int status = 0;
    const int code = ox_kestro_card_door_status(&status);
    if (code != 0 && code != m_lastDoorStatusCode)
        CProgramLog::Log(eLogError, "ox_kestro_card_door_status returned %d", code);
    m_lastDoorStatusCode = code;
    return (status & 2) != 0;
}

bool CPelvanApplication::IsPowerOn()
{
    int status = 0;
    const int code = ox_kestro_power_status(&status);
    if (code != 0 && code != m_lastPowerOnCode)
        CProgramLog::Log(inState(eShuttingDown) ? 5 : 3, "ox_kestro_power_status returned %d with param %d", code,
                         status);
    m_lastPowerOnCode = code;
    // Power counts as on only while bits 8 and 9 are both clear: 0x100, 0x200 and 0x300 all read
    // as off.
    return (status & 0x300) == 0;
}

// The request is bit 0 of the same status word that IsPowerOn reads. The remembered code is a
// separate one, so each of the two methods logs a new failure for itself.
bool CPelvanApplication::IsPowerDownRequested()
{
    int status = 0;
    const int code = ox_kestro_power_status(&status);
    if (code != 0 && code != m_lastPowerDownCode)
        CProgramLog::Log(inState(eShuttingDown) ? 5 : 3, "ox_kestro_power_status() returned %d with param %d", code,
                         status);
    m_lastPowerDownCode = code;
    return (status & 1) != 0;
}

// Can be called from any thread. Outside the GUI thread it hands the closing over and waits for at
// most about timeoutMs; on the GUI thread it closes directly and the limit is not applied.
void CPelvanApplication::CloseFieldForPowerDown(int timeoutMs)
{
    const auto close = [this] {
        if (!inState(eFieldDefined))
            return;
        CRootWindow* root = CRootWindow::Instance();
        if (root && !root->IsReady()) {
            CProgramLog::Log(eLogWarning, "Power-down: a field is being opened or saved, it is not closed");
            return;
        }
        CProgramLog::Log(eLogInfo, "Power-down: closing the open field");
        if (root)
            root->SaveAndCloseField(false);
        else
            StateChange(eClosingField);
    };
    // Waiting here for a queued call would block the very thread that has to run it, until the
    // time ran out.
    if (QThread::currentThread() == thread()) {
        close();
        return;
    }
    // Shared with the queued call, because after a timeout this method returns while the call may
    // still be pending. The call can then close the field later and sets a promise that still has
    // to exist.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> closed = done->get_future();
    QMetaObject::invokeMethod(
        this,
        [close, done] {
            close();
            done->set_value();
        },
        Qt::QueuedConnection);
    if (closed.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        CProgramLog::Log(eLogError, "Power-down: the field was not closed within %d ms", timeoutMs);
}

// Adds the reason and the advice to the caller's text and shows the whole; with a ready card the
// text stays unchanged and nothing is shown. A card that is present behind a shut door but not
// ready is reported as still being read.
void CPelvanApplication::WarnCardNotReady(QString& text)
{
    if (CDeviceThread::externalCardReady())
        return;
    text += "\n\n";
    if (CDeviceThread::IsCardPresent())
        text += CDeviceThread::IsCardDoorOpen() ? tr("The data card door is open.") : tr("Reading the data card.");
    else
        text += tr("The card is not inserted.");
    text += "\n\n";
    text += tr("Please check card is inserted and door closed correctly.");
    ShowMessage(text);
}

void CPelvanApplication::ShowMessage(const QString& text)
{
    CMessageBox box(nullptr, text, CMessageBox::eCritical, CMessageBox::eOk);
    box.exec();
}

void CPelvanApplication::SetDisplayAlarm(int index, bool active)
{
    if (index >= 0 && index <= 3)
        m_displayAlarms[index] = active ? 1 : 0;
}

// Answers 1 or 0, and -1 for an index outside 0 to 3, so the result is not a plain truth value: -1
// would count as active.
int CPelvanApplication::IsDisplayAlarmActive(int index) const
{
    if (index < 0 || index > 3)
        return -1;
    return m_displayAlarms[index].load();
}

QString CPelvanApplication::GetDisplayAlarmText(int alarm) const
{
    switch (alarm) {
    case 0:
        return QString();
    case 1:
        if (CSystem::isActive(kSingleBladeLevellingPlugin))
            return tr("No positions received from Gradeon GPS");
        return tr("No positions received from GPS source");
    case 2: {
        const QString text = tr("No communication received from Steerline controller");
        if (CSystem::isActive(kImplementSteeringPlugin) || CSystem::isActive(kSingleBladeLevellingPlugin))
            return "[Veh] " + text;
        return text;
    }
    case 3:
        return "[Imp] " + tr("No communication received from Implement controller");
    default: {
        QString text = tr("Undefined Display Alarm #%ALARM%");
        // The placeholder is replaced after translation, so a translated text has to keep %ALARM%;
        // for alarm 7 the English text ends in #7.
        text.replace("%ALARM%", QString::number(alarm));
        return text;
    }
    }
}

// With force the password is asked for even in admin mode; a cancelled forced request returns
// false and leaves m_adminMode as it was. After a wrong password the keyboard comes up again only
// if the dialog answers eTryAgain.
bool CPelvanApplication::RequestAdminMode(const QString& prompt, bool force)
{
    if (!force && m_adminMode)
        return true;
    for (;;) {
        Keyboard keyboard;
        keyboard.SetPasswordMode(true);
        keyboard.SetText(QString());
        keyboard.SetTitle(prompt);
        const int result = keyboard.exec();
        if (result == 4)
            continue;
        if (result != 1)
            return false;
        if (g_pPreferences && CPasswordAttempts::Instance().Check(g_pPreferences->m_admin, keyboard.GetText())) {
            CProgramLog::Log(eLogDetail, ">>> Entered Admin mode");
            m_adminMode = true;
            return true;
        }
        WrongPwdDialog wrong;
        const int answer = wrong.exec();
        // A newly stored password counts as entered: admin mode starts without asking for it
        // again.
        if (answer == WrongPwdDialog::eNewPasswordStored) {
            CProgramLog::Log(eLogDetail, ">>> Entered Admin mode");
            m_adminMode = true;
            return true;
        }
        if (answer != WrongPwdDialog::eTryAgain)
            return false;
    }
}

bool CPelvanApplication::EnsureAdminMode()
{
    if (m_adminMode)
        return true;
    return RequestAdminMode(tr("Enter Administration Password"), false);
}

void CPelvanApplication::ApplyRemoteLoggingType()
{
    if (m_pDeviceThread && g_pPreferences)
        m_pDeviceThread->SetRemoteLoggingType(g_pPreferences->m_remoteLoggingType.Get());
}
