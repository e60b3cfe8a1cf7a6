#include "plugins/PDControl/LiquidFlowCalibrationDialog.h"
#include "core/GUI/Pictures.h"

#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

using CalibrationForm::Button;
using CalibrationForm::Label;

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CLiquidFlowCalibrationDialog", text);
}

QString SettingsInstructions()
{
    return Tr("- Prepare to catch liquid") + "\n" + Tr("- Setup target ground speed and target flow rate") + "\n" +
           Tr("- Press Start to begin calibration");
}

QString KFactorText(double pulsesPerLitre)
{
    return CalibrationForm::MetricVolume() ? QString::number(pulsesPerLitre, 'f', 2) + " pul/L"
                    : QString::number(pulsesPerLitre * 3.78541, 'f', 2) + " pul/gal";
}

QString RateText(double litresPerHectare)
{
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    return units ? units->FormatVolumePerArea(litresPerHectare, 2) : QString::number(litresPerHectare, 'f', 2);
}

void SetUpField(CNumberEdit* field, const QString& title, const CUnit& unit, double upper, double value)
{
    field->SetKeypadTitle(title);
    field->SetAllowNegative(0);
    field->SetRange(0.0, upper);
    field->SetValue(value, unit, 1);
}

} // namespace

CLiquidFlowCalibrationDialog::CLiquidFlowCalibrationDialog(QWidget* parent, const char* name, bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CLiquidFlowCalibrationDialog", modal)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    m_pIcon = Label(this, "channelMaterialIcon", QRect(10, top + 5, 50, 50));
    m_pIcon->setScaledContents(true);
    m_pDescription = Label(this, "descriptionLabel", QRect(70, top + 5, 400, 50), 16);
    m_pInstructions = CalibrationForm::Instructions(this, QRect(10, top + 60, 360, 190));
    m_pOldKCaption = Label(this, "oldKFactorLabel", QRect(380, top + 60, 120, 30));
    m_pOldK = Label(this, "oldKFactorValue", QRect(500, top + 60, 130, 30));
    m_pPulsesCaption = Label(this, "pulseCountLabel", QRect(380, top + 95, 120, 30));
    m_pPulses = Label(this, "pulseCountValue", QRect(500, top + 95, 130, 30));
    m_pCaution = CalibrationForm::Caution(this, QRect(10, top + 255, 360, CalibrationForm::kCautionHeight));

    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("liquidFlowCalStack");
    m_pStack->setGeometry(380, top + 135, 250, 170);
    m_pSettingsPage = new QWidget;
    m_pSettingsPage->setObjectName("settingsPage");
    m_pAmountPage = new QWidget;
    m_pAmountPage->setObjectName("enterAmountPage");
    m_pSavePage = new QWidget;
    m_pSavePage->setObjectName("saveKFactorPage");
    m_pBlankPage = new QWidget;
    m_pBlankPage->setObjectName("blankPage");
    for (QWidget* page : {m_pSettingsPage, m_pAmountPage, m_pSavePage, m_pBlankPage})
        m_pStack->addWidget(page);
    m_pRateCaption = Label(m_pSettingsPage, "targetRateLabel", QRect(0, 0, 120, 30));
    m_pRate = Label(m_pSettingsPage, "targetRateValue", QRect(120, 0, 130, 30));
    m_pSpeedCaption = Label(m_pSettingsPage, "targetGroundSpeedLabel", QRect(0, 40, 120, 46));
    m_pSpeed = new CNumberEdit(m_pSettingsPage, "targetGroundSpeedEdit");
    m_pSpeed->setGeometry(120, 40, 130, 40);
    m_pFlowCaption = Label(m_pSettingsPage, "targetFlowRateLabel", QRect(0, 90, 120, 46));
    m_pFlow = new CNumberEdit(m_pSettingsPage, "targetFlowRateEdit");
    m_pFlow->setGeometry(120, 90, 130, 40);
    m_pAmountCaption = Label(m_pAmountPage, "amountDispensedLabel", QRect(0, 0, 120, 46));
    m_pAmount = new CNumberEdit(m_pAmountPage, "amountDispensedEdit");
    m_pAmount->setGeometry(120, 0, 130, 40);
    // Two lines of caption beside each 40-pixel field.
    for (QLabel* caption : {m_pSpeedCaption, m_pFlowCaption, m_pAmountCaption})
        caption->setWordWrap(true);
    m_pContinue = Button(m_pAmountPage, "continueButton", QRect(0, 60, 140, 55));
    m_pNewKCaption = Label(m_pSavePage, "newKFactorLabel", QRect(0, 0, 120, 30));
    m_pNewK = Label(m_pSavePage, "newKFactorValue", QRect(120, 0, 130, 30));
    m_pSave = Button(m_pSavePage, "saveButton", QRect(0, 60, 140, 55));
    CalibrationForm::ValueLabels({m_pOldK, m_pPulses, m_pRate, m_pNewK});
    m_pStart = Button(this, "startButton", QRect(380, top + 320, 140, 55));
    m_pStop = Button(this, "stopButton", QRect(380, top + 320, 140, 55));
    m_pRestart = Button(this, "restartButton", QRect(380, top + 320, 140, 55));
    m_pMaster = Button(this, "masterButton", QRect(10, 415, 140, 55));
    m_pOk = Button(this, "okButton", QRect(490, 415, 140, 55));
    languageChange();
    connect(m_pStart, &QPushButton::clicked, this, &CLiquidFlowCalibrationDialog::onStartClick);
    connect(m_pRestart, &QPushButton::clicked, this, &CLiquidFlowCalibrationDialog::onRestartClick);
    connect(m_pStop, &QPushButton::clicked, this, &CLiquidFlowCalibrationDialog::onStopClick);
    connect(m_pOk, &QPushButton::clicked, this, &CLiquidFlowCalibrationDialog::onOKClick);
    connect(m_pContinue, &QPushButton::clicked, this, &CLiquidFlowCalibrationDialog::onContinueClick);
    connect(m_pSave, &QPushButton::clicked, this, &CLiquidFlowCalibrationDialog::onSaveClick);
    connect(m_pMaster, &QPushButton::toggled, this, &CLiquidFlowCalibrationDialog::onMasterButtonToggled);
    connect(m_pSpeed, &CNumberEdit::valueChanged, this, &CLiquidFlowCalibrationDialog::onTargetGroundSpeedEdited);
    connect(m_pFlow, &CNumberEdit::valueChanged, this, &CLiquidFlowCalibrationDialog::onTargetFlowRateEdited);

    // init
    SetTitle(Tr("Liquid Flow Calibration"));
    m_pKelto = CalibrationForm::FindKelto();
    if (m_pKelto)
        m_pKelto->SetOperatingMode(kScreenMode);
    SetUpField(m_pSpeed, Tr("Enter the speed at which the vehicle will be driven during the calibration"),
               kUnitKilometresPerHour, 99.9, 12.8);
    SetUpField(m_pFlow, Tr("Enter the target flow rate for the calibration"), kUnitLitresPerMinute, 9999.0, 12.0);
    SetUpField(m_pAmount, Tr("Enter the amount dispensed after the calibration"), kUnitLitres, 9999.9, 0.0);
    m_pRate->setText(RateText(0.0));
    m_pOldK->setText(KFactorText(0.0));
    m_pNewK->setText(KFactorText(0.0));
    m_pPulses->setText("0 " + Tr("pul"));
    m_pMaster->setCheckable(true);
    UpdateMasterButton();
    SetInstructions(SettingsInstructions());
    m_pStop->hide();
    m_pRestart->hide();
    m_pSave->setEnabled(false);
    m_pStack->setCurrentWidget(m_pSettingsPage);
}

