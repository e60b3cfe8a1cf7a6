#include "core/UploadFirmwareWindow.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/ControllerManager.h"
#include "core/Forms/UploadNalveHelper.h"
#include "core/FWUpload/NalveFile.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindow.h"
#include "core/PortThread.h"
#include "core/System.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "platform/Paths.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/VRControl/NalveUpload.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <iterator>

namespace {

const char kFirmwareSubfolder[] = "Firmware/";
const char kCardFolder[] = "/mnt/cardext/Tillnav/";
const char kBoomDriverName[] = "Swiftarm";
const int kPassWaitLimitMs = 100;

struct SDeviceRow
{
    int pluginType;
    const char* entry;
    const char* filter;
};

const SDeviceRow kDevices[] = {
    {CUploadFirmwareWindow::kBoomPluginType, QT_TRANSLATE_NOOP("CUploadFirmwareWindow", "SWIFTARM"), "*.fw2"},
    {CUploadFirmwareWindow::kEcuPluginType,
     QT_TRANSLATE_NOOP("CUploadFirmwareWindow", "Multi-Application Control"), "*.s28;*.S28"},
};

QString DeviceEntry(int kind)
{
    return QCoreApplication::translate("CUploadFirmwareWindow", kDevices[kind].entry);
}

QString KindText(int hardwareId)
{
    switch (hardwareId) {
    case 274: return QCoreApplication::translate("CUploadFirmwareWindow", "WSMT");
    case 276: return QCoreApplication::translate("CUploadFirmwareWindow", "WSMT MA");
    case 1024: return QCoreApplication::translate("CUploadFirmwareWindow", "TECU");
    default: return QString();
    }
}

QListWidget* MakeList(QWidget* parent, const QRect& geometry)
{
    auto* list = new QListWidget(parent);
    list->setGeometry(geometry);
    list->setFont(kFontHelvetica16);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    button->setFont(kFontHelvetica16);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(kFontHelvetica16);
    return label;
}

} // namespace

const TMessageMapEntry<CUploadFirmwareWindow> CUploadFirmwareWindow::kMessageMap[] = {
    {kUploadNalveMessage, &CUploadFirmwareWindow::OnUploadNalveMessage},
};

CUploadFirmwareWindow::CUploadFirmwareWindow(QWidget* parent)
    : CMainWindow(parent, "CUploadFirmwareWindow"),
      m_folder(QString(kCardFolder) + kFirmwareSubfolder)
{
    m_searchTimer.setInterval(kSearchPeriodMs);
    connect(&m_searchTimer, &QTimer::timeout, this, &CUploadFirmwareWindow::discoverKeltoDevice);
    SetTitle(tr("Upload Firmware"));

    MakeLabel(this, tr("Select Devices:"), QRect(10, 64, 300, 32));
    m_pDeviceList = MakeList(this, QRect(10, 96, 300, 100));
    m_pFileLabel = MakeLabel(this, tr("Select Firmware Files:"), QRect(10, 200, 300, 32));
    m_pFileList = MakeList(this, QRect(10, 232, 300, 180));
    m_pUploadButton = MakeButton(this, tr("Upload"), QRect(10, 420, 128, 48));
    m_pCloseButton = MakeButton(this, tr("Close"), QRect(500, 420, 128, 48));
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setGeometry(360, 96, 260, 30);
    m_pProgressBar->setFont(kFontHelvetica16);
    m_pProgressBar->setValue(0);
    MakeLabel(this, tr("Upload Status"), QRect(360, 140, 160, 32));
    m_pStatusList = MakeList(this, QRect(360, 170, 240, 240));
    m_pStatusList->setObjectName("listBoxFaultHistory");

    m_pLoadingDialog = new QProgressDialog(tr("Loading firmware information..."), tr("Cancel"), 0, 0, this);
    m_pLoadingDialog->setWindowModality(Qt::NonModal);
    m_pLoadingDialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_pLoadingDialog->setMinimumDuration(0);
    m_pLoadingDialog->setFont(kFontHelvetica16);
    m_pLoadingDialog->reset(); // hidden until a scan needs it
    m_pLoadingDialog->hide();

    connect(m_pUploadButton, &QPushButton::clicked, this, &CUploadFirmwareWindow::onUploadClick);
    connect(m_pCloseButton, &QPushButton::clicked, this, &CUploadFirmwareWindow::onOkClick);
    connect(m_pFileList, &QListWidget::currentRowChanged, this, &CUploadFirmwareWindow::onListBoxSelectionChanged);
    connect(m_pDeviceList, &QListWidget::itemClicked, this, &CUploadFirmwareWindow::onDeviceClick);

    m_pInfoThread = &CFirmwareInfoThread::Instance();
    // The scan ends after its current file when the driver cancels it.
    CFirmwareInfoThread* infoThread = m_pInfoThread;
    connect(m_pLoadingDialog, &QProgressDialog::canceled, this, [infoThread] { infoThread->RequestCancel(); });

    Subscribe(kUploadNalveMessage);
    Refresh();
}

