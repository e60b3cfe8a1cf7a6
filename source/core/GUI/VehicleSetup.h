#ifndef CORE_GUI_VEHICLESETUP_H
#define CORE_GUI_VEHICLESETUP_H

// The "Vehicle Setup" form of a steering plugin: which serial port its
// controller is on ("port" of the plugin's configuration node: 0 "P4
// Controller", 1 "P5 Extension"), changeable only while no field is open,
// and the controller's vehicle model. Run modally; OK stores the port,
// Cancel leaves the node alone. The controller's vehicle pages come with
// the form's own work.

#include "core/GUI/BaseDialog.h"

class ConfigItem;
class QLabel;
class QRadioButton;

class CVehicleSetup : public CBaseDialog
{
    Q_OBJECT

public:
    CVehicleSetup(QWidget* parent, ConfigItem* node, bool noFieldOpen, const QString& vehicleModel);

    // 1 the vehicle's controller, 4 the implement's.
    void SetController(int purpose);
    int GetController() const { return m_nPurpose; }
    // The port the form shows chosen.
    int ChosenPort() const;

public slots:
    void onOKClick();
    void onCancelClick();

private:
    ConfigItem* m_pNode;
    int m_nPurpose = 1;
    QLabel* m_pModelLabel;
    QRadioButton* m_pPorts[2];
};

#endif
