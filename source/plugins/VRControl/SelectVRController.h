#ifndef PLUGINS_VRCONTROL_SELECTVRCONTROLLER_H
#define PLUGINS_VRCONTROL_SELECTVRCONTROLLER_H

// The set-up form of the serial rate-control plugin: which outside rate
// controller, on which serial port, its active channel, the default rate,
// the +/- step and, for DICKEY-john, the application type. Nothing is
// written until OK: the two numbers typed before the application type
// changes are kept by the form while their fields are made again in the new
// type's units. The plugin's node ("plugins.Serial Rate Control") is handed
// in; "port" there defaults to P5 (1), as the plugin reads it.

#include "core/GUI/BaseDialog.h"

#include <QString>

class CLineEditX;
class ConfigItem;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSelectVRController : public CBaseDialog
{
    Q_OBJECT

public:
    CSelectVRController(QWidget* parent, ConfigItem* pluginNode);
    ~CSelectVRController() override;

    QString ControllerName() const { return m_controllerName; }

public slots:
    void onOkay();
    void onCancel();
    void onControllerListBoxActivated(int index);
    void showControls(QString controllerName);
    void loadControls(QString controllerName, bool reset);
    void onApplicationTypeListBoxActivated(int index);
    void languageChange();

private:
    void init();
    void destroy();
    void CreateRateEditors(QString controllerName);
    void SetEntryShown(QWidget* widget, bool shown);

    ConfigItem* m_pNode;
    QString m_controllerName;
    // The default rate and step the fields are made with (the stored ones
    // until the application type changes).
    double m_defaultRate = 0.0;
    double m_stepSize = 0.0;

    QPushButton* buttonCancel;
    QPushButton* buttonOK;
    QComboBox* m_pcontrollerListBox;
    QLabel* portLabel;
    QComboBox* portNumber;
    QLabel* textLabelDefaultRate;
    QLineEdit* lineEditDefaultRate;
    QLabel* textLabelStepSize;
    QLineEdit* lineEditStepSize;
    QComboBox* m_pcomboBoxStepSize;
    QLabel* textLabelActiveChannel;
    QLineEdit* lineEditActiveChannel;
    QLabel* textLabelApplicationType;
    QComboBox* m_pcomboBoxApplicationType;

    CLineEditX* m_pActiveChannel = nullptr;
    CLineEditX* m_pDefaultRate = nullptr;
    CLineEditX* m_pStepSize = nullptr;
};

#endif
