#include "core/GUI/VehicleForms.h"

#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QListWidget>
#include <QPushButton>

namespace {

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name, const QRect& geometry,
                        bool checkable = false)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(kFontHelvetica16);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(checkable);
    return button;
}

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
    MakeButton(this, tr("Dividozor"), "useDividozorButton", QRect(32, 64, 176, 48), true);
    MakeButton(this, tr("Wheel Speed Sensor"), "useWheelSpeedButton", QRect(232, 64, 176, 48), true);
    MakeButton(this, tr("Gear Lever Sensor"), "useGearLeverButton", QRect(432, 64, 176, 48), true);
    QPushButton* ok = MakeButton(this, tr("OK"), "okButton", QRect(500, 420, 128, 48));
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
    QPushButton* ok = MakeButton(this, tr("OK"), "okButton", QRect(500, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CEditVehicleDialog::CEditVehicleDialog() : CBaseDialog(nullptr, "CEditVehicleDialog", true)
{
    SetTitle(tr("Select Vehicle"));
    m_pModels = new QListWidget(this);
    m_pModels->setObjectName("modelList");
    m_pModels->setGeometry(32, 48, 576, 360);
    m_pModels->setFont(kFontHelvetica16);
    QPushButton* ok = MakeButton(this, tr("OK"), "okButton", QRect(360, 420, 128, 48));
    QPushButton* cancel = MakeButton(this, tr("Cancel"), "cancelButton", QRect(500, 420, 128, 48));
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
