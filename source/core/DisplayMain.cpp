/*
 * Runs the display program from signal masking to exit code, and connects the windows, forms and
 * prescription store to the application, the plugins and the device thread through structs of
 * callbacks. RunDisplay creates the system object and then the application, installs the
 * callbacks, builds the root window, starts the system and enters the event loop; afterwards it
 * takes these down in a fixed order. Callbacks that need a plugin, the field or a manager look it
 * up through CSystem at the time of the call instead of keeping a pointer. Those that capture the
 * application hold a reference to it, so they are withdrawn before it is destroyed.
 */
#include "core/DisplayMain.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/ControllerManager.h"
#include "core/GUI/MessageBox.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "core/DeviceThread.h"
#include "core/DisplayStyle.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Field/Field.h"
#include "core/Forms/DisplaySetup.h"
#include "core/Forms/EditImplement.h"
#include "core/Forms/FieldSelectDialog.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/Panels/VehicleConfigDisplay.h"
#include "core/UploadFirmwareWindow.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Map/EventSummaryWriter.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/VarietyList.h"
#include "core/PelvanApp.h"
#include "platform/Paths.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/PindleDbfFiles.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/RootWindow.h"
#include "platform/Shell.h"
#include "core/SignalThread.h"
#include "utilities/Sound.h"
#include "core/StartUp.h"
#include "core/System.h"
#include "core/SystemConfigHost.h"
#include "core/GUI/TouchScreenHandler.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"
#include "plugins/ProductivityMonitoring/RecordKeepingEventAttributes.h"
#include "plugins/System/SystemForms.h"
#include "plugins/System/VarietySetupDialog.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>

#include <memory>

#include <sys/syscall.h>
#include <csignal>
#include <unistd.h>

namespace {

// Exit code when the board could not be brought up.
const int kBoardFailureExit = 2;
// The mapping plugin's type.
const int kMappingPlugin = 1;

// The productivity plugin's link while the plugin runs, else null.
CProductivityLink* RunningProductivityLink()
{
    // A dynamic_cast of null gives null, so a plugin that is not there and one of another class
    // both end as a null link, and callers need only the one test.
    auto* plugin =
        dynamic_cast<CProductivityMonitoringPlugin*>(CSystem::getPlugin(CProductivityMonitoringPlugin::kPluginType));
    return plugin ? plugin->Link() : nullptr;
}

// Logs each modal window as it is shown (forms, keypads, boxes), so that the
// log tells what the driver had open when a stop or a fault came.
class CModalWindowLog : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees the events of every object of the GUI
        // thread, QWindow objects included; the isWidgetType test is what makes the static_cast
        // below valid.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                CProgramLog::Log(eLogDebug, "Modal window shown: \"%s\"",
                                 CRootWindow::WindowName(widget).toLocal8Bit().constData());
        }
        // False lets the event go on to its receiver; true would swallow the show event.
        return false;
    }
};

} // namespace

