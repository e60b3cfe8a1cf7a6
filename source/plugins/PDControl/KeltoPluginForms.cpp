// The forms the product-control plugin opens from the configuration screen
// (setup hub, calibration menu, diagnostics), the manager's events and GPS
// positions it hands the open calibration menu, and coverage logging
// reaching the manager.
#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/KeltoCalibrationDialog.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"
#include "plugins/PDControl/KeltoSetupDialog.h"

#include "core/Field/Field.h"
#include "core/Forms/ImplementFormServices.h"
#include "platform/Paths.h"

#include <QMutex>

#include <memory>

bool CKeltoPlugin::RunSetupHub()
{
    if (!m_pKelto)
        return false;
    // The master stays in its setup mode while the settings are edited.
    m_pKelto->SetOperatingMode(3);
    if (!m_setupDialog)
        m_setupDialog = new KeltoSetupDialog(nullptr);
    m_setupDialog->setPlugin(this);
    m_setupDialog->setKelto(m_pKelto.get());
    m_setupDialog->exec();
    // The manager may have gone while the hub was open (a stop from below).
    if (m_setupDialog)
        m_needsRestart = m_setupDialog->isRestartRequired();
    if (m_pKelto)
        m_pKelto->SetOperatingMode(3);
    return m_setupDialog && m_setupDialog->isRowPatternChanged();
}

void CKeltoPlugin::ReloadSetupHub()
{
    if (m_setupDialog)
        m_setupDialog->reloadConfig();
}

void CKeltoPlugin::runCalibration(int page)
{
    if (page != 0 || !m_pKelto || m_calibrationDialog)
        return;
    m_pKelto->SetOperatingMode(2);
    m_calibrationDialog = new KeltoCalibrationDialog(nullptr);
    m_calibrationDialog->exec();
    delete m_calibrationDialog;
    m_calibrationDialog = nullptr;
    if (m_pKelto)
        m_pKelto->SetOperatingMode(3);
}

void CKeltoPlugin::runDiagnostics(int page)
{
    if (page != 0 || !m_pKelto || m_diagnosticsDialog)
        return;
    m_pKelto->SetOperatingMode(1);
    auto form = std::make_unique<KeltoDiagnosticsDialog>(nullptr);
    m_diagnosticsDialog = form.get();
    form->setKeltoController(m_pKelto.get());
    form->setPlugin(this);
    form->exec();
    m_diagnosticsDialog = nullptr;
    // The manager may have gone while the form was open (a stop from below).
    if (m_pKelto)
        m_pKelto->SetOperatingMode(m_pField && m_pField->IsOpen() ? 0 : 3);
    form.reset();
}

QList<SFaultLogEntry> CKeltoPlugin::ReadFaultLogFile() const
{
    QMutexLocker lock(m_faultLogMutex.get());
    const QString path = m_faultLog ? m_faultLog->GetPath() : Platform::Path(kFaultLogPath);
    return CFaultLogFile(path).GetEntries();
}

void CKeltoPlugin::ForwardToCalibrationMenu(QEvent* event, int number)
{
    // Row reports are many and of no use to a calibration.
    if (!m_calibrationDialog || number == eKeltoRowData || number == eKeltoRowFlags)
        return;
    m_calibrationDialog->HandleEvent(event);
}

void CKeltoPlugin::ForwardPositionToCalibrationMenu(const SGPSData& fix)
{
    if (m_calibrationDialog)
        m_calibrationDialog->OnPosition(fix);
}

void CKeltoPlugin::OnLoggingChanged(bool logging)
{
    if (!m_pKelto)
        return;
    // The master is told again the targets the run screen's channel pages
    // show as logging starts or stops: the manager's own record may have
    // been set to 0 since (the configuration after a connection writes 0),
    // and resending that would stop the product the driver asked for.
    if (m_pField && m_pField->IsOpen() && m_pControlPanel)
        m_pControlPanel->ResendTargetRates();
    m_pKelto->SetLoggingState(logging);
}

void CKeltoPlugin::UnbindForms()
{
    if (m_setupDialog)
        m_setupDialog->dropKelto();
    // The open diagnostics end their reporting on the manager and keep
    // running without one.
    if (m_diagnosticsDialog)
        m_diagnosticsDialog->setKeltoController(nullptr);
}

void CKeltoPlugin::DestroyForms()
{
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->RemoveListener(this);
    delete m_setupDialog;
    m_setupDialog = nullptr;
}

void CKeltoPlugin::BindImplementCheck(bool bind)
{
    if (!bind) {
        ImplementForms::SetProductSectionCheck(nullptr);
        return;
    }
    // A hub made for the call only, never shown: it finds the running
    // manager itself and asks at most once in that manager's life.
    ImplementForms::SetProductSectionCheck([](const QString& heading, CImplement& implement, int sections) {
        KeltoSetupDialog hub(nullptr);
        hub.checkImplementSections(heading, implement, sections, -1.0);
    });
}
