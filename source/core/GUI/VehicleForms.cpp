#include "core/GUI/VehicleForms.h"

#include "core/GUI/FormWidgets.h"

#include <QPushButton>

CVehicleSettingsDialog::CVehicleSettingsDialog() : CBaseDialog(nullptr, "CVehicleSettingsDialog", true)
{
    SetTitle(tr("Vehicle Settings"));
    const QString captions[3] = {tr("Dividozor"), tr("Wheel Speed Sensor"), tr("Gear Lever Sensor")};
    const char* const names[3] = {"useDividozorButton", "useWheelSpeedButton", "useGearLeverButton"};
    for (int i = 0; i < 3; ++i)
        FormWidgets::Button(this, captions[i], names[i], QRect(32 + 200 * i, 64, 176, 48))->setCheckable(true);
    QPushButton* ok = FormWidgets::Button(this, tr("OK"), "okButton", QRect(500, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CVehicleSettingsDialog::SetController(int controller)
{
    m_nController = controller;
    SetTitle(controller == 1 ? tr("Vehicle Settings") : tr("Implement Settings"));
}

SteerlineTAPdialog::SteerlineTAPdialog() : CBaseDialog(nullptr, "SteerlineTAPdialog", true)
{
    SetTitle(tr("TAP Parameters"));
    QPushButton* ok = FormWidgets::Button(this, tr("OK"), "okButton", QRect(500, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
