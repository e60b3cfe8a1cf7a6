/*
 * Calibrates a spreader constant in pulses per litre through three stacked pages: settings, amount
 * collected, save. Start hands density, revolutions and RPM to the product-control manager, and
 * events bring the pulse count and the constant back through HandleEvent. Completion leads to the
 * amount page, Continue sends the weight on, and Save stores the constant last reported.
 * Completion, failure, cancel and leaving the form end a run through StopCalibration, which clears
 * m_calRunning and undoes the switch-on recorded in m_switchedChannelOn. SetChannel has to come
 * before Start, which otherwise just logs a warning.
 */
#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"
#include "core/GUI/Pictures.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/Material.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/Unit.h"
#include "utilities/NumberFormat.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using CalibrationForm::Button;
using CalibrationForm::Label;

namespace {

constexpr double kDefaultDensity = 1.0; // kg/l

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSpreaderConstantCalibrationDialog", text);
}

QString SettingsInstructions()
{
    return Tr("- Use the Fill Meter button to charge the system") + "\n" + Tr("- Prepare to catch material") + "\n" +
           Tr("- Setup RPM and number of revolutions") + "\n" + Tr("- Verify density is correct") + "\n" +
           Tr("- Turn on hydraulics and press Start to begin calibration");
}

void Log(const char* text)
{
    CProgramLog::Log(eLogTrace4, "%s", text);
}

// The start value is given in the unit passed along with it. The lower limit is 0 for each field
// set up here; init narrows the revolutions field to 1 to 999 afterwards.
void SetUpField(CNumberEdit* field, const QString& title, const CUnit& unit, double upper, double value,
                int decimals)
{
    field->SetKeypadTitle(title);
    field->SetAllowNegative(0);
    field->SetUnits(unit);
    field->SetRange(0.0, upper);
    field->SetValue(value, unit, decimals);
}

} // namespace