CUploadFirmwareWindow::~CUploadFirmwareWindow()
{
    m_searchTimer.stop();
    UnsubscribeAll();
    if (m_pEcuManager) {
        m_pEcuManager->CancelUpload();
        m_pEcuManager.reset(); // joins the upload thread
    }
    Resume();
    RestoreVersionFlag();
    if (m_pBoomHelper) {
        m_pBoomHelper->Stop();
        m_pBoomHelper.reset();
        m_pBoomFile.reset();
        if (CControllerManager* controllers = CSystem::getControllerManager())
            if (CAbstractController* driver = controllers->FindControllerByName(kBoomDriverName))
                driver->Init();
    }
    // The scan must not post to this window once it is gone.
    m_pInfoThread->RequestCancel();
    m_pInfoThread->SetFileList(QStringList());
    m_pInfoThread->SetReceiver(nullptr);
}

CMainWindow* CUploadFirmwareWindow::Create(QWidget* parent)
{
    return new CUploadFirmwareWindow(parent);
}

int CUploadFirmwareWindow::TargetAddressForHardwareId(int hardwareId)
{
    return hardwareId == 1024 ? 0xF0 : 0x80;
}

QString CUploadFirmwareWindow::FormatFirmwareInfo(const SFirmwareInfo& info)
{
    const QString kind = KindText(info.hardwareId);
    if (kind.isEmpty() || (info.major == 0 && info.minor == 0))
        return QString();
    return "(" + kind + " " + QString::asprintf("%d.%.2d", info.major, info.minor) + ")";
}

CKeltoPlugin* CUploadFirmwareWindow::ActiveKeltoPlugin()
{
    if (!CSystem::isActive(kEcuPluginType))
        return nullptr;
    return dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(kEcuPluginType));
}

bool CUploadFirmwareWindow::IsFileForMasterType(int hardwareId)
{
    // The master's hardware type comes from the product-control manager,
    // which runs while its plugin is active.
    CKeltoPlugin* plugin = ActiveKeltoPlugin();
    if (!plugin)
        return true;
    switch (plugin->Kelto().GetWorkingSetType()) {
    case CKelto::eTypePlanterDrill: return hardwareId != 276;
    case CKelto::eTypeMaterialApplication: return hardwareId != 274;
    default: return true;
    }
}

void CUploadFirmwareWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Refresh();
    CMainWindow::showEvent(event);
}

void CUploadFirmwareWindow::Refresh()
{
    if (IsUploading() || IsSearching())
        return;
    m_pDeviceList->clear();
    m_pFileList->clear();
    m_fileNames.clear();
    m_selectedFile.clear();
    for (int kind = 0; kind < static_cast<int>(std::size(kDevices)); ++kind)
        if (CSystem::isActive(kDevices[kind].pluginType))
            m_pDeviceList->addItem(DeviceEntry(kind));
    if (m_pDeviceList->count() > 0) {
        m_pDeviceList->setCurrentRow(0);
        RefreshFileList();
    }
    m_pUploadButton->setEnabled(m_pFileList->count() > 0 && !CSystem::isSuspended());
    m_pCloseButton->setEnabled(m_pDeviceList->count() == 0 || m_pFileList->count() > 0);
    m_pStatusList->clear();
}