CLiquidFlowCalibrationDialog::~CLiquidFlowCalibrationDialog()
{
    StopLeftTest();
}

void CLiquidFlowCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Liquid Flow Calibration"));
    m_pDescription->setText(Tr("Channel Description"));
    m_pOldKCaption->setText(Tr("K-Factor"));
    m_pPulsesCaption->setText(Tr("Pulse Count"));
    m_pStart->setText(Tr("Start"));
    m_pStop->setText(Tr("Cancel Cal"));
    m_pRestart->setText(Tr("Restart"));
    m_pMaster->setText(Tr("Master"));
    m_pOk->setText(Tr("OK"));
    m_pCaution->setText(CalibrationForm::CautionText());
    m_pRateCaption->setText(Tr("Target Rate"));
    m_pSpeedCaption->setText(Tr("Target Ground Speed"));
    m_pFlowCaption->setText(Tr("Target Flow Rate"));
    m_pAmountCaption->setText(Tr("Amount Dispensed"));
    m_pContinue->setText(Tr("Continue"));
    m_pNewKCaption->setText(Tr("New K-Factor"));
    m_pSave->setText(Tr("Save"));
}

void CLiquidFlowCalibrationDialog::SetInstructions(const QString& text)
{
    m_pInstructions->setText(text);
}

bool CLiquidFlowCalibrationDialog::WaitForMasterSwitchOff()
{
    if (!m_pKelto || !m_pKelto->IsMasterSwitchOn())
        return true;
    m_pMasterSwitchDialog = new CMasterSwitchDialog(nullptr, CMessageBox::eRetry, CMessageBox::eCancel, m_pKelto);
    const int result = m_pMasterSwitchDialog->Exec();
    delete m_pMasterSwitchDialog;
    m_pMasterSwitchDialog = nullptr;
    return result != CMessageBox::eCancel;
}