CSpreaderConstantCalibrationDialog::CSpreaderConstantCalibrationDialog(QWidget* parent, const char* name, bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CSpreaderConstantCalibrationDialog", modal)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    m_pIcon = Label(this, "channelMaterialIcon", QRect(10, top + 10, 35, 35));
    m_pIcon->setScaledContents(true);
    m_pDescription = Label(this, "descriptionLabel", QRect(55, top + 5, 315, 45), 16);
    // Room for the caption and for a constant in pulses per cubic foot.
    m_pOldCaption = Label(this, "oldSpreaderConstantLabel", QRect(380, top + 5, 136, 30));
    m_pOld = Label(this, "oldSpreaderConstantValue", QRect(516, top + 5, 114, 30));
    m_pPulsesCaption = Label(this, "pulseCountLabel", QRect(380, top + 40, 136, 30));
    m_pPulses = Label(this, "pulseCountValue", QRect(516, top + 40, 114, 30));
    m_pCaution = CalibrationForm::Caution(this, QRect(10, top + 55, 360, CalibrationForm::kCautionHeight));

    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("spreaderCalStack");
    m_pStack->setGeometry(380, top + 75, 250, 150);
    m_pSettingsPage = new QWidget;
    m_pSettingsPage->setObjectName("settingsPage");
    m_pAmountPage = new QWidget;
    m_pAmountPage->setObjectName("enterAmountPage");
    m_pSavePage = new QWidget;
    m_pSavePage->setObjectName("saveNewConstantPage");
    // The pages are made without a parent; addWidget gives them to the stack, which then owns and
    // deletes them.
    for (QWidget* page : {m_pSettingsPage, m_pAmountPage, m_pSavePage})
        m_pStack->addWidget(page);
    m_pDensityCaption = Label(m_pSettingsPage, "densityLabel", QRect(0, 0, 104, 46));
    m_pDensity = new CNumberEdit(m_pSettingsPage, "densityEdit");
    m_pDensity->setGeometry(106, 0, 144, 40);
    m_pRpmCaption = Label(m_pSettingsPage, "targetRPMLabel", QRect(0, 50, 104, 46));
    m_pRpm = new CNumberEdit(m_pSettingsPage, "targetRPMEdit");
    m_pRpm->setGeometry(106, 50, 144, 40);
    m_pRevsCaption = Label(m_pSettingsPage, "numRevsLabel", QRect(0, 100, 104, 46));
    m_pRevs = new CNumberEdit(m_pSettingsPage, "numRevsEdit");
    m_pRevs->setGeometry(106, 100, 144, 40);
    m_pAmountCaption = Label(m_pAmountPage, "amountDispensedLabel", QRect(0, 0, 104, 46));
    m_pAmount = new CNumberEdit(m_pAmountPage, "amountDispensedEdit");
    m_pAmount->setGeometry(106, 0, 144, 40);
    // Two lines of caption beside each 40-pixel field.
    for (QLabel* caption : {m_pDensityCaption, m_pRpmCaption, m_pRevsCaption, m_pAmountCaption})
        caption->setWordWrap(true);
    m_pContinue = Button(m_pAmountPage, "continueButton", QRect(0, 60, 140, 55));
    // The new constant under its caption: it may run to seven digits.
    m_pNewCaption = Label(m_pSavePage, "newSpreaderConstantLabel", QRect(0, 0, 250, 30));
    m_pNew = Label(m_pSavePage, "newSpreaderConstantValue", QRect(0, 30, 250, 30));
    m_pSave = Button(m_pSavePage, "saveButton", QRect(0, 60, 140, 55));
    CalibrationForm::ValueLabels({m_pOld, m_pPulses, m_pNew});
    // Start, Cancel Cal and Restart share one rectangle, so code that shows one of them has to
    // hide the other two.
    m_pStart = Button(this, "startButton", QRect(380, top + 235, 140, 55));
    m_pStop = Button(this, "stopButton", QRect(380, top + 235, 140, 55));
    m_pRestart = Button(this, "restartButton", QRect(380, top + 235, 140, 55));
    m_pMaster = Button(this, "masterButton", QRect(530, top + 235, 100, 55));
    m_pInstructions = CalibrationForm::Instructions(this, QRect(10, top + 175, 360, 200));
    m_pDiscFill = Button(this, "discFillButton", QRect(10, 415, 140, 55));
    m_pOk = Button(this, "okButton", QRect(490, 415, 140, 55));
    // Writes to the labels and buttons without null checks, so it has to follow the creation of
    // all of them.
    languageChange();
    connect(m_pStart, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onStartClick);
    connect(m_pStop, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onStopClick);
    connect(m_pOk, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onOKClick);
    connect(m_pContinue, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onContinueClick);
    connect(m_pRestart, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onRestartClick);
    connect(m_pMaster, &QPushButton::toggled, this, &CSpreaderConstantCalibrationDialog::onMasterButtonToggled);
    connect(m_pSave, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onSaveClick);
    connect(m_pAmount, &CNumberEdit::valueChanged, this, &CSpreaderConstantCalibrationDialog::onAmountEdited);
    init();
}

CSpreaderConstantCalibrationDialog::~CSpreaderConstantCalibrationDialog()
{
    // Covers a form destroyed without OK or Escape. The child widgets still exist at this point,
    // since QWidget's destructor deletes them later, so StopCalibration can still touch the
    // buttons.
    Leave();
}