int CUploadFirmwareWindow::SelectedDeviceKind() const
{
    const QListWidgetItem* current = m_pDeviceList->currentItem();
    if (!current)
        return -1;
    for (int kind = 0; kind < static_cast<int>(std::size(kDevices)); ++kind)
        if (DeviceEntry(kind) == current->text())
            return kind;
    return -1;
}

void CUploadFirmwareWindow::RefreshFileList()
{
    const int kind = SelectedDeviceKind();
    if (kind == eKindBoom || kind == eKindEcu)
        m_nameFilter = kDevices[kind].filter;
    else
        LOG_ASSERT(0);

    QDir folder(Platform::Path(m_folder));
    m_fileNames = folder.entryList(m_nameFilter.split(';'), QDir::Files, QDir::Name | QDir::IgnoreCase);
    m_pFileList->clear();
    if (kind == eKindBoom)
        FillFileList(m_fileNames);
    else if (kind == eKindEcu)
        LoadFirmwareInfo();
    else
        LOG_ASSERT(0);
}

void CUploadFirmwareWindow::LoadFirmwareInfo()
{
    m_loading = false;
    if (!m_fileNames.isEmpty() && m_pInfoThread->GetInfoMap().size() != static_cast<std::size_t>(m_fileNames.size())) {
        m_loading = true;
        m_pProgressBar->setRange(0, static_cast<int>(m_fileNames.size()));
        m_pProgressBar->setValue(0);
        m_pLoadingDialog->setAutoClose(true);
        m_pLoadingDialog->setAutoReset(true);
        m_pLoadingDialog->setRange(0, static_cast<int>(m_fileNames.size()));
        m_pLoadingDialog->setValue(0);
        m_pLoadingDialog->show();
    }
    m_loadingCount = 0;
    // A scan still running for an earlier showing ends after its file.
    if (m_pInfoThread->isRunning())
        m_pInfoThread->RequestCancel();
    m_pInfoThread->SetFileList(m_fileNames);
    m_pInfoThread->SetFolder(Platform::Path(m_folder));
    m_pInfoThread->SetReceiver(this);
    ++m_scansPending;
    m_pInfoThread->start();
}

void CUploadFirmwareWindow::OnFirmwareInfoLoaded()
{
    const std::map<QString, SFirmwareInfo> cache = m_pInfoThread->GetInfoMap();
    const std::map<QString, QString> failures = m_pInfoThread->GetFailures();
    QStringList kept;
    QStringList shown;
    for (const QString& name : m_fileNames) {
        const auto it = cache.find(name);
        if (it == cache.end()) {
            // A file that does not read is left out, and the status list
            // says why.
            const auto failed = failures.find(name);
            if (failed != failures.end()) {
                AddStatus(tr("File not listed: %1").arg(name));
                for (const QString& line : failed->second.split('\n', Qt::SkipEmptyParts))
                    AddStatus(line.trimmed());
            }
            continue;
        }
        if (!IsFileForMasterType(it->second.hardwareId))
            continue;
        kept.append(name);
        shown.append(name + " " + FormatFirmwareInfo(it->second));
    }
    m_fileNames = kept;
    FillFileList(shown);
}

void CUploadFirmwareWindow::FillFileList(const QStringList& shown)
{
    m_pFileList->clear();
    m_pFileList->addItems(shown);
    if (m_pFileList->count() > 0)
        m_pFileList->setCurrentRow(0);
    const int kind = SelectedDeviceKind();
    if (kind >= 0)
        m_pFileLabel->setText(tr("Select") + " " + DeviceEntry(kind) + " " + tr("Firmware Files:"));
    const bool busy = IsUploading() || IsSearching();
    m_pUploadButton->setEnabled(!busy && !CSystem::isSuspended() && m_pFileList->count() > 0);
    m_pCloseButton->setEnabled(!busy);
}

