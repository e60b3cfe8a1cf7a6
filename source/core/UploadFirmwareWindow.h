#ifndef CORE_UPLOADFIRMWAREWINDOW_H
#define CORE_UPLOADFIRMWAREWINDOW_H

// The firmware upload screen, opened by the home screen's Upgrade. It lists
// the controllers whose plugin is active (the Swiftarm boom controller with
// its ".fw2" files, the Multi-Application Control ECUs with their S-record
// files, shown with target and version), and uploads the chosen file:
// - a boom-controller upload runs on a CUploadNalveHelper thread, which
//   reports by bus messages of type 20;
// - an ECU upload first looks for its target (an address-claim request a
//   second, five times), then suspends the system (CAN manager, controller
//   manager and device thread idle) and runs a CEcuUploadThread, which
//   reports by posted events 2000 to 2004. The suspension is lifted on every
//   way out: the end of the upload (the thread's watchdog ends one that
//   stalls), a failure to start it, and the window's destruction.
// The master's firmware-version flag is set for the upload and given back
// its old value when the upload is cancelled, refused or fails.
// Everything here runs on the GUI thread.

#include "core/FWUpload/FirmwareWorkers.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageMap.h"

#include <QStringList>
#include <QTimer>

#include <memory>

class CAbstractController;
class CanRemoteDevice;
class CEcuFirmwareManager;
class CKeltoPlugin;
class CNalveFile;
class CUploadNalveHelper;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QProgressDialog;
class QPushButton;

class CUploadFirmwareWindow : public CMainWindow
{
    Q_OBJECT

public:
    // Device kinds (rows of the device table).
    enum { eKindBoom = 0, eKindEcu = 1 };
    static constexpr int kBoomPluginType = 7;
    static constexpr int kEcuPluginType = 10;
    static constexpr std::uint8_t kBoomAddress = 0xE4;
    static constexpr int kSearchPeriodMs = 1000;
    static constexpr int kSearchRequests = 5;

    explicit CUploadFirmwareWindow(QWidget* parent);
    ~CUploadFirmwareWindow() override;
    // The maker the program gives the root window (GuiServices).
    static CMainWindow* Create(QWidget* parent);

    // 0xF0 for a tractor ECU (1024); 0x80 (the master, found by NAME) else.
    static int TargetAddressForHardwareId(int hardwareId);
    // "(" kind " " major.minor ")", or empty for an unknown kind or 0.0.
    static QString FormatFirmwareInfo(const SFirmwareInfo& info);
    // Whether a file for this hardware id suits the connected master.
    static bool IsFileForMasterType(int hardwareId);

    // Rebuilds the lists (done each time the window is shown); while an
    // upload or its search runs the lists stay as they are.
    void Refresh();
    int SelectedDeviceKind() const;

    QListWidget* GetDeviceList() const { return m_pDeviceList; }
    QListWidget* GetFileList() const { return m_pFileList; }
    QListWidget* GetStatusList() const { return m_pStatusList; }
    QLabel* GetFileLabel() const { return m_pFileLabel; }
    QPushButton* GetUploadButton() const { return m_pUploadButton; }
    QPushButton* GetCloseButton() const { return m_pCloseButton; }
    QProgressBar* GetProgressBar() const { return m_pProgressBar; }
    QProgressDialog* GetLoadingDialog() const { return m_pLoadingDialog; }
    QString GetSelectedFile() const { return m_selectedFile; }
    bool IsSearching() const { return m_searchTimer.isActive(); }
    bool IsUploading() const { return m_pEcuManager || m_pBoomHelper; }
    int GetEcuSteps() const { return m_ecuSteps; }
    int GetEcuProgress() const { return m_ecuProgress; }

public slots:
    void onOkClick();
    void onUploadClick();
    void onListBoxSelectionChanged(int row);
    void onDeviceClick(QListWidgetItem* item);
    void discoverKeltoDevice();

protected:
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RefreshFileList();
    void LoadFirmwareInfo();
    void OnFirmwareInfoLoaded();
    void FillFileList(const QStringList& shown);
    void StartNalveUpload(const QString& path);
    void StartEcuUpload(const QString& path);
    void OnUploadNalveMessage(SThreadedMessagePtr message);
    void OnEcuUploadFinished();
    void EndBoomUpload();
    void AddStatus(const QString& line);
    void EnableButtonsAfterFailure();

    // The product-control plugin, when it is active (its manager is the
    // product-control controller the upload talks to).
    static CKeltoPlugin* ActiveKeltoPlugin();
    void TakeVersionFlag();
    void RestoreVersionFlag();
    void Suspend();
    void Resume();

    static const TMessageMapEntry<CUploadFirmwareWindow> kMessageMap[];

    QString m_folder;
    QString m_nameFilter;
    QStringList m_fileNames;
    QString m_selectedFile;
    QString m_uploadPath;
    std::unique_ptr<CUploadNalveHelper> m_pBoomHelper;
    std::unique_ptr<CNalveFile> m_pBoomFile;
    std::unique_ptr<CEcuFirmwareManager> m_pEcuManager;
    CanRemoteDevice* m_pEcuTarget = nullptr;
    int m_searchTries = 0;
    int m_ecuProgress = 0;
    int m_ecuSteps = 0;
    bool m_loading = false;
    int m_loadingCount = 0;
    int m_scansPending = 0;
    bool m_suspended = false;
    bool m_versionFlagTaken = false;
    bool m_savedVersionOk = true;
    QTimer m_searchTimer;
    CFirmwareInfoThread* m_pInfoThread = nullptr;

    QListWidget* m_pDeviceList = nullptr;
    QLabel* m_pFileLabel = nullptr;
    QListWidget* m_pFileList = nullptr;
    QPushButton* m_pUploadButton = nullptr;
    QPushButton* m_pCloseButton = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QListWidget* m_pStatusList = nullptr;
    QProgressDialog* m_pLoadingDialog = nullptr;
};

#endif