void CSpreaderConstantCalibrationDialog::init()
{
    SetTitle(Tr("Spreader Constant Calibration"));
    m_calRunning = false;
    m_newSpreaderConstant = 0.0;
    m_pKelto = CalibrationForm::FindKelto();
    if (m_pKelto)
        m_pKelto->SetOperatingMode(kScreenMode);
    SetUpField(m_pRevs, Tr("Enter the number of meter revolutions to run for the test"), kUnitNone, 999.0, 5.0, 0);
    m_pRevs->SetIntRange(1, 999);
    m_pRevs->SetInt(5);
    SetUpField(m_pRpm, Tr("Enter the speed at which the meter shaft turns during the calibration"),
               kUnitRevolutionsPerMinute, 9999.0, 20.0, 1);
    SetUpField(m_pDensity, Tr("Enter the product density"), kUnitKilogramsPerLitre, 100.0, kDefaultDensity, 2);
    SetUpField(m_pAmount, Tr("Enter the amount dispensed after the calibration"), kUnitKilograms, 999.9, 0.0, 3);
    // No constant until the master reports one.
    m_pOld->setText("-");
    m_pNew->setText("-");
    m_pPulses->setText("0 " + Tr("pul"));
    m_pMaster->setCheckable(true);
    UpdateMasterButton();
    connect(m_pDiscFill, &QPushButton::clicked, this, &CSpreaderConstantCalibrationDialog::onDiscFillClick);
    m_pInstructions->setFont(kFontHelvetica12Bold);
    m_pInstructions->setText(SettingsInstructions());
    m_pStop->hide();
    m_pRestart->hide();
    // The amount starts at 0, so Continue waits for onAmountEdited to see a weight above it; Save
    // waits for onContinueClick.
    m_pContinue->setEnabled(false);
    m_pSave->setEnabled(false);
    m_pStack->setCurrentWidget(m_pSettingsPage);
}

void CSpreaderConstantCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Spreader Constant Calibration"));
    m_pDescription->setText(Tr("Channel Description"));
    m_pOldCaption->setText(Tr("Spreader Constant"));
    m_pPulsesCaption->setText(Tr("Pulse Count"));
    m_pStart->setText(Tr("Start"));
    m_pStop->setText(Tr("Cancel Cal"));
    m_pRestart->setText(Tr("Restart"));
    m_pMaster->setText(Tr("Master"));
    m_pCaution->setText(CalibrationForm::CautionText());
    m_pDensityCaption->setText(Tr("Density"));
    m_pRpmCaption->setText(Tr("Target Meter RPM"));
    m_pRevsCaption->setText(Tr("Number of Revs"));
    m_pAmountCaption->setText(Tr("Amount Dispensed"));
    m_pContinue->setText(Tr("Continue"));
    m_pNewCaption->setText(Tr("New Spreader Constant"));
    m_pSave->setText(Tr("Save"));
    m_pDiscFill->setText(Tr("Fill Meter"));
    m_pOk->setText(Tr("OK"));
}

// The form keeps the constant in pulses per litre and converts it for display alone. With a cubic
// foot of about 28.317 litres, 100 pulses per litre shows as 100.00 pul/L in unit system 0 and as
// about 2831.68 pulses per cubic foot otherwise.
QString CSpreaderConstantCalibrationDialog::FormatConstant(double pulsesPerLitre)
{
    // Pulses per volume, with the unit the application rate setup names.
    if (PreferenceAccess::UnitsSystem() == 0)
        return QString::number(pulsesPerLitre, 'f', 2) + " " + QCoreApplication::translate("@default", "pul/L");
    return QString::number(kUnitPulsesPerLitre.Convert(kUnitPulsesPerCubicFoot, pulsesPerLitre), 'f', 2) + " " +
           UnitNameAsShown(QCoreApplication::translate("@default", "pul/ft^3"));
}

void CSpreaderConstantCalibrationDialog::SetInstructions(const QString& text)
{
    m_pInstructions->setText(text);
}

