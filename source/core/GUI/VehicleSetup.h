#ifndef CORE_GUI_VEHICLESETUP_H
#define CORE_GUI_VEHICLESETUP_H

// The setup page a steering plugin opens for one of its two controllers (1
// the vehicle's, 4 the implement's; every value but 1 is the implement's):
// the controller's serial port ("port" of the plugin's configuration node:
// 0 "P4", 1 "P5", written when chosen), the selected vehicle or implement
// model with its editing form, the controller's settings and TAP forms, and
// once a second whether the controller is connected (the buttons that need
// it are disabled while it is not). Run modally.

#include "core/GUI/BaseDialog.h"

#include <QFont>

class ConfigItem;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class CVehicleSetup : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kConnectionCheckMs = 1000;

    // The main widget is the root window (its steering capability flags set
    // the settings form's sensor buttons); null in tests.
    explicit CVehicleSetup(QWidget* mainWidget);

    virtual void SetConfig(ConfigItem* node);
    virtual void SetController(int controller);
    virtual void EnablePortSettings(bool enable);

    int GetController() const { return m_nController; }
    QComboBox* GetPortList() const { return m_pPortList; }
    QLabel* GetSelectionValue() const { return m_pSelectionValue; }
    QLabel* GetConnectionStatus() const { return m_pConnectionStatus; }
    QPushButton* GetEditButton() const { return m_pEditButton; }
    QPushButton* GetSettingsButton() const { return m_pSettingsButton; }
    QPushButton* GetTAPButton() const { return m_pTAPButton; }
    QPushButton* GetOkButton() const { return m_pOkButton; }
    QGroupBox* GetPortGroup() const { return m_pPortGroup; }
    QGroupBox* GetSteeringGroup() const { return m_pSteeringGroup; }

public slots:
    void onSettingsClick();
    void onTAPClick();
    void onOkClick();
    void onEditVehicleClick();
    void onPortListSelection(int index);
    void onSimulationMode(bool on);
    void setSelectedVehicleModelString(const QString& model);
    void onTimerCheckConnection();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool IsVehicleController() const { return m_nController == 1; }
    // The model preference of this page's controller.
    QString ControllerModel() const;
    static bool IsSteeringActive();
    // Shows the model's name in the room beside the Edit key.
    void ShowSelection(const QString& model);

    QPushButton* m_pEditButton;
    QPushButton* m_pSettingsButton;
    QPushButton* m_pOkButton;
    QPushButton* m_pTAPButton;
    QLabel* m_pSelectionValue;
    QLabel* m_pSelectionLabel;
    QFont m_selectionFont;
    QLabel* m_pPortLabel;
    QGroupBox* m_pPortGroup;
    QGroupBox* m_pVehicleGroup;
    QGroupBox* m_pSteeringGroup;
    QComboBox* m_pPortList;
    ConfigItem* m_pConfig = nullptr;
    QWidget* m_pMainWidget;
    int m_nController = 1;
    QLabel* m_pConnectionStatus;
    QTimer* m_pConnectionTimer;
};

#endif
