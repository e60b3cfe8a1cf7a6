#ifndef CORE_GUI_VEHICLEFORMS_H
#define CORE_GUI_VEHICLEFORMS_H

// The steering controller's vehicle forms that the vehicle setup page opens,
// in their least form: the vehicle settings (with the dividozor, wheel-speed
// and gear-lever sensor buttons the page enables) and the TAP parameter form;
// the profile choice is CEditVehicleDialog. Each is built without parent and
// run modally.

#include "core/GUI/BaseDialog.h"
#include "core/GUI/EditVehicleDialog.h"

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

#endif
