#ifndef CORE_GUI_CONFIGSCREEN_H
#define CORE_GUI_CONFIGSCREEN_H

// The configuration screen: the active plugins, each with its sub-pages, and
// Setup, Calibrate and Diagnostics for the entry selected, plus the implement
// setup and the choice of plugins. Changing settings needs administration
// mode (a padlock on a button says the password will be asked); the status
// text under the buttons says why an action is not offered. The plugins are
// reached through the configuration host (ConfigHost.h).

#include "core/GUI/MainWindow.h"

#include <QPixmap>

class IConfigHost;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class CConfigScreen : public CMainWindow
{
    Q_OBJECT

public:
    // The status and the buttons follow the selection this often while shown.
    static constexpr int kRefreshMs = 500;

    explicit CConfigScreen(QWidget* parent);

    // Shows the current implement's description.
    void UpdateImplementLabel();
    // The list from the host: the active plugins, their sub-pages under them.
    void RebuildPluginList();
    // The selected (type, page); (-1, -1) without a selection.
    void GetSelection(int& type, int& page) const;
    // Selects the entry of (type, page); false when there is none.
    bool Select(int type, int page);

    QTreeWidget* GetPluginList() const { return m_pPluginList; }
    QLabel* GetStatusLabel() const { return m_pStatusLabel; }
    QLabel* GetImplementLabel() const { return m_pImplementLabel; }
    QPushButton* GetSetupButton() const { return m_pSetupButton; }
    QPushButton* GetCalibrateButton() const { return m_pCalibrateButton; }
    QPushButton* GetDiagnosticsButton() const { return m_pDiagnosticsButton; }
    QPushButton* GetDisplaySetupButton() const { return m_pDisplaySetupButton; }
    QPushButton* GetImplementSetupButton() const { return m_pImplementSetupButton; }
    QPushButton* GetAddRemoveButton() const { return m_pAddRemoveButton; }
    QTimer* GetRefreshTimer() const { return m_pRefreshTimer; }

    // Setup of the page allowed now (a field open limits it by plugin type).
    static bool IsSetupAllowed(int type, int page, bool fieldOpen);

public slots:
    void onDisplaySetupClick();
    void onEquipmentSetupClick();
    void onAddRemovePluginClick();
    void onSetupClick();
    void onCalibrateClick();
    void onDiagnosticsClick();
    void onPluginSelect();
    void RemoveStatusItems();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdatePadlocks();
    // The host, with the selection; null without a selection.
    IConfigHost* SelectionHost(int& type, int& page) const;
    bool IsCalibrationAllowed(int type, int page, bool fieldOpen) const;
    static bool IsFieldOpen();

    QTreeWidget* m_pPluginList;
    QPushButton* m_pDisplaySetupButton;
    QPushButton* m_pImplementSetupButton;
    QPushButton* m_pSetupButton;
    QPushButton* m_pCalibrateButton;
    QPushButton* m_pDiagnosticsButton;
    QPushButton* m_pAddRemoveButton;
    QLabel* m_pImplementLabel;
    QLabel* m_pPluginsLabel;
    QLabel* m_pStatusLabel;
    QTimer* m_pRefreshTimer;
    QPixmap m_padlock;
    int m_nLastSelectedType = 0;
};

#endif