void CUploadFirmwareWindow::onListBoxSelectionChanged(int row)
{
    const QListWidgetItem* item = m_pFileList->item(row);
    m_selectedFile = item ? item->text() : QString();
    m_pUploadButton->setEnabled(!IsUploading() && !IsSearching() && !CSystem::isSuspended() &&
                                !m_selectedFile.isEmpty());
    if (row >= 0 && row < m_fileNames.size())
        m_selectedFile = m_fileNames.at(row);
}

void CUploadFirmwareWindow::onDeviceClick(QListWidgetItem* item)
{
    if (!item || IsUploading() || IsSearching())
        return;
    if (SelectedDeviceKind() < 0)
        return;
    RefreshFileList();
}

void CUploadFirmwareWindow::AddStatus(const QString& line)
{
    m_pStatusList->addItem(line);
    m_pStatusList->scrollToBottom();
}

void CUploadFirmwareWindow::EnableButtonsAfterFailure()
{
    m_pCloseButton->setEnabled(true);
    m_pUploadButton->setEnabled(!CSystem::isSuspended() && !m_selectedFile.isEmpty());
}

void CUploadFirmwareWindow::TakeVersionFlag()
{
    CKeltoPlugin* plugin = dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(kEcuPluginType));
    if (!plugin)
        return;
    if (!m_versionFlagTaken) {
        m_savedVersionOk = plugin->IsFirmwareVersionOk();
        m_versionFlagTaken = true;
    }
    plugin->SetFirmwareVersionOk(true);
}

void CUploadFirmwareWindow::RestoreVersionFlag()
{
    if (!m_versionFlagTaken)
        return;
    m_versionFlagTaken = false;
    if (CKeltoPlugin* plugin = dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(kEcuPluginType)))
        plugin->SetFirmwareVersionOk(m_savedVersionOk);
}

void CUploadFirmwareWindow::Suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    CSystem::setSuspended(true);
    // The upload thread reads the bus device itself: a service pass of the
    // CAN manager still under way must end first (one pass, about 10 ms).
    CPortManager* ports = CSystem::getPortManager();
    CanManager* can = ports ? ports->GetCanManager() : nullptr;
    if (can && can->isRunning()) {
        const long long pass = can->GetPassCount();
        QElapsedTimer waited;
        waited.start();
        while (can->GetPassCount() == pass && waited.elapsed() < kPassWaitLimitMs)
            QThread::usleep(500);
    }
    if (CKeltoPlugin* plugin = ActiveKeltoPlugin())
        plugin->Kelto().StartFirmwareUpload();
}

void CUploadFirmwareWindow::Resume()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    CSystem::setSuspended(false);
    if (CKeltoPlugin* plugin = ActiveKeltoPlugin())
        plugin->Kelto().StopFirmwareUpload();
}