// The callbacks keep a reference to app, so the returned struct and its copies may be called only
// while app lives.
SGuiServices MakeGuiServices(CPelvanApplication& app)
{
    SGuiServices services;
    services.appState = [&app] { return app.GetState(); };
    services.stateChange = [&app](int state) { app.StateChange(state); };
    services.isAdminMode = [&app] { return app.IsAdminMode(); };
    services.requestAdminMode = [&app](const QString& prompt) { return app.RequestAdminMode(prompt, false); };
    services.setAdminMode = [&app](bool on) { app.SetAdminMode(on); };
    services.prepareDataCard = [&app] { app.PrepareDataCard(); };
    services.isPowerOn = [&app] { return app.IsPowerOn(); };
    services.isCardPresent = &CDeviceThread::IsCardPresent;
    services.isCardDoorOpen = &CDeviceThread::IsCardDoorOpen;
    services.isCardWritable = &CDeviceThread::IsCardWritable;
    services.externalCardReady = &CDeviceThread::externalCardReady;
    // The call gets a copy, so the caller's text stays as it was whatever is done to the string.
    services.warnCardNotReady = [&app](const QString& text) {
        QString shown = text;
        app.WarnCardNotReady(shown);
    };
    // The open field with its client, farm, field and event names.
    services.openField = [] {
        SOpenField open;
        const CField* field = CSystem::getField();
        // Without a field object, or with a closed field, only m_bOpen is set and the names stay
        // as SOpenField builds them; read them only when m_bOpen is true.
        open.m_bOpen = field && field->IsOpen();
        if (open.m_bOpen) {
            open.m_Client = field->GetClientName();
            open.m_Farm = field->GetFarmName();
            open.m_Field = field->GetFieldName();
            open.m_Event = field->GetEventName();
        }
        return open;
    };
    services.activePluginsStatusHtml = &CSystem::getActivePluginsStatusHtml;
    services.isPluginActive = &CSystem::isActive;
    // False stands both for a missing field object and for a selection that did not succeed; the
    // caller cannot tell the two apart.
    services.selectAndOpenField = [] {
        CField* field = CSystem::getField();
        return field && field->SelectAndOpenField();
    };
    services.loadStoredSwaths = [] {
        if (CField* field = CSystem::getField())
            field->OpenStoredSwaths();
    };
    // With no field object the answer is true, so a caller that acts on a missing origin file does
    // nothing when there is no field to give one to.
    services.fieldHasOriginFile = [] {
        const CField* field = CSystem::getField();
        return !field || field->HasOriginFile();
    };
    services.importPrescriptions = [] {
        if (CField* field = CSystem::getField())
            field->ImportPrescriptions();
    };
    services.makeUploadWindow = &CUploadFirmwareWindow::Create;
    services.field = &CSystem::getField;
    // Each call makes a new writer, which belongs to the caller.
    services.makeSummaryWriter = []() -> std::unique_ptr<ISummaryWriter> {
        return std::make_unique<CEventSummaryWriter>();
    };
    // Pending means that the logging thread exists but has no active field yet. No thread at all
    // gives false, the same answer as a thread that is already logging.
    services.coverageLoggingPending = [&app] {
        const CCoverageLoggingThread* coverage = app.GetOperationsManager().GetCoverageLoggingThread();
        return coverage && !coverage->IsFieldActive();
    };
    // The group is reloaded before LoadImplements, so that the list is built from the new
    // contents; in the other order it would still show the old ones.
    services.reloadCardData = [&app] {
        CSystem::reloadConfigGroup("implements");
        app.LoadImplements();
        app.ReloadDataDictionary();
    };
    services.drawVehicleIcon = [](int icon, QPainter& painter, int colour) { DrawVectorIcon(icon, painter, colour); };
    services.dataDictionary = [&app] { return &app.GetDataDictionary(); };
    services.reloadDataDictionary = [&app] { app.ReloadDataDictionary(); };
    services.editEventAttributes = [&app] {
        // The form lives on the stack and exec() blocks until it is closed, so the field, plugin
        // manager and dictionary pointers have to stay valid for that long.
        CRecordKeepingEventAttributes form(nullptr, "CRecordKeepingEventAttributes", CSystem::getField(),
                                           CSystem::getPluginManager(), &app.GetDataDictionary());
        form.SetTitle(QCoreApplication::translate("CFieldSelection", "Event Attributes"));
        form.exec();
    };
    services.requestAdminPassword = [&app](const QString& prompt) { return app.RequestAdminMode(prompt, true); };
    // The productivity link keeps its traffic log open on the card: closed
    // before the card is unmounted, opened again once it is back.
    services.closeCardFiles = [] {
        if (CProductivityLink* link = RunningProductivityLink())
            link->CloseCardFiles();
    };
    services.reopenCardFiles = [] {
        if (CProductivityLink* link = RunningProductivityLink())
            link->ReopenCardFiles();
    };
    services.currentImplement = [&app]() -> const CImplement* { return app.GetCurrentImplement(); };
    // The product-control plugin, when active, lets a field open only once
    // its working set is ready; its reason is the state text shown.
    services.workingSetRefusesField = [](QString* stateText) {
        CPlugin* plugin = CSystem::getPlugin(10);
        // A plugin that is missing or inactive refuses nothing, so fields open freely without it.
        // True means refused; stateText may be null and is written only in that case.
        if (!plugin || !plugin->isActive() || plugin->isReady())
            return false;
        if (stateText)
            *stateText = plugin->unavailableReason(0);
        return true;
    };
    services.reloadImplements = [&app] {
        CSystem::reloadConfigGroup("implements");
        app.LoadImplements();
    };
    services.reloadFeatureDictionaries = [] { ReadFeatureDictionaries(); };
    services.editVarieties = [] { ImplementForms::RunVarietySetup(); };
    // The list is looked up after the group is reloaded, and with no list only the reload takes
    // place.
    services.reloadVarieties = [] {
        CSystem::reloadConfigGroup("materials");
        if (CVarietyList* varieties = CSystem::getMaterials())
            varieties->LoadFromConfiguration();
    };
    return services;
}

