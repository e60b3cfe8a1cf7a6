#ifndef PLUGINS_PDCONTROL_KELTOSETUPDIALOG_H
#define PLUGINS_PDCONTROL_KELTOSETUPDIALOG_H

// The product-control setup hub: a summary of the master and its channels,
// the buttons to the setup forms, and OK, which reconciles the implement's
// sections with the modules' section outputs and saves the settings. The
// plugin makes one hub and reuses it; before each visit it binds the hub
// to its manager. The hub's restart flag tells the plugin afterwards
// whether the system must restart.

#include "core/GUI/BaseDialog.h"

class CImplement;
class CKelto;
class CKeltoPlugin;
class ConfigItem;
class ModuleSetupDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

class KeltoSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit KeltoSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoSetupDialog() override;

    // Binds the hub to the manager (null: none), takes the digests of the
    // materials and working-set files and clears the restart and changed
    // flags: a visit starts.
    void setKelto(CKelto* kelto);
    CKelto* kelto() const { return m_pKelto; }
    // The manager is going: the hub and its module form let go of it.
    void dropKelto();
    // The plugin whose section checks OK runs.
    void setPlugin(CKeltoPlugin* plugin) { m_pPlugin = plugin; }
    bool isRestartRequired() const { return m_restartRequired; }
    void setRestartRequired(bool required) { m_restartRequired = required; }
    // A setup form was opened or a configuration action taken since setKelto.
    bool isChanged() const { return m_changed; }
    // The row sensor pattern was stored since setKelto.
    bool isRowPatternChanged() const { return m_rowPatternChanged; }
    ModuleSetupDialog* moduleSetupDialog() const { return m_pModuleSetupDialog; }
    // Offers to give the implement as many sections as the modules have
    // outputs; width -1.0 keeps the implement's width. Asked at most once
    // in the manager's lifetime.
    virtual void checkImplementSections(const QString& prefix, CImplement& implement, int outputs, double width);

public slots:
    void onRowSetupClick();
    void onMaterialSetupClick();
    // The other-sensor form; with a kind (CPDSensor::Type) and index it
    // opens on that sensor.
    void onAccessorySensorSetupClick();
    void onAccessorySensorSetupClick(int kind, int index);
    // Asks, then resets every product accumulator of the master.
    void onAccumulatorsClick();
    void onChannelSetupClick();
    void onModuleSetupClick();
    // New settings arrived (an auto-config): the module form shows them.
    void reloadConfig();
    void updateSummary();
    void onOkClick();
    void languageChange();
    // Backup and restore of the whole product-control setup to a file on
    // the card, run as a sequence of timer steps (KeltoSetupBackup.cpp).
    void onBackupConfigClick();
    void onRestoreConfigClick();
    void onTimeout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    // The manager the hub works with: its own, else the registered one.
    CKelto* activeKelto() const;
    // OK's steps after the section reconciliation: the validation answer
    // (true: the hub may close), the master switch settings, the saves.
    bool validateForOk();
    void retryValidation(unsigned short problems);
    void applyMasterSwitchRules();
    void saveAndDecideRestart();
    void openAccessorySensorForm();

    // Backup and restore steps (KeltoSetupBackup.cpp).
    void createSaveFolder();
    QString selectConfigFile();
    void backupConfig();
    void restoreConfig();
    void setSequenceButtonsEnabled(bool enabled);

    int m_operation = 0;   // 0 idle, 1 backup, 2 restore
    int m_step = 0;        // step of the sequence, 0 idle
    QTimer* m_pTimer = nullptr;
    QString m_folder;
    QString m_displayFolder;
    QString m_fileName;
    QString m_resultText;
    bool m_restored = false;
    bool m_restartPending = false;
    // The calibration read of a backup: the channels asked (bit n: channel
    // n) and when, on the manager's clock.
    unsigned m_readChannels = 0;
    long long m_readStartMs = 0;

    CKelto* m_pKelto = nullptr;
    CKeltoPlugin* m_pPlugin = nullptr;
    ConfigItem* m_pPluginNode = nullptr;
    ModuleSetupDialog* m_pModuleSetupDialog = nullptr;
    bool m_restartRequired = true;
    bool m_changed = false;
    bool m_rowPatternChanged = false;

    // MD5 of a configuration group's file, taken when a visit starts.
    struct SFileDigest
    {
        unsigned char bytes[16] = {};
        bool valid = false;
    };
    static SFileDigest DigestOfGroup(const char* group);
    static bool SameDigest(const SFileDigest& a, const SFileDigest& b);
    SFileDigest m_materialsDigest;
    SFileDigest m_workingSetsDigest;

    QFrame* m_pFrame = nullptr;
    QLabel* m_pSystemSummary = nullptr;
    QLabel* m_pChannelSummary = nullptr;
    QPushButton* m_pMaterialSetup = nullptr;
    QPushButton* m_pChannelSetup = nullptr;
    QPushButton* m_pRowSensorSetup = nullptr;
    QPushButton* m_pOtherSensorSetup = nullptr;
    QPushButton* m_pModuleSetup = nullptr;
    QPushButton* m_pAccumulators = nullptr;
    QPushButton* m_pBackupConfig = nullptr;
    QPushButton* m_pRestoreConfig = nullptr;
    QLabel* m_pStatusText = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
