#include "core/GUI/VehicleForms.h"

#include "core/GUI/FormWidgets.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// The models offered for a controller.
const char* const kVehicleModels[] = {"Generic Front Steer", "Generic Articulated", "Generic Tracked"};
const char* const kImplementModels[] = {"Generic Drawbar", "Generic Three Point"};

CPreferencesEntry<std::string>* ModelPreference(int controller)
{
    if (!g_pPreferences)
        return nullptr;
    return controller == 1 ? &g_pPreferences->m_steerlineControllerVehicleModel
                           : &g_pPreferences->m_implementControllerVehicleModel;
}

} // namespace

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

CEditVehicleDialog::CEditVehicleDialog() : CBaseDialog(nullptr, "CEditVehicleDialog", true)
{
    SetTitle(tr("Select Vehicle"));
    m_pModels = new QListWidget(this);
    m_pModels->setObjectName("modelList");
    m_pModels->setGeometry(32, 48, 576, 360);
    m_pModels->setFont(kFontHelvetica16);
    QPushButton* ok = FormWidgets::Button(this, tr("OK"), "okButton", QRect(360, 420, 128, 48));
    QPushButton* cancel = FormWidgets::Button(this, tr("Cancel"), "cancelButton", QRect(500, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &CEditVehicleDialog::onOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetControllerType(1);
}

void CEditVehicleDialog::SetControllerType(int controller)
{
    m_nController = controller;
    SetTitle(controller == 1 ? tr("Select Vehicle") : tr("Select Implement"));
    m_pModels->clear();
    if (controller == 1) {
        for (const char* model : kVehicleModels)
            m_pModels->addItem(tr(model));
    } else {
        for (const char* model : kImplementModels)
            m_pModels->addItem(tr(model));
    }
    const CPreferencesEntry<std::string>* preference = ModelPreference(controller);
    const QString current = preference ? QString::fromStdString(preference->Get()) : QString();
    const QList<QListWidgetItem*> found = m_pModels->findItems(current, Qt::MatchExactly);
    m_pModels->setCurrentRow(found.isEmpty() ? 0 : m_pModels->row(found.first()));
}

void CEditVehicleDialog::onOkClick()
{
    QListWidgetItem* chosen = m_pModels->currentItem();
    if (!chosen) {
        reject();
        return;
    }
    if (CPreferencesEntry<std::string>* preference = ModelPreference(m_nController))
        preference->Set(chosen->text().toStdString());
    done(1);
}
