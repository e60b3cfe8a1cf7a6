#ifndef CORE_GUI_VEHICLEFORMS_H
#define CORE_GUI_VEHICLEFORMS_H

// The steering controller's vehicle forms that the vehicle setup page opens,
// in their least form: the vehicle settings (with the dividozor, wheel-speed
// and gear-lever sensor buttons the page enables), the TAP parameter form and
// the vehicle (or implement) model choice. Each is built without parent and
// run modally.

#include "core/GUI/BaseDialog.h"

class QListWidget;
class QPushButton;

class CVehicleSettingsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    CVehicleSettingsDialog();
    // 1 the vehicle's controller, 4 the implement's (implement captions).
    void SetController(int controller);
    int GetController() const { return m_nController; }

private:
    int m_nController = 1;
};

class SteerlineTAPdialog : public CBaseDialog
{
    Q_OBJECT

public:
    SteerlineTAPdialog();
    void SetController(int controller) { m_nController = controller; }
    int GetController() const { return m_nController; }

private:
    int m_nController = 1;
};

// The model list; OK stores the chosen model in the controller's "Vehicle
// Model" preference and ends with 1, Cancel with 0 and changes nothing.
class CEditVehicleDialog : public CBaseDialog
{
    Q_OBJECT

public:
    CEditVehicleDialog();
    void SetControllerType(int controller);
    int GetControllerType() const { return m_nController; }
    QListWidget* GetModelList() const { return m_pModels; }

public slots:
    void onOkClick();

private:
    QListWidget* m_pModels;
    int m_nController = 1;
};

#endif