void CLiquidFlowCalibrationDialog::SetChannel(int channel)
{
    if (!WaitForMasterSwitchOff())
        return;
    SetupChannel(channel);
}

void CLiquidFlowCalibrationDialog::SetupChannel(int channel)
{
    if (GetChannel() >= 0 && m_pKelto)
        m_pKelto->SetCalibrationReporting(GetChannel(), false);
    CBaseCalibrationDialog::SetChannel(channel);
    CKeltoConfig config;
    m_pDescription->setText(config.GetChannelTitle(channel));
    m_pIcon->setPixmap(CMaterial::GetTypeIcon(config.GetChannelMaterialType(channel)));
    const double rate = config.GetChannelDefaultRate(channel);
    m_pRate->setText(RateText(rate));
    if (m_pKelto) {
        m_pKelto->SetCalibrationReporting(channel, true);
        m_pKelto->SetChannelTargetRate(channel, rate);
        m_pKelto->RequestKFactor(channel);
        m_pKelto->RequestCalibrationSpeed(channel);
        m_pKelto->RequestCalibrationFlow(channel);
    }
    m_channelReady = true;
}

bool CLiquidFlowCalibrationDialog::HandleEvent(QEvent* event)
{
    const bool taken = CBaseCalibrationDialog::HandleEvent(event);
    if (!event)
        return taken;
    switch (KeltoEventNumber(event->type())) {
    case eKeltoMasterSwitch:
        UpdateMasterButton();
        if (m_pMasterSwitchDialog)
            m_pMasterSwitchDialog->HandleEvent(event);
        return true;
    case eKeltoChannelDetails: OnChannelDetails(event); return true;
    default: return taken;
    }
}

void CLiquidFlowCalibrationDialog::OnChannelDetails(QEvent* event)
{
    const auto* details = static_cast<const CChannelDetailsEvent*>(event);
    if (details->m_channel != GetChannel())
        return;
    m_pPulses->setText(QString::number(details->m_calibrationCounter) + " " + Tr("pul"));
    m_pOldK->setText(KFactorText(details->m_kFactor));
    m_newKFactor = details->m_spreaderConstant;
    m_pNewK->setText(KFactorText(m_newKFactor));
    if (m_awaitingKFactor && m_pKelto &&
        m_pKelto->GetCalibrationChannel(GetChannel()).resultReports != m_resultReportsAtAmount) {
        // The master's answer to the amount: the K-factor it gave.
        m_awaitingKFactor = false;
        m_pSave->setEnabled(m_newKFactor > 0.0);
    }
    {
        // The master's own values: shown, not sent back.
        const QSignalBlocker speedBlock(m_pSpeed);
        const QSignalBlocker flowBlock(m_pFlow);
        m_pSpeed->SetValue(details->m_calibrationSpeed);
        m_pFlow->SetValue(details->m_calibrationFlow);
    }
    if (details->m_kFactor == 0.0 && m_pKelto)
        m_pKelto->SetKFactor(GetChannel(), 100.0);
    if (details->m_calibrationCommand == kStateRunning && m_running)
        SetInstructions(Tr("- Running") + "\n" +
                        Tr("- Turn off the master switch when sufficient material has been collected"));
}

void CLiquidFlowCalibrationDialog::StartCalibration()
{
    m_running = true;
    const int channel = GetChannel();
    if (m_pKelto && !m_pKelto->IsChannelOn(channel)) {
        m_pKelto->SetChannelOn(channel, true);
        m_switchedChannelOn = true;
    }
    CBaseCalibrationDialog::StartCalibration();
    if (m_pKelto)
        m_pKelto->StartLiquidFlowCalibration(channel);
    m_pStart->hide();
    m_pRestart->hide();
    m_pStop->show();
    UpdateMasterButton();
}

void CLiquidFlowCalibrationDialog::StopCalibration()
{
    m_running = false;
    EndCalibration();
    if (m_pKelto && GetChannel() >= 0) {
        m_pKelto->StopLiquidFlowCalibration(GetChannel());
        m_pKelto->SetChannelTargetRate(GetChannel(), 0.0);
        if (m_switchedChannelOn)
            m_pKelto->SetChannelOn(GetChannel(), false);
    }
    m_switchedChannelOn = false;
    m_pStack->setCurrentWidget(m_pBlankPage);
    m_pStop->hide();
    m_pRestart->show();
    m_pStart->hide();
    UpdateMasterButton();
}