namespace {

// A progress dialog with a Stop button for the prescription import.
class CPrescriptionProgressDialog : public IPrescriptionProgress
{
public:
    explicit CPrescriptionProgressDialog(const QString& label)
        : m_dialog(label, QCoreApplication::translate("CPrescriptionStore", "Stop"), 0, 100,
                   QApplication::activeWindow())
    {
        // QProgressDialog holds itself back for some seconds by default; zero drops that delay.
        // The short round of event handling then lets the dialog appear before the import goes on.
        m_dialog.setMinimumDuration(0);
        m_dialog.show();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The flag is set by the click on Stop, and a click is handled only while events are
    // processed. An import therefore has to keep calling SetProgress, or this stays false however
    // often the driver presses.
    bool WasStopped() override { return m_dialog.wasCanceled(); }
    void SetProgress(int percent) override
    {
        // A value of 100 equals the dialog's maximum, at which QProgressDialog resets and hides
        // itself by default. Since the dialog is not modal, setValue does not process events on
        // its own; the call below, limited to about 5 ms, repaints the bar and takes a click on
        // Stop.
        m_dialog.setValue(percent);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

// None of these callbacks captures anything: they reach the plugins and controllers through
// CSystem, so they hold no reference to the application and need not be withdrawn before it goes.
void InstallPrescriptionServices()
{
    SPrescriptionServices services;
    services.productControlRates = [](double rates[4]) {
        CControllerManager* manager = CSystem::getControllerManager();
        // Without a controller of type 6 the answer is false and the rates array is left
        // untouched, so the caller must not read it.
        if (!manager || !manager->FindControllerByType(6))
            return false;
        CKeltoConfig config;
        for (int channel = 0; channel < 4; ++channel) {
            const int type = config.GetChannelMaterialType(channel);
            // Only material types 0 to 4 have a rate to pass on; any other, negative ones
            // included, gives -1.0. With channel types 2, 5, -1 and 0, channels 0 and 3 get their
            // default rates and channels 1 and 2 get -1.0.
            rates[channel] = type >= 0 && type <= 4 ? config.GetChannelDefaultRate(channel) : -1.0;
        }
        return true;
    };
    services.boomControllerPresent = [] {
        CControllerManager* manager = CSystem::getControllerManager();
        return manager && manager->FindControllerByName(QStringLiteral("Swiftarm"));
    };
    services.progress = [](const QString& label) -> std::unique_ptr<IPrescriptionProgress> {
        return std::make_unique<CPrescriptionProgressDialog>(label);
    };
    services.information = [](const QString& text) {
        CMessageBox::InformationCustom(nullptr, text, QCoreApplication::translate("CPrescriptionStore", "OK"),
                                       QString(), QString());
    };
    services.availableMemory = [] {
        std::uint64_t total = 0;
        std::uint64_t available = 0;
        // The figure is passed on in units of 1024 bytes: 52428800 bytes available give 51200.0.
        // When the memory cannot be read the result is 0.0, which a caller sees as no memory left.
        return CDeviceThread::CheckAvailableMemory(&total, &available) ? static_cast<double>(available) / 1024.0
                                                                       : 0.0;
    };
    // The multi-application plugin's channel of a coverage layer, while it
    // is active (the range of a layer's legend is its channel's).
    services.channelOfLayer = [](int layer, int& channel) {
        // On false, channel keeps its old value. True says that the plugin is active, and channel
        // then holds whatever FindChannelByLayer returned for the layer.
        auto* kelto = dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(ImplementForms::kProductControlPlugin));
        if (!kelto || !kelto->isActive())
            return false;
        channel = kelto->FindChannelByLayer(layer);
        return true;
    };
    // Where the vehicle was last seen (the mapping plugin follows every
    // guidance record): a field without an origin is offered the
    // prescriptions around it.
    services.lastVehiclePosition = [](LLAPoint& position) {
        auto* mapping = dynamic_cast<CMappingPlugin*>(CSystem::getPlugin(kMappingPlugin));
        if (!mapping)
            return false;
        const LLAPoint& seen = mapping->GetVehicleLLA();
        // kFPLNullDouble marks a coordinate that was never set. One such value is enough to reject
        // the pair, and position is then left unchanged.
        if (seen.latitude == kFPLNullDouble || seen.longitude == kFPLNullDouble)
            return false;
        position = seen;
        return true;
    };
    SetPrescriptionServices(services);
}

namespace {

// Ends the program when the running Qt library is too old for the display.
void CheckQtVersion(int& argc, char** argv)
{
    if (IsQtVersionSufficient(QString::fromLatin1(qVersion()), kRequiredQtVersion))
        return;
    // A message box needs a QApplication, and RunDisplay makes this check before it creates its
    // own. The object made here is never deleted, because qFatal below ends the process. argc
    // comes in by reference since QApplication keeps a reference to it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        new QApplication(argc, argv);
    const QString text = QCoreApplication::translate("main", "Executable '%1' requires Qt %2, found Qt %3.")
                             .arg(QCoreApplication::applicationName(), kRequiredQtVersion, qVersion());
    QMessageBox::critical(nullptr, QCoreApplication::translate("main", "Incompatible Qt Library Error"), text,
                          QMessageBox::Abort);
    qFatal("%s", text.toLatin1().constData());
}

// What the display setup page asks of the system object and the application.
DisplaySetup::SSystemCalls MakeDisplaySetupCalls(CPelvanApplication& app)
{
    DisplaySetup::SSystemCalls calls;
    calls.stopSystem = &CSystem::stop;
    calls.saveConfiguration = &CSystem::saveConfiguration;
    calls.loadConfiguration = &CSystem::loadConfiguration;
    calls.resetPluginActivation = &CSystem::resetPluginActivation;
    calls.setLanguage = [&app](int language) { return app.SetLanguage(language); };
    // Without a signal thread nothing is sent: the signal is blocked in the calling thread too, so
    // it would only stay pending and the program would run on.
    calls.endProgram = [&app] {
        // Every other thread blocks SIGQUIT: the signal thread takes it and
        // shuts the program down in order.
        if (app.GetSignalThread())
            ::kill(::getpid(), SIGQUIT);
    };
    calls.hopperTestActive = [] {
        CRootWindow* root = CRootWindow::Instance();
        return root && root->IsHopperTestRunning();
    };
    // The plugins own the information items: each shows its quantities
    // again in the new units.
    calls.displayUnitsChanged = &CSystem::displayUnitsChanged;
    return calls;
}

// The implement forms reach the application's implement list through these.
SImplementServices MakeImplementServices(CPelvanApplication& app)
{
    SImplementServices services;
    services.count = [&app] { return app.GetImplementCount(); };
    services.implement = [&app](int index) { return app.GetImplement(index); };
    services.current = [&app] { return app.GetCurrentImplement(); };
    services.add = [&app] { return app.AddImplement(); };
    services.remove = [&app](CImplement* implement) { app.RemoveImplement(implement); };
    services.select = [&app](int index) { app.SelectImplement(index); };
    // SaveImplements runs first, so that the group saved after it holds the changed list; this is
    // the reverse of the order used for reloading.
    services.save = [&app] {
        app.SaveImplements();
        CSystem::saveConfigGroup("implements");
    };
    services.importFile = [&app] { return app.ImportImplementsFile(); };
    services.applyRemoteLogging = [&app] { app.ApplyRemoteLoggingType(); };
    return services;
}

// The product control's working set as the implement forms see it.
void InstallProductSectionReports()
{
    ImplementForms::SetProductReport(&CKeltoPlugin::ImplementFormReport);
    // The plugin is looked up at each call, so this hook outlives a change of plugins; while the
    // plugin is missing the check is skipped.
    ImplementForms::SetRowsToSectionsCheck([](const CImplement* implement) {
        if (auto* plugin = dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(ImplementForms::kProductControlPlugin)))
            plugin->CheckRowsToSections(implement);
    });
    VarietySetupDialog::SetProductLayoutSource([]() -> CSectionLayout* {
        auto* plugin = dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(ImplementForms::kProductControlPlugin));
        return plugin ? plugin->GetMasterLayer() : nullptr;
    });
    ImplementForms::SetVarietySetup([] {
        VarietySetupDialog form;
        form.SetLayerMode(false);
        form.SetRowLayout(nullptr);
        form.exec();
    });
}

} // namespace

// Call this once the application exists and before the first window is made, and pair it with
// UninstallWindowServices before the application is destroyed.
void InstallWindowServices(CPelvanApplication& app)
{
    GuiServices::Install(MakeGuiServices(app));
    // The driver picks the field to open in the field selection form.
    CFieldSelectDialog::Install();
    ImplementForms::Install(MakeImplementServices(app));
    ImplementForms::SetImplementDrawing(CVehicleConfigDisplay::FormDrawing());
    InstallProductSectionReports();
    DisplaySetup::SetSystemCalls(MakeDisplaySetupCalls(app));
    InstallPrescriptionServices();
}

// Puts default-built structs in place of the callbacks that refer to the application. The
// prescription and product hooks are not reset here; they capture nothing of it.
void UninstallWindowServices()
{
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
    ImplementForms::Install(SImplementServices());
    ImplementForms::SetImplementDrawing(nullptr);
    GuiServices::Uninstall();
}

void InstallConfigHost(CSystemConfigHost& host)
{
    host.runDisplaySetup = [] {
        DisplaySetup form;
        form.exec();
    };
    host.runPluginSelection = [] {
        SelectPluginsDialog form(CSystem::getPluginManager());
        form.exec();
    };
    host.runImplementEdit = [] {
        EditImplement form;
        form.exec();
    };
    // Only the address is handed over, after the three form callbacks are set, so the installed
    // host is complete from the start.
    ConfigHost::Install(&host);
}

void StartScreensAndSystem(CPelvanApplication& app, CRootWindow& root)
{
    root.onHomeClick();
    InitDbfFieldDefinitions();
    InitLayerDbfFieldDefinitions();
    app.CheckSettingsVersion();
    // The stamp is the time this source file was compiled, so a build that does not recompile it
    // keeps the earlier time.
    CProgramLog::Log(eLogInfo, "Build timestamp %s %s", __DATE__, __TIME__);
    CSystem::start();
}

int RunDisplay(int argc, char** argv)
{
    // Before any thread exists: every thread inherits the mask, so the signal
    // thread is the only one that takes SIGTERM and the others.
    CSignalThread::BlockSignals();
    // In the main thread the process id and the thread id are the same number, which helps to tell
    // its lines from those of other threads.
    qDebug("Main Thread (%d %d) Starting", static_cast<int>(::getpid()), static_cast<int>(::syscall(SYS_gettid)));
    // The card is mounted before the code below looks for files on it, such as the start-up sound.
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    CheckQtVersion(argc, argv);
    CProgramLog::SetLogLevel(8);

    CSystem::create();
    int result = 0;
    {
        CPelvanApplication app(argc, argv);
        FieldFiles::SetCardReadyQuery(&CDeviceThread::externalCardReady);
        // At this point no window, callback struct or configuration host exists, so closing the
        // log and destroying the system object is all there is to undo; the application itself
        // goes on return.
        if (app.BoardInitFailed()) {
            CProgramLog::Log(eLogFatal, "Display hardware could not be initialised: shutting down");
            CProgramLog::Close();
            CSystem::destroy();
            return kBoardFailureExit;
        }
        // The application takes ownership of the style, so it is not deleted here.
        app.setStyle(new CDisplayStyle());

        InstallWindowServices(app);
        CSystemConfigHost configHost;
        InstallConfigHost(configHost);
        CModalWindowLog modalLog;
        app.installEventFilter(&modalLog);
        // The root window has no parent to delete it; it is deleted by hand below, at a point
        // where the application and the services are still there.
        auto* root = new CRootWindow();
        root->show();
        // quit() ends the event loop with code 0, the value that the exit message below depends
        // on.
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
        root->CreateWindows(CSystem::getGUISubscriber());

        // The touch panel, read on the GUI thread; its bezel keys go to the
        // root window.
        auto touch = std::make_unique<QWSOXTSHandler>(QStringLiteral("OXTS"), QStringLiteral("/dev/ts"));
        touch->SetKeyReceiver(root);
        InstallTouchClickSounds(*touch);

        // Declared outside the if, so that the sound object lives on through the event loop;
        // inside it, the object would be destroyed right after play().
        std::unique_ptr<CSound> startup;
        const QString startupSound = Platform::Path("/mnt/cardext/Tillnav/startup.wav");
        if (QFile::exists(startupSound)) {
            startup = std::make_unique<CSound>(startupSound);
            startup->play();
        }

        StartScreensAndSystem(app, *root);

        result = app.exec();

        // The system is stopped first, while the windows, the callbacks and the application are
        // all still in place.
        CSystem::stop();
        // The handler has the root window as its key receiver, so it must go before the root
        // window is deleted.
        touch.reset();
        app.removeEventFilter(&modalLog);
        delete root;
        // The host and the callbacks are withdrawn only after the windows are gone, so that window
        // destructors can still use them, and before configHost and app leave scope.
        ConfigHost::Install(nullptr);
        UninstallWindowServices();
        if (result == 0) {
            CProgramLog::Log(eLogInfo, "***** Cropdeck Display exited *****");
            CProgramLog::Log(eLogPlain, "%s", "");
        }
        // The log closes before the system object goes, as on the board failure path, so code that
        // runs from here on should not count on logging.
        CProgramLog::Close();
        // The application is destroyed only at the end of this block, so its destructor runs with
        // the system object already gone and must not rely on it.
        CSystem::destroy();
    }
    return result;
}