void CUploadFirmwareWindow::onUploadClick()
{
    if (IsUploading() || IsSearching() || m_selectedFile.isEmpty())
        return;
    const QString path = m_folder + m_selectedFile;
    const QByteArray name = m_selectedFile.toLocal8Bit();
    const int kind = SelectedDeviceKind();
    if (kind == eKindEcu) {
        // A master that waits for newer firmware must not block its own
        // upgrade; the flag is given back unless the upload succeeds.
        TakeVersionFlag();
        CPlugin* plugin = CSystem::getPlugin(kEcuPluginType);
        const bool active = CSystem::isActive(kEcuPluginType);
        const QString notReady = active && plugin ? plugin->unavailableReason(0) : QString();
        if (!notReady.isEmpty()) {
            RestoreVersionFlag();
            SMessageBoxRequest request(2, tr("Unable to upload firmware due to the Working Set state."), notReady,
                                       tr("OK"), QString(), QString(), 0, 0);
            Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
            return;
        }
        const QString question = tr("Uploading Working Set Master firmware will reset the Master module.") + "  " +
                                 tr("Upon uploading, set-up/calibration settings will be lost.") + "  " +
                                 tr("Please ensure that set-up options have been backed-up and calibration "
                                    "settings have been noted.") +
                                 "  " +
                                 tr("Although set-up parameters can be restored, the calibration parameters will "
                                    "need to be re-entered or the calibration re-run.");
        if (CMessageBox::QuestionCustom(this, question, tr("Upload"), tr("Cancel")) != 0) {
            RestoreVersionFlag();
            return;
        }
        CProgramLog::Log(eLogInfo, ">>> Uploading Kelto Firmware: %s", name.constData());
        m_uploadPath = path;
        m_pStatusList->clear();
        m_searchTries = 0;
        m_pEcuTarget = nullptr;
        m_pUploadButton->setEnabled(false);
        m_pCloseButton->setEnabled(false);
        m_searchTimer.start();
        AddStatus(tr("Searching for device..."));
    } else if (kind == eKindBoom) {
        CPlugin* plugin = CSystem::getPlugin(kBoomPluginType);
        const bool active = CSystem::isActive(kBoomPluginType);
        const QString notReady = active && plugin ? plugin->unavailableReason(0) : QString();
        if (!notReady.isEmpty()) {
            SMessageBoxRequest request(2, tr("Unable to upload firmware."), notReady, tr("OK"), QString(),
                                       QString(), 0, 0);
            Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
            return;
        }
        CProgramLog::Log(eLogInfo, ">>> Uploading Swiftarm Firmware: %s", name.constData());
        StartNalveUpload(path);
    }
}

void CUploadFirmwareWindow::StartNalveUpload(const QString& path)
{
    m_pCloseButton->setEnabled(false);
    m_pUploadButton->setEnabled(false);
    CControllerManager* controllers = CSystem::getControllerManager();
    CAbstractController* driver = controllers ? controllers->FindControllerByName(kBoomDriverName) : nullptr;
    if (!driver) {
        CProgramLog::Log(eLogWarning, "Boom-controller upload: no %s driver", kBoomDriverName);
        CMessageBox::InformationCustom(this, tr("Swiftarm not selected.\n\nPlease check Plugin settings."), tr("OK"));
        m_pCloseButton->setEnabled(true);
        return;
    }
    CPortManager* ports = CSystem::getPortManager();
    CanRemoteDevice* device = ports ? ports->FindCANDevice(kBoomAddress) : nullptr;
    if (!device) {
        CProgramLog::Log(eLogWarning, "Boom-controller upload: no node at 0x%02X", kBoomAddress);
        CMessageBox::InformationCustom(this, tr("Swiftarm not found.\n\nPlease check port settings."), tr("OK"));
        m_pCloseButton->setEnabled(true);
        return;
    }
    if (!device->IsOnline()) {
        CProgramLog::Log(eLogWarning, "Boom-controller upload: node at 0x%02X is offline", kBoomAddress);
        CMessageBox::InformationCustom(this, tr("Swiftarm not initialized.\n\nPlease check port settings."),
                                       tr("OK"));
        m_pCloseButton->setEnabled(true);
        return;
    }
    if (INalveUpload* boom = dynamic_cast<INalveUpload*>(driver))
        boom->SetUploading(true);
    m_pBoomFile = std::make_unique<CNalveFile>(Platform::Path(path));
    m_pBoomFile->SetSecurity(GetNalveSecurityRule());
    m_pBoomHelper = std::make_unique<CUploadNalveHelper>(device, m_pBoomFile.get(), 10);
    m_pBoomFile->SetDevice(device);
    m_pBoomFile->Load();
    m_pBoomHelper->Start();
}

void CUploadFirmwareWindow::EndBoomUpload()
{
    if (m_pBoomHelper)
        m_pBoomHelper->Stop();
    // Re-initialising the driver clears its upload flag.
    CControllerManager* controllers = CSystem::getControllerManager();
    if (CAbstractController* driver = controllers ? controllers->FindControllerByName(kBoomDriverName) : nullptr)
        driver->Init();
    m_pBoomHelper.reset();
    m_pBoomFile.reset();
    m_pCloseButton->setEnabled(true);
    m_pUploadButton->setEnabled(!m_selectedFile.isEmpty());
}