void CSpreaderConstantCalibrationDialog::SetChannel(int channel)
{
    // Channels count from 0 in the code and from 1 in the log, so a rejected 4 is logged as
    // channel 5. Returning here leaves the fields as they were.
    if (channel < 0 || channel >= CKeltoConfig::kMaxChannels) {
        CProgramLog::Log(eLogWarning, "Spreader Cal: channel %d is none of the four, nothing set", channel + 1);
        return;
    }
    if (GetChannel() >= 0)
        CProgramLog::Log(eLogWarning, "ASSERT: \"%s\" in %s (%d)", "getChannel()<0", __FILE__, __LINE__);
    CBaseCalibrationDialog::SetChannel(channel);
    CKeltoConfig config;
    m_pDescription->setText(config.GetChannelTitle(channel));
    m_pIcon->setPixmap(CMaterial::GetTypeIcon(config.GetChannelMaterialType(channel)));
    const SSpreaderCalSettings settings = config.GetSpreaderCalSettings(channel);
    m_pRpm->SetValue(settings.targetMeterRpm);
    m_pRevs->SetInt(settings.numRevs);
    if (ConfigItem* material = config.GetChannelMaterial(channel))
        m_pDensity->SetValue(material->getDouble("density", kDefaultDensity));
    // The constant is not returned here; it arrives later as eKeltoMaterialValue, and the label
    // shows "-" until then.
    if (m_pKelto)
        m_pKelto->RequestSpreaderConstant(channel);
}

void CSpreaderConstantCalibrationDialog::onStartClick()
{
    StartCalibration();
}

void CSpreaderConstantCalibrationDialog::StartCalibration()
{
    const int channel = GetChannel();
    if (channel < 0 || !m_pKelto) {
        CProgramLog::Log(eLogWarning, "Spreader Cal: no channel or no product-control manager, nothing started");
        return;
    }
    Log("Spreader Cal: Started");
    // A channel that was already on is not marked, so RestoreChannel leaves it on after the run.
    if (!m_pKelto->IsChannelOn(channel)) {
        m_pKelto->SetChannelOn(channel, true);
        m_switchedChannelOn = true;
    }
    // These reports stay on when the run stops, because the new constant comes with them after the
    // amount has been sent; Leave turns them off.
    m_pKelto->SetCalibrationReporting(channel, true);
    // Set before the manager is asked to start, so a status or completion that comes in during
    // that call is not dropped as belonging to no run.
    m_calRunning = true;
    CBaseCalibrationDialog::StartCalibration();
    const int revolutions = m_pRevs->GetInt();
    const double rpm = m_pRpm->GetValue();
    // Kept per channel, so SetChannel offers the same speed and revolutions next time. Density is
    // not part of these settings; it goes to the material on OK.
    CKeltoConfig().SetSpreaderCalSettings(channel, {rpm, revolutions});
    m_pKelto->StartSpreaderCalibration(channel, m_pDensity->GetValue(), revolutions, rpm);
    m_pStart->hide();
    m_pRestart->hide();
    m_pStop->show();
    UpdateMasterButton();
}

// The base class sees the event first, and its answer is returned for events this form does not
// know. Reports for another channel count as handled but change nothing, so they cannot overwrite
// this channel's values.
bool CSpreaderConstantCalibrationDialog::HandleEvent(QEvent* event)
{
    const bool taken = CBaseCalibrationDialog::HandleEvent(event);
    if (!event)
        return taken;
    switch (KeltoEventNumber(event->type())) {
    case eKeltoMasterSwitch: UpdateMasterButton(); return true;
    case eKeltoMaterialValue: {
        const auto* value = static_cast<const CMaterialValueEvent*>(event);
        if (value->m_material != GetChannel())
            return true;
        m_pOld->setText(FormatConstant(value->m_value));
        // A master without a constant gets the usual starting value.
        if (value->m_value == 0.0 && m_pKelto)
            m_pKelto->SetSpreaderConstant(GetChannel(), 100.0);
        return true;
    }
    case eKeltoChannelDetails: {
        const auto* details = static_cast<const CChannelDetailsEvent*>(event);
        if (details->m_channel != GetChannel())
            return true;
        m_pPulses->setText(QString::number(details->m_calibrationCounter) + " " + Tr("pul"));
        // A new report replaces the pending constant, so Save stores the newest value received,
        // not the two-decimal text on screen.
        m_newSpreaderConstant = details->m_spreaderConstant;
        m_pNew->setText(FormatConstant(m_newSpreaderConstant));
        return true;
    }
    default: return taken;
    }
}

