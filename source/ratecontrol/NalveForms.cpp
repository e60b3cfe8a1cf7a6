/*
 * Connects the controller's forms to the places that open them and gives those forms shared access
 * to the driver. Install registers maker functions with the plugin, the calibration dialog and the
 * prescription store, and Uninstall clears the same hooks. The makers turn the plugin's interface
 * into the concrete driver through AsNalve before handing it to a form.
 */
#include "ratecontrol/NalveForms.h"

#include "core/ControllerManager.h"
#include "core/System.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/VRControl/NalvePlugin.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalve.h"
#include "ratecontrol/VRNalveSetup.h"
#include "ratecontrol/CSelectPrescription.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "ratecontrol/VRNalveValveCalibration.h"
#include "ratecontrol/VRNalveFlowCalibration.h"
#include "ratecontrol/VRNalvePressureCalibration.h"
#include "core/Forms/ImplementCalibrationDialog.h"

namespace {

std::function<CVRNalve*()> g_finder;

void RunSetup(INalveDriver* driver)
{
    // The form lives on the stack and exec blocks, so the driver has to stay valid until the
    // operator closes it.
    CVRNalveSetup form;
    form.setVRController(NalveForms::AsNalve(driver));
    form.exec();
}

QDialog* MakeDiagnostics(INalveDriver* driver, CImplement* implement, bool fieldOpened)
{
    auto* form = new CNalveTestDialog;
    // The implement goes in first: setVRController logs a failed check without one, and the
    // section mask it sends depends on the fence sections.
    form->setImplement(implement);
    form->setVRController(NalveForms::AsNalve(driver), fieldOpened);
    // Made without a parent and not kept here, so showing and deleting the form is up to the
    // caller.
    return form;
}

template <class TForm> QDialog* MakeForm()
{
    return new TForm;
}

} // namespace

namespace NalveForms {

void StepLocked(CVRNalve* nalve)
{
    // A null driver returns before the lock is asked for.
    if (!nalve)
        return;
    // The program's runner is the controller manager's RunLocked.
    PluginServices::RunControllersLocked([nalve] { nalve->Update(); });
}

CVRNalve* AsNalve(INalveDriver* driver)
{
    return dynamic_cast<CVRNalve*>(driver);
}

void SetDriverFinder(std::function<CVRNalve*()> finder)
{
    g_finder = std::move(finder);
}

CVRNalve* FindDriver()
{
    if (g_finder)
        return g_finder();
    CControllerManager* manager = CSystem::getControllerManager();
    // Null when there is no manager, when the name is not registered, or when the controller found
    // is of another class.
    return manager ? dynamic_cast<CVRNalve*>(manager->FindControllerByName(QStringLiteral("Swiftarm"))) : nullptr;
}

void Install()
{
    CNalvePlugin::SetFormMakers(&RunSetup, &MakeDiagnostics);
    ImplementCalibrationDialog::SetFormMaker(ImplementCalibrationDialog::eFlowCalibration,
                                             &MakeForm<CVRNalveFlowCalibration>);
    ImplementCalibrationDialog::SetFormMaker(ImplementCalibrationDialog::eValveCalibration,
                                             &MakeForm<CVRNalveValveCalibration>);
    ImplementCalibrationDialog::SetFormMaker(ImplementCalibrationDialog::ePressureCalibration,
                                             &MakeForm<CVRNalvePressureCalibration>);
    // The field's prescription import asks the operator through this form.
    CPrescriptionStore::SetPrescriptionChooser(&CSelectPrescriptionDialog::Choose);
}

void Uninstall()
{
    CNalvePlugin::SetFormMakers(nullptr, nullptr);
    // Clears every kind up to eCalibrationKinds, so a kind added to Install below that bound needs
    // no change here.
    for (int kind = 0; kind < ImplementCalibrationDialog::eCalibrationKinds; ++kind)
        ImplementCalibrationDialog::SetFormMaker(static_cast<ImplementCalibrationDialog::ECalibration>(kind), nullptr);
    CPrescriptionStore::SetPrescriptionChooser(nullptr);
}

} // namespace NalveForms