void CUploadFirmwareWindow::OnUploadNalveMessage(SThreadedMessagePtr message)
{
    // Type 20 carries only the boom upload thread's status.
    if (!message || message->m_Type != kUploadNalveMessage || !m_pBoomHelper)
        return;
    const auto* status = static_cast<const SUploadNalveMessage*>(message.get());
    if (!status->m_data)
        return;
    const SUploadNalveMessageData& data = *status->m_data;
    QString line;
    switch (status->m_kind) {
    case 1: line = tr("File Open Error"); break;
    case 3: line = tr("File Checksum Check Failed"); break;
    case 4: line = tr("S Record Error"); break;
    case 8:
        line = tr("File Read OK");
        m_pProgressBar->setRange(0, data.total);
        m_pProgressBar->setValue(0);
        break;
    case 10:
        m_pProgressBar->setRange(0, data.total);
        m_pProgressBar->setValue(data.current);
        CProgramLog::Log(eLogTrace4, "Packet #: %d ; total %d", data.current, data.total);
        break;
    case 11:
        line = data.aborted ? tr("Firmware Upgrade Aborted") : tr("Firmware Upgrade Done");
        EndBoomUpload();
        break;
    case 13: line = tr("Numbers of Retry Exceeded."); break;
    case 14: line = tr("Hardware Reset Needed"); break;
    default: break;
    }
    if (!line.isEmpty()) {
        AddStatus(line);
        CProgramLog::Log(eLogInfo, "%s", line.toLocal8Bit().constData());
    }
}

void CUploadFirmwareWindow::discoverKeltoDevice()
{
    const std::map<QString, SFirmwareInfo> cache = m_pInfoThread->GetInfoMap();
    const auto it = cache.find(m_selectedFile);
    if (it == cache.end()) {
        // Nothing to look for: the search ends here.
        m_searchTimer.stop();
        AddStatus(tr("Error: file not loaded"));
        CProgramLog::Log(eLogWarning, "ECU upload: no information for %s", m_selectedFile.toLocal8Bit().constData());
        RestoreVersionFlag();
        EnableButtonsAfterFailure();
        return;
    }
    CanRemoteDevice* target = nullptr;
    const int address = TargetAddressForHardwareId(it->second.hardwareId);
    if (address == 0x80) {
        if (ActiveKeltoPlugin())
            target = CKelto::FindMasterDevice();
    } else if (CPortManager* ports = CSystem::getPortManager()) {
        target = ports->FindCANDevice(static_cast<std::uint8_t>(address));
    }
    const bool online = target && target->IsOnline();
    if (!online && m_searchTries < kSearchRequests) {
        if (CPortManager* ports = CSystem::getPortManager())
            ports->RequestCanAddressClaims();
        ++m_searchTries;
        return;
    }
    m_searchTimer.stop();
    if (online) {
        m_pEcuTarget = target;
        AddStatus(tr("Target is found"));
        StartEcuUpload(m_uploadPath);
        return;
    }
    AddStatus(tr("Target not found"));
    CProgramLog::Log(eLogWarning, "ECU upload: no target after %d address-claim requests", m_searchTries);
    RestoreVersionFlag();
    EnableButtonsAfterFailure();
    CMessageBox::InformationCustom(this, tr("Multi-Application Control WSMT not connected.\n\nPlease check port settings."),
                                   tr("OK"));
}