// A completion outside a run, such as one arriving after a cancel, is ignored so that it cannot
// move the form to the amount page.
void CSpreaderConstantCalibrationDialog::CompleteCalibration()
{
    Log("Spreader Cal: Completed");
    if (!m_calRunning)
        return;
    StopCalibration();
    m_pAmount->SetValue(0.0);
    m_pContinue->setEnabled(false);
    m_pStack->setCurrentWidget(m_pAmountPage);
    SetInstructions(Tr("Enter the amount of material collected and press Continue") + "\n" +
                    Tr("or press Restart to restart the calibration"));
}

// The common end of a run. Leave calls it even when no test is active, so its steps have to bear
// being repeated, and it leaves the instruction text to its callers.
void CSpreaderConstantCalibrationDialog::StopCalibration()
{
    Log("Spreader Cal: Stopped");
    // Cleared first, so status texts that arrive while stopping no longer replace the
    // instructions.
    m_calRunning = false;
    if (m_pKelto && GetChannel() >= 0)
        m_pKelto->StopSpreaderCalibration(GetChannel());
    EndCalibration();
    RestoreChannel();
    m_pStop->hide();
    m_pRestart->show();
    m_pStart->hide();
    UpdateMasterButton();
}

void CSpreaderConstantCalibrationDialog::FailCalibration()
{
    Log("Spreader Cal: Failed");
    if (!m_calRunning)
        return;
    StopCalibration();
    SetInstructions(Tr("Calibration failed"));
}

void CSpreaderConstantCalibrationDialog::onStopClick()
{
    Log("Spreader Cal: Cancel button clicked");
    CancelCalibration();
}

// The guard keeps a repeated cancel from publishing the warning twice. The page stays as it was,
// and Restart takes the place of Cancel Cal.
void CSpreaderConstantCalibrationDialog::CancelCalibration()
{
    Log("Spreader Cal: Cancelled");
    if (!m_calRunning)
        return;
    StopCalibration();
    const QString text = Tr("The calibration has been cancelled");
    SetInstructions(text);
    CalibrationForm::PublishWarning(text, QString());
}

// Outside a run the text is dropped, so a late status cannot cover the prompt for the amount or
// the cancel and failure messages.
void CSpreaderConstantCalibrationDialog::ShowStatus(const QString& text)
{
    if (m_calRunning)
        SetInstructions(text);
}

// Zero keeps Continue off, while an entry of 0.001 kg, the last of the field's three decimals,
// turns it on.
void CSpreaderConstantCalibrationDialog::onAmountEdited()
{
    m_pContinue->setEnabled(m_pAmount->GetValue() > 0.0);
}

// The constant is not worked out here: the manager gets the weight in kilograms, and the result
// comes back in a later channel details report, which fills in the save page.
void CSpreaderConstantCalibrationDialog::onContinueClick()
{
    const double kilograms = m_pAmount->GetValue();
    CProgramLog::Log(eLogTrace4, "Spreader Cal: amount %.3f kg", kilograms);
    if (m_pKelto)
        m_pKelto->SetDispensedAmount(GetChannel(), kilograms);
    m_pSave->setEnabled(true);
    m_pStack->setCurrentWidget(m_pSavePage);
    SetInstructions(Tr("Press Save to confirm the new spreader constant"));
}

