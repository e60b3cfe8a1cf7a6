#ifndef PLUGINS_GDCONTROL_GDSETUPFORMS_H
#define PLUGINS_GDCONTROL_GDSETUPFORMS_H

// The setup forms of the levelling plugins: the single blade's setup
// (levelling model, blade steps, limits, antenna height, disengage raise),
// the valve setup and the relative heights it opens, and the tandem/dual
// setup of the second blade. Each writes its own settings on OK only.
//
// The forms are handed the plugin's configuration node and, where they ask
// about the valve module, the blade's controller (null while there is none):
// the plugin layer has no way up to the system's registries.

#include "core/GUI/BaseDialog.h"

class CGDController;
class CLineEditX;
class CNumberEdit;
class ConfigItem;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CGDValveSetup : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CGDValveSetup(QWidget* parent = nullptr, const char* name = "CGDValveSetup");

    // Binds the node (not owned) and shows its values; the controller, when
    // given, offers its valve module's interface list and inversion.
    void SetConfig(ConfigItem* node, const CGDController* controller = nullptr);
    // The module type whose valve output may be inverted.
    static constexpr int kInvertibleModuleType = 4;

public slots:
    void onOkClick();
    void onCancelClick();
    void languageChange();

private:
    ConfigItem* m_config = nullptr;
    // The interface row OK writes: the stored one until the operator picks.
    int m_interfaceType = 0;
    QLabel* ValveTypeLabel;
    QComboBox* ValveInterfaceType;
    QLabel* CAN_BusLabel;
    QComboBox* CAN_Bus;
    QLabel* ValveInvertedLabel;
    QComboBox* ValveInverted;
    QPushButton* cancelButton;
    QPushButton* okButton;
};

class RelativeHeightSetup : public CBaseDialog
{
    Q_OBJECT

public:
    explicit RelativeHeightSetup(QWidget* parent = nullptr, const char* name = "RelativeHeightSetup");

public slots:
    void onOkClick();
    void languageChange();

private:
    QPushButton* relativeHeightsEnabled;
    QLabel* textLabel1;
    QLabel* textLabel1_2;
    QLabel* textLabel1_3;
    QLabel* textLabel1_3_2;
    CNumberEdit* relativeX;
    CNumberEdit* relativeY;
    CNumberEdit* relativeZ;
    QComboBox* forceRebench;
    QPushButton* okButton;
};

class CGDSetup : public CBaseDialog
{
    Q_OBJECT

public:
    CGDSetup(ConfigItem* node, CGDController* controller, QWidget* parent = nullptr,
             const char* name = "CGDSetup");

    // Whether the operator changed what needs the blade set up again.
    bool SettingsChanged() const { return m_settingsChanged; }
    // The id of the setting change OK announces (the on-grade limit).
    static constexpr int kChevronChanged = 8;

public slots:
    void onCancelClick();
    void onOkClick();
    void levellingModel_activated(int index);
    void onRelativeHeightClick();
    void onValveSetupClick();
    void languageChange();

private:
    CLineEditX* MakeField(const char* title, const char* placeholder, const QRect& geometry, int kind,
                          int signage, int decimals, double lower, double upper);

    ConfigItem* m_config;
    CGDController* m_controller;
    bool m_settingsChanged = false;
    QLabel* textLabel1_3;
    QLabel* bladeStepLabel;
    QLabel* coarseBladeStepLabel;
    QLabel* textLabel2_2;
    QLabel* textLabelVdopLevel;
    QLabel* textLabelSlopeAdjust;
    QLabel* textLabelAllowableCutFill;
    QLabel* chevronSpacingLabel;
    QLabel* chevronSpacingLabel_2;
    QLabel* autoRaiseTimeLabel;
    QComboBox* levellingModel;
    QComboBox* remoteLogAutoOn;
    QPushButton* relativeHeights;
    QPushButton* valveSetup;
    QPushButton* cancelButton;
    QPushButton* okButton;
    CLineEditX* bladeStepSize;
    CLineEditX* coarseBladeStep;
    CLineEditX* antennaHeight;
    CLineEditX* vdopLevel;
    CLineEditX* sLopeAdjust;
    CLineEditX* allowableCutFillRange;
    CLineEditX* chevronSpacing;
    CLineEditX* autoRaiseTime;
};

class CGDTandemDualSetup : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CGDTandemDualSetup(ConfigItem* node, QWidget* parent = nullptr,
                                const char* name = "CGDTandemDualSetup");

public slots:
    void onOkClick();
    void onCancelClick();
    void languageChange();

private:
    ConfigItem* m_config;
    QLabel* typeLabel;
    QLabel* antennaHeightLabel;
    QLabel* antennaHeightLabel_2;
    QComboBox* modeSelect;
    CNumberEdit* antennaHeight;
    CNumberEdit* autoRaiseTime;
    QPushButton* cancelButton;
    QPushButton* okButton;
};

#endif
