#ifndef PLUGINS_PDCONTROL_MODULESETUPDIALOG_H
#define PLUGINS_PDCONTROL_MODULESETUPDIALOG_H

// The module setup form: the current working set's modules as the master
// orders them, and the buttons that ask the master to detect its modules
// (Auto Config) or to check the stored setup. The detected modules reach
// the settings through the plugin; the hub then hands the form the manager
// and the plugin node again, which shows the new list.

#include "core/GUI/BaseDialog.h"

class CKelto;
class ConfigItem;
class QListWidget;
class QPushButton;
class QTimer;

class ModuleSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // The master is asked for a full detection with this code.
    static constexpr int kAutoConfigMode = 1000;
    // Without a result the list is rebuilt from the settings after this.
    static constexpr int kAutoConfigWaitMs = 45000;

    explicit ModuleSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~ModuleSetupDialog() override;

    bool IsAutoConfiguring() const { return m_autoConfiguring; }
    // The list text of a module type.
    static QString ModuleTypeText(int type, int masterModel, int address);

public slots:
    void setKelto(CKelto* kelto);
    // The plugin node; the list is rebuilt from the current working set.
    void setConfig(ConfigItem* pluginNode);
    void onAutoConfigClick();
    void checkSetupButton_clicked();
    void onOkClick();
    void onTimeout();
    void languageChange();

private:
    void refreshList();
    void setButtonsIdle();

    CKelto* m_pKelto = nullptr;
    ConfigItem* m_pPluginNode = nullptr;
    bool m_autoConfiguring = false;
    bool m_checkingSetup = false;
    QTimer* m_pTimer = nullptr;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pAutoConfig = nullptr;
    QPushButton* m_pCheckSetup = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