void CLiquidFlowCalibrationDialog::CompleteCalibration()
{
    if (!m_running)
        return;
    StopCalibration();
    m_pStack->setCurrentWidget(m_pAmountPage);
    SetInstructions(Tr("Enter the amount of material collected and press Continue") + "\n" +
                    Tr("or press Restart to restart the calibration"));
}

void CLiquidFlowCalibrationDialog::FailCalibration()
{
    if (!m_running)
        return;
    StopCalibration();
    SetInstructions(Tr("Calibration failed"));
}

void CLiquidFlowCalibrationDialog::ShowStatus(const QString& text)
{
    if (m_running)
        SetInstructions(text);
}

void CLiquidFlowCalibrationDialog::UpdateMasterButton()
{
    CalibrationForm::UpdateMasterButton(m_pMaster, m_pKelto, m_running);
}

void CLiquidFlowCalibrationDialog::onMasterButtonToggled(bool on)
{
    if (m_pKelto)
        m_pKelto->SetMasterSwitch(on);
}

void CLiquidFlowCalibrationDialog::onStartClick()
{
    CProgramLog::Log(eLogTrace4, "FlowCal: Start channel %d", GetChannel());
    StartCalibration();
}

void CLiquidFlowCalibrationDialog::onRestartClick()
{
    if (!WaitForMasterSwitchOff())
        return;
    m_pStack->setCurrentWidget(m_pSettingsPage);
    m_pStop->hide();
    m_pRestart->hide();
    m_pStart->show();
    m_pSave->setEnabled(false);
    m_awaitingKFactor = false;
    SetInstructions(SettingsInstructions());
    SetupChannel(GetChannel());
}

void CLiquidFlowCalibrationDialog::onStopClick()
{
    if (!m_running)
        return;
    CProgramLog::Log(eLogTrace4, "FlowCal: Cancel Cal");
    StopCalibration();
    const QString text = Tr("The calibration has been cancelled");
    SetInstructions(text);
    CalibrationForm::PublishWarning(text, QString());
}

void CLiquidFlowCalibrationDialog::onContinueClick()
{
    CProgramLog::Log(eLogTrace4, "FlowCal: amount %.3f", m_pAmount->GetValue());
    if (m_pKelto) {
        m_resultReportsAtAmount = m_pKelto->GetCalibrationChannel(GetChannel()).resultReports;
        m_pKelto->SetCollectedVolume(GetChannel(), m_pAmount->GetValue());
    }
    m_awaitingKFactor = true;
    m_pSave->setEnabled(false);
    m_pStack->setCurrentWidget(m_pSavePage);
    SetInstructions(Tr("Press Save to confirm the new K-Factor"));
}

void CLiquidFlowCalibrationDialog::onSaveClick()
{
    if (m_awaitingKFactor || m_newKFactor <= 0.0) {
        CProgramLog::Log(eLogWarning, "FlowCal: no K-factor reported for the amount, nothing saved");
        return;
    }
    CProgramLog::Log(eLogTrace4, "FlowCal: Save %.3f", m_newKFactor);
    CKeltoConfig config;
    if (ConfigItem* node = config.GetChannelNode(GetChannel()))
        node->setDouble("k_factor", m_newKFactor);
    CalibrationForm::SaveWorkingSets();
    if (m_pKelto)
        m_pKelto->SetKFactor(GetChannel(), m_newKFactor);
    m_pSave->setEnabled(false);
    SetInstructions(Tr("The new K-Factor has been saved") + "\n" + Tr("Calibration complete"));
}

void CLiquidFlowCalibrationDialog::onTargetGroundSpeedEdited()
{
    if (m_pKelto)
        m_pKelto->SetCalibrationGroundSpeed(GetChannel(), m_pSpeed->GetValue());
}

void CLiquidFlowCalibrationDialog::onTargetFlowRateEdited()
{
    if (m_pKelto)
        m_pKelto->SetCalibrationFlowRate(GetChannel(), m_pFlow->GetValue());
}

void CLiquidFlowCalibrationDialog::StopLeftTest()
{
    if (!m_pKelto || GetChannel() < 0)
        return;
    m_pKelto->SetCalibrationReporting(GetChannel(), false);
    if (m_running)
        StopCalibration();
}

void CLiquidFlowCalibrationDialog::onOKClick()
{
    if (m_pKelto && GetChannel() >= 0)
        m_pKelto->SetCalibrationReporting(GetChannel(), false);
    StopCalibration();
    accept();
}

void CLiquidFlowCalibrationDialog::reject()
{
    StopLeftTest();
    CBaseCalibrationDialog::reject();
}

void CLiquidFlowCalibrationDialog::closeEvent(QCloseEvent* event)
{
    StopLeftTest();
    CBaseCalibrationDialog::closeEvent(event);
}