// Stores the constant in the channel's material, marks the channel as calibrated and then hands
// the value to the manager. A missing material or node skips just its own part.
void CSpreaderConstantCalibrationDialog::onSaveClick()
{
    CKeltoConfig config;
    if (ConfigItem* material = config.GetChannelMaterial(GetChannel()))
        material->setDouble("spreader_constant", m_newSpreaderConstant);
    if (ConfigItem* node = config.GetChannelNode(GetChannel()))
        node->setBool("spreader_constant_calibrated", true);
    CalibrationForm::SaveWorkingSets();
    ConfigStore::SaveGroup("VRMaterials");
    if (m_pKelto)
        m_pKelto->SetSpreaderConstant(GetChannel(), m_newSpreaderConstant);
    SetInstructions(Tr("The new spreader constant has been saved") + "\n" + Tr("Calibration complete"));
    m_pSave->setEnabled(false);
}

// Changes just what the form shows; no test is requested from the manager until Start is pressed.
// Density, speed and revolutions keep their last entries.
void CSpreaderConstantCalibrationDialog::onRestartClick()
{
    m_pStack->setCurrentWidget(m_pSettingsPage);
    m_pStop->hide();
    m_pRestart->hide();
    m_pStart->show();
    SetInstructions(SettingsInstructions());
}

// The running flag is passed along, so this has to be called after a change of m_calRunning, as
// StartCalibration and StopCalibration do.
void CSpreaderConstantCalibrationDialog::UpdateMasterButton()
{
    CalibrationForm::UpdateMasterButton(m_pMaster, m_pKelto, m_calRunning);
}

void CSpreaderConstantCalibrationDialog::onMasterButtonToggled(bool on)
{
    CProgramLog::Log(eLogTrace4, "Spreader Cal: Master switch %s", on ? "ON" : "OFF");
    if (m_pKelto)
        m_pKelto->SetMasterSwitch(on);
}

void CSpreaderConstantCalibrationDialog::onDiscFillClick()
{
    const int channel = GetChannel();
    if (channel < 0)
        return;
    CFillDiskDialog fill(nullptr, "CFillDiskDialog");
    fill.SetTitle(Tr("Fill Meter"));
    fill.setWindowTitle(Tr("Fill Meter"));
    fill.SetChannel(channel);
    // Tested before the channel is switched on, so an early return leaves nothing to restore.
    if (!fill.IsReady())
        return;
    if (m_pKelto && !m_pKelto->IsChannelOn(channel)) {
        m_pKelto->SetChannelOn(channel, true);
        m_switchedChannelOn = true;
    }
    Log("Spreader Cal: Fill Meter dialog opened");
    fill.exec();
    Log("Spreader Cal: Fill Meter dialog closed");
    RestoreChannel();
}

// Acts only when this form switched the channel on and it is still on, so a channel turned off in
// the meantime gets no second command. The flag is cleared either way, which makes a repeated call
// do nothing.
void CSpreaderConstantCalibrationDialog::RestoreChannel()
{
    if (m_switchedChannelOn && m_pKelto && GetChannel() >= 0 && m_pKelto->IsChannelOn(GetChannel()))
        m_pKelto->SetChannelOn(GetChannel(), false);
    m_switchedChannelOn = false;
}

// OK, Escape and the destructor all come through here, and m_left lets the first of them do the
// work: after OK the destructor's call returns at once.
void CSpreaderConstantCalibrationDialog::Leave()
{
    if (m_left)
        return;
    m_left = true;
    if (m_pKelto && GetChannel() >= 0)
        m_pKelto->SetCalibrationReporting(GetChannel(), false);
    StopCalibration();
}

void CSpreaderConstantCalibrationDialog::onOKClick()
{
    Log("Spreader Cal: OK button clicked");
    Leave();
    CKeltoConfig config;
    // The edited density is written on OK alone; Escape drops it, although a constant already
    // saved stays.
    if (ConfigItem* material = config.GetChannelMaterial(GetChannel()))
        material->setDouble("density", m_pDensity->GetValue());
    accept();
}

void CSpreaderConstantCalibrationDialog::reject()
{
    Leave();
    CBaseCalibrationDialog::reject();
}