void CUploadFirmwareWindow::StartEcuUpload(const QString& path)
{
    if (!m_pEcuTarget || !m_pEcuTarget->IsOnline()) {
        CProgramLog::Log(eLogWarning, "ECU upload: target %s", m_pEcuTarget ? "offline" : "missing");
        RestoreVersionFlag();
        EnableButtonsAfterFailure();
        CMessageBox::InformationCustom(this,
                                       m_pEcuTarget
                                           ? tr("Multi-Application Control WSMT not connected.\n\nPlease check port settings.")
                                           : tr("Multi-Application Control WSMT not found.\n\nPlease check port settings."),
                                       tr("OK"));
        return;
    }
    if (!m_pEcuManager)
        m_pEcuManager = std::make_unique<CEcuFirmwareManager>();
    if (!m_pEcuManager->Load(Platform::Path(path), true)) {
        AddStatus(m_pEcuManager->GetErrorText());
        CProgramLog::Log(eLogWarning, "ECU upload: %s does not load", path.toLocal8Bit().constData());
        m_pEcuManager.reset();
        RestoreVersionFlag();
        EnableButtonsAfterFailure();
        return;
    }
    m_ecuSteps = m_pEcuManager->GetBlockCount() / 50 + 2;
    m_ecuProgress = 0;
    m_pProgressBar->setRange(0, m_ecuSteps);
    m_pProgressBar->setValue(0);
    AddStatus(tr("Connecting target..."));
    Suspend();
    m_pEcuManager->StartUpload(this, m_pEcuTarget);
    m_pCloseButton->setEnabled(false);
    m_pUploadButton->setEnabled(false);
}

void CUploadFirmwareWindow::OnEcuUploadFinished()
{
    if (!m_pEcuManager)
        return;
    Resume();
    QString line;
    if (m_pEcuManager->IsUploadSuccessful()) {
        line = tr("Upload completed");
        m_versionFlagTaken = false; // the new firmware is what the flag now speaks of
    } else {
        const QStringList errors = m_pEcuManager->GetUploadErrorText().split('\n');
        for (const QString& error : errors) {
            if (error.isEmpty())
                continue;
            AddStatus(error);
            CProgramLog::Log(eLogError, "%s", error.toLocal8Bit().constData());
        }
        line = tr("Upload failed");
        RestoreVersionFlag();
    }
    AddStatus(line);
    CProgramLog::Log(eLogInfo, ">>> %s", line.toLocal8Bit().constData());
    m_pEcuManager.reset();
    m_pEcuTarget = nullptr;
    m_pCloseButton->setEnabled(true);
    m_pUploadButton->setEnabled(!m_selectedFile.isEmpty());
}

bool CUploadFirmwareWindow::event(QEvent* event)
{
    switch (static_cast<int>(event->type())) {
    case eUploadProgressEvent:
        ++m_ecuProgress;
        m_pProgressBar->setRange(0, m_ecuSteps);
        m_pProgressBar->setValue(std::min(m_ecuProgress, m_ecuSteps));
        return true;
    case eUploadFinishedEvent:
        OnEcuUploadFinished();
        return true;
    case eTargetConnectedEvent:
        AddStatus(tr("Target is connected"));
        return true;
    case eTargetVerifiedEvent:
        AddStatus(tr("Target is verified"));
        AddStatus(tr("Uploading firmware..."));
        return true;
    case eUploadInfoStepEvent:
        if (m_loading) {
            ++m_loadingCount;
            m_pLoadingDialog->setValue(std::min(m_loadingCount, m_pLoadingDialog->maximum()));
            m_pProgressBar->setValue(std::min(m_loadingCount, m_pProgressBar->maximum()));
        }
        return true;
    case eUploadInfoDoneEvent:
        // Only the last scan started speaks for the list.
        if (m_scansPending > 0)
            --m_scansPending;
        if (m_scansPending > 0)
            return true;
        if (m_loading) {
            m_pLoadingDialog->setValue(m_pLoadingDialog->maximum());
            m_pProgressBar->setValue(m_pProgressBar->maximum());
            m_pLoadingDialog->reset();
            m_pLoadingDialog->hide();
            m_pProgressBar->reset();
            m_loading = false;
        }
        if (SelectedDeviceKind() == eKindEcu)
            OnFirmwareInfoLoaded();
        return true;
    default:
        return CMainWindow::event(event);
    }
}

void CUploadFirmwareWindow::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CUploadFirmwareWindow::onOkClick()
{
    if (auto* root = qobject_cast<CRootWindow*>(GetRootWindow()))
        root->onHomeClick();
}
