/*
 * Leads the driver through the valve calibration of one channel and shows the master's readings
 * meanwhile. SetChannel chooses page, entry fields and limit buttons by channel type and switches
 * the channel's calibration reporting on; Limit Output or Start then sets m_started. Events
 * arriving through HandleEvent refresh the labels and can end the run. Every way out of a run
 * passes through EndRun, which resets the flags and buttons and switches off a channel the dialog
 * had switched on. The dialog also works without a manager: m_pKelto is tested before use.
 */
#include "plugins/PDControl/KeltoValveCalibrationDialog.h"

#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/CalibrationParameters.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/ProductKinds.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using CalibrationForm::Button;
using CalibrationForm::Label;

namespace {

QString Tr(const char* text)
{
    // The class name is given as the translation context, so the free functions here and the
    // members look up their texts in the same place.
    return QCoreApplication::translate("CKeltoValveCalibrationDialog", text);
}

QString Lines(std::initializer_list<const char*> lines, bool finalBreak)
{
    QStringList out;
    for (const char* line : lines)
        out << Tr(line);
    // Each line is translated by itself and joined afterwards. The final break lets another block
    // follow directly, as when the unlimited warning is appended to the standard instructions.
    return out.join("\n") + (finalBreak ? "\n" : "");
}

QString StandardInstructions()
{
    return Lines({"- Ensure implement is raised.",
                  "- With brakes locked and transmission in PARK position, start engine.",
                  "- Engage hydraulics and run engine at normal speed until hydraulic fluid is at operating temperature.",
                  "- Press Start button."},
                 true);
}

QString UnlimitedWarning()
{
    return Lines({"- WARNING: Damage to equipment may occur in an unlimited PWM calibration due to high RPM.",
                  "- To limit RPM during this test, first press Limit Output button and follow instructions."},
                 true);
}

// The speed is filled in after translation, so every translated text has to keep the %SPD%
// placeholder.
QString AnhydrousInstructions()
{
    // The speed in the driver's units.
    return Lines({"- Ensure that all safety precautions are observed (details in manual).",
                  "- Set the maximum desired application rate and speed.", "- Ensure implement is in the ground.",
                  "- Ensure that there is adequate distance to accomplish test without interference with speed above %SPD%.",
                  "- Caution! During calibration the system will dispense NH3!"},
                 false)
        .replace(QStringLiteral("%SPD%"), CUnitsTranslation::FormatSpeedGivenInMph(1.0, 0));
}

QString LimitInstructions()
{
    return Lines({"- Turn Master Switch on", "- Press +, - or Reset buttons until desired maximum output is achieved",
                  "- Press the Start button to begin calibration"},
                 false);
}

QString VolumePerMinute(double litres)
{
    // 37.8541 litres a minute are shown as "10.00 gal/min" when volumes are not metric.
    return CalibrationForm::MetricVolume() ? QString::number(litres, 'f', 2) + " L/min"
                    : QString::number(litres / 3.78541, 'f', 2) + " gal/min";
}

QString MassPerHour(double kilograms)
{
    // The volume setting also chooses the mass unit: 45.359237 kg/h is shown as "100.00 lbs/hr"
    // when it is not metric.
    return CalibrationForm::MetricVolume() ? QString::number(kilograms, 'f', 2) + " kg/hr"
                    : QString::number(kilograms / 0.45359237, 'f', 2) + " lbs/hr";
}

constexpr int kAnhydrous = ProductKinds::eChannelAnhydrous;

} // namespace

CKeltoValveCalibrationDialog::CKeltoValveCalibrationDialog(QWidget* parent, const char* name, bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CKeltoValveCalibrationDialog", modal)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    m_pIcon = Label(this, "channelMaterialIcon", QRect(10, top + 5, 50, 50));
    m_pIcon->setScaledContents(true);
    m_pDescription = Label(this, "descriptionLabel", QRect(70, top + 5, 400, 50), 16);
    m_pInstructions = CalibrationForm::Instructions(this, QRect(10, top + 60, 360, 250));
    // No room for the picture beside the warning in this column.
    m_pCaution = CalibrationForm::Caution(this, QRect(380, top + 60, 250, CalibrationForm::kCautionHeight), false);

    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("valveCalStack");
    m_pStack->setGeometry(380, top + 180, 250, 195);
    m_pStandardPage = new QWidget;
    m_pStandardPage->setObjectName("standardPage");
    m_pAnhydrousPage = new QWidget;
    m_pAnhydrousPage->setObjectName("anhydrousPage");
    m_pStack->addWidget(m_pStandardPage);
    m_pStack->addWidget(m_pAnhydrousPage);
    QWidget* s = m_pStandardPage;
    m_pPwmCaption = Label(s, "pwmPercentLabel", QRect(0, 0, 130, 30));
    m_pPwm = Label(s, "pwmValue", QRect(130, 0, 120, 30));
    m_pFrequencyCaption = Label(s, "pwmFrequencyFilterLabel", QRect(0, 35, 130, 30));
    m_pFrequency = Label(s, "frequencyFilterValue", QRect(130, 35, 120, 30));
    m_pRpmCaption = Label(s, "rpmLabel", QRect(0, 70, 130, 30));
    m_pRpm = Label(s, "rpmValue", QRect(130, 70, 120, 30));
    // Flow and RPM occupy the same row. ShowPageForChannelType makes just one pair visible, so the
    // two never overlap on screen.
    m_pFlowCaption = Label(s, "liquidFlowRateLabel", QRect(0, 70, 130, 30));
    m_pFlow = Label(s, "liquidFlowRateValue", QRect(130, 70, 120, 30));
    m_pIncrement = Button(s, "incrementMaxPWMButton", QRect(0, 110, 75, 50));
    m_pDecrement = Button(s, "decrementMaxPWMButton", QRect(80, 110, 75, 50));
    m_pReset = Button(s, "resetLimitButton", QRect(160, 110, 80, 50));
    QWidget* a = m_pAnhydrousPage;
    // The two entry fields start a little left of the readings below them
    // (their captions are short), so the largest rate shows whole.
    m_pMaxRateCaption = Label(a, "anhydrousMaxRateLabel", QRect(0, 0, 120, 30));
    m_pMaxRate = new CNumberEdit(a, "anhydrousMaxRateEdit");
    m_pMaxRate->setGeometry(120, 0, 130, 30);
    m_pMaxSpeedCaption = Label(a, "anhydrousMaxSpeedLabel", QRect(0, 35, 120, 30));
    m_pMaxSpeed = new CNumberEdit(a, "anhydrousMaxSpeedEdit");
    m_pMaxSpeed->setGeometry(120, 35, 130, 30);
    m_pSpeedCaption = Label(a, "anhydrousCurrentSpeedLabel", QRect(0, 70, 130, 30));
    m_pSpeed = Label(a, "anhydrousCurrentSpeedValue", QRect(130, 70, 120, 30));
    m_pNh3FlowCaption = Label(a, "anhydrousFlowRateLabel", QRect(0, 105, 130, 30));
    m_pNh3Flow = Label(a, "anhydrousFlowRateValue", QRect(130, 105, 120, 30));
    m_pNh3FrequencyCaption = Label(a, "anhydrousFrequencyLabel", QRect(0, 140, 130, 30));
    m_pNh3Frequency = Label(a, "anhydrousFrequencyValue", QRect(130, 140, 120, 30));
    CalibrationForm::ValueLabels({m_pPwm, m_pFrequency, m_pRpm, m_pFlow, m_pSpeed, m_pNh3Flow, m_pNh3Frequency});

    m_pLimitOutput = Button(this, "limitOutputButton", QRect(10, top + 320, 140, 55));
    m_pStart = Button(this, "startButton", QRect(160, top + 320, 140, 55));
    // Start and Cancel Cal share one rectangle, so whoever shows one must hide the other, as
    // onStartClick and EndRun do.
    m_pStop = Button(this, "stopButton", QRect(160, top + 320, 140, 55));
    m_pMaster = Button(this, "masterButton", QRect(10, 415, 140, 55));
    m_pParameters = Button(this, "buttonEditChannelParameters", QRect(250, 415, 140, 55));
    m_pOk = Button(this, "okButton", QRect(490, 415, 140, 55));
    // All labels and buttons have to exist by now, because languageChange writes to them without
    // testing the pointers.
    languageChange();

    connect(m_pStart, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onStartClick);
    connect(m_pStop, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onStopClick);
    connect(m_pOk, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onOKClick);
    connect(m_pLimitOutput, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onLimitOutputClick);
    connect(m_pReset, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onResetLimitClick);
    connect(m_pParameters, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onEditChannelParameters);
    connect(m_pIncrement, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onIncrementMaxPWMClick);
    connect(m_pDecrement, &QPushButton::clicked, this, &CKeltoValveCalibrationDialog::onDecrementMaxPWMClick);
    connect(m_pMaster, &QPushButton::toggled, this, &CKeltoValveCalibrationDialog::onMasterButtonToggled);

    // init
    SetTitle(Tr("Valve Calibration"));
    ShowLimitControls(false);
    m_pKelto = CalibrationForm::FindKelto();
    // The dialog opens from a known state: whatever calibration is still under way is stopped
    // before a new one can be set up.
    if (m_pKelto)
        m_pKelto->StopAllCalibrations();
    m_pPwm->setText("0 %");
    m_pFrequency->setText("0 Hz");
    m_pNh3Frequency->setText("0 Hz");
    m_pRpm->setText("0.0");
    m_pFlow->setText(VolumePerMinute(0.0));
    m_pNh3Flow->setText(MassPerHour(0.0));
    m_pMaxSpeed->SetKeypadTitle(Tr("Enter the maximum speed for the calibration"));
    m_pMaxSpeed->SetAllowNegative(0);
    m_pMaxSpeed->SetRange(0.0, 99.9);
    m_pMaxSpeed->SetValue(0.0, kUnitKilometresPerHour, 1);
    m_pMaxRate->SetKeypadTitle(Tr("Enter the maximum application rate for the calibration"));
    m_pMaxRate->SetAllowNegative(0);
    m_pMaxRate->SetRange(0.0, 99999.9);
    m_pMaxRate->SetValue(0.0, kUnitKilogramsPerHectare, 1);
    // A button sends toggled only when it is checkable; without this onMasterButtonToggled would
    // not be reached by a click.
    m_pMaster->setCheckable(true);
    UpdateMasterButton();
    SetInstructions(StandardInstructions());
    m_pStop->hide();
    m_pStart->show();
    m_timer = new QTimer(this);
    // One shot per start: onTimeout starts it again for as long as the values are missing, so
    // polling ends by itself once they are there.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CKeltoValveCalibrationDialog::onTimeout);
}

CKeltoValveCalibrationDialog::~CKeltoValveCalibrationDialog()
{
    // Covers a dialog destroyed without OK, reject or a close. After one of those m_started is
    // already false, and only the reporting is switched off once more.
    StopLeftRun();
}

void CKeltoValveCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Valve Calibration"));
    m_pDescription->setText(Tr("Channel Description"));
    m_pStart->setText(Tr("Start"));
    m_pStop->setText(Tr("Cancel Cal"));
    m_pMaster->setText(Tr("Master"));
    m_pOk->setText(Tr("OK"));
    m_pParameters->setText(Tr("Parameters"));
    m_pReset->setText(Tr("Reset"));
    m_pLimitOutput->setText(Tr("Limit Output"));
    m_pDecrement->setText(Tr("-"));
    m_pIncrement->setText(Tr("+"));
    m_pCaution->setText(CalibrationForm::CautionText());
    m_pPwmCaption->setText(Tr("PWM"));
    m_pFrequencyCaption->setText(Tr("Frequency Filter"));
    m_pRpmCaption->setText(Tr("RPM"));
    m_pFlowCaption->setText(Tr("Current Flow Rate"));
    m_pMaxRateCaption->setText(Tr("Max Appl Rate"));
    m_pMaxSpeedCaption->setText(Tr("Max Speed"));
    m_pSpeedCaption->setText(Tr("Current Speed"));
    m_pNh3FlowCaption->setText(Tr("Current Flow Rate"));
    m_pNh3FrequencyCaption->setText(Tr("Frequency Filter"));
}

QString CKeltoValveCalibrationDialog::InstructionText() const
{
    return m_pInstructions->text();
}

void CKeltoValveCalibrationDialog::SetInstructions(const QString& text)
{
    m_pInstructions->setText(text);
}

int CKeltoValveCalibrationDialog::ChannelType() const
{
    // Without a manager the type is -1. The type is read from the manager on each call, so a
    // changed channel setup is noticed without reopening the dialog.
    return m_pKelto ? m_pKelto->GetCalibrationChannel(const_cast<CKeltoValveCalibrationDialog*>(this)->GetChannel()).type
                    : -1;
}

void CKeltoValveCalibrationDialog::SetChannel(int channel)
{
    // The previous channel's reporting must be switched off before the base takes the new number,
    // since GetChannel would then no longer name the old one.
    if (GetChannel() >= 0 && m_pKelto)
        m_pKelto->SetCalibrationReporting(GetChannel(), false);
    CBaseCalibrationDialog::SetChannel(channel);
    CKeltoConfig config;
    m_pDescription->setText(config.GetChannelTitle(channel));
    m_pIcon->setPixmap(CMaterial::GetTypeIcon(config.GetChannelMaterialType(channel)));
    // The order matters: this call sets m_limitAvailable, which ShowLimitControls reads.
    // ShowLimitControls may then write the standard instructions, so the anhydrous text is set
    // after both.
    ShowPageForChannelType();
    ShowLimitControls(false);
    // The entry fields start from the stored speed and maximum rate; onOKClick writes them back to
    // the same places. A channel without a material keeps the rate already in the field.
    if (ChannelType() == kAnhydrous) {
        m_pMaxSpeed->SetValue(config.GetAnhydrousValveCalSettings(channel));
        if (ConfigItem* material = config.GetChannelMaterial(channel))
            m_pMaxRate->SetValue(material->getItem("rates", true)->getDouble("max_rate", 0.0));
        SetInstructions(AnhydrousInstructions());
    }
    if (m_pKelto && m_pKelto->GetCalibrationChannel(channel).pwmHidden) {
        m_pPwmCaption->hide();
        m_pPwm->hide();
    }
    if (m_pKelto)
        m_pKelto->SetCalibrationReporting(channel, true);
    // The parameters can be opened only after the master has reported the values of this channel;
    // the timer checks for that and then enables the button.
    m_pParameters->setEnabled(false);
    m_timer->start(kValuesPollMs);
}

void CKeltoValveCalibrationDialog::onTimeout()
{
    SCalibrationParameters values;
    // Without a complete report the timer is started again. Without a manager the button stays
    // disabled and the polling goes on.
    if (m_pKelto && m_pKelto->GetReportedCalibration(GetChannel(), values))
        m_pParameters->setEnabled(true);
    else
        m_timer->start(kValuesPollMs);
}

void CKeltoValveCalibrationDialog::ShowPageForChannelType()
{
    const int type = ChannelType();
    const bool granular =
        type == ProductKinds::eChannelGranularSeed || type == ProductKinds::eChannelGranularFertiliser;
    const bool liquid = type == ProductKinds::eChannelLiquid || type == ProductKinds::eChannelVolume;
    // A limit can be set only for granular and liquid kinds. For anhydrous and any other type the
    // limit buttons stay hidden and Start asks no question.
    m_limitAvailable = granular || liquid;
    // Liquid and volume channels show the flow, every other kind the RPM, in the shared row of the
    // standard page.
    m_pRpmCaption->setVisible(!liquid);
    m_pRpm->setVisible(!liquid);
    m_pFlowCaption->setVisible(liquid);
    m_pFlow->setVisible(liquid);
    m_pStack->setCurrentWidget(type == kAnhydrous ? m_pAnhydrousPage : m_pStandardPage);
}

void CKeltoValveCalibrationDialog::ShowLimitControls(bool show)
{
    // Asking to show the controls has no effect on a channel without a limit, so callers need not
    // test the type themselves.
    m_limitControlsShown = show && m_limitAvailable;
    // Without the limit controls a reading takes the rest of its row, right
    // of its 130-pixel caption.
    const int width = m_limitControlsShown ? 90 : 120;
    for (QLabel* value : {m_pPwm, m_pFrequency, m_pRpm, m_pFlow})
        value->resize(width, value->height());
    m_pReset->setVisible(m_limitControlsShown);
    m_pIncrement->setVisible(m_limitControlsShown);
    m_pDecrement->setVisible(m_limitControlsShown);
    // Leaves early so that the limit instructions set by onLimitOutputClick are not replaced by
    // the text below.
    if (m_limitControlsShown) {
        m_pLimitOutput->hide();
        return;
    }
    m_pLimitOutput->setVisible(m_limitAvailable);
    // Hiding the controls rewrites the instructions for all but anhydrous channels. A caller with
    // its own message must set it after this call, as the outcome methods do.
    if (ChannelType() != kAnhydrous)
        SetInstructions(m_limitAvailable ? StandardInstructions() + UnlimitedWarning() : StandardInstructions());
}

void CKeltoValveCalibrationDialog::onLimitOutputClick()
{
    CProgramLog::Log(eLogTrace4, "ValveCal: Limit Output");
    SetInstructions(LimitInstructions());
    // Setting the limit already drives the output, so it counts as a run: a close or a failure
    // from here on goes through EndRun and stops the master.
    m_started = true;
    ShowLimitControls(true);
    if (m_pKelto) {
        // A valve calibration still active on the channel is stopped before the limit stage starts
        // on it.
        m_pKelto->StopValveCalibration(GetChannel());
        m_pKelto->StartLimitOutput(GetChannel());
    }
    m_pMaster->setEnabled(true);
}

void CKeltoValveCalibrationDialog::onIncrementMaxPWMClick()
{
    if (m_pKelto)
        m_pKelto->IncreaseOutput(GetChannel());
    // One press of + counts as a limit having been set, and Start then skips its warning. Reset
    // and the end of a run clear the flag again.
    m_limitSet = true;
}

void CKeltoValveCalibrationDialog::onDecrementMaxPWMClick()
{
    if (m_pKelto)
        m_pKelto->DecreaseOutput(GetChannel());
}

void CKeltoValveCalibrationDialog::onResetLimitClick()
{
    if (m_pKelto)
        m_pKelto->ResetOutputLimit(GetChannel());
    m_limitSet = false;
}

void CKeltoValveCalibrationDialog::onStartClick()
{
    // Starting without a limit needs a clear yes. Continue is the first button and returns 0; any
    // other answer leaves before anything has been sent or changed.
    if (m_limitAvailable && !m_limitSet) {
        const QString text =
            Tr("You have not set a maximum output limit. Damage to equipment may occur in an unlimited PWM "
               "calibration due to high RPM.") +
            "\n\n" +
            Tr("It is recommended that you cancel this operation and set a maximum output limit before proceeding "
               "with the calibration.") +
            "\n\n" + Tr("Are you sure you wish to start the calibration?");
        if (CMessageBox::WarningCustom(nullptr, text, Tr("Continue"), Tr("Cancel")) != 0)
            return;
    }
    CProgramLog::Log(eLogTrace4, "ValveCal: Start channel %d", GetChannel());
    StartCalibration();
    ShowPageForChannelType();
    // Hides the limit controls for the run itself, which also lets ShowStatus write its messages
    // to the instructions.
    ShowLimitControls(false);
    // Keeps the limit stage from being entered in the middle of a calibration; EndRun enables the
    // button again.
    m_pLimitOutput->setEnabled(false);
    m_pStart->hide();
    m_pStop->show();
    UpdateMasterButton();
}

void CKeltoValveCalibrationDialog::StartCalibration()
{
    const int channel = GetChannel();
    // The flag records that the dialog itself switched the channel on. EndRun switches off only
    // such a channel and leaves one the driver had on as it was.
    if (m_pKelto && !m_pKelto->IsChannelOn(channel)) {
        m_pKelto->SetChannelOn(channel, true);
        m_switchedChannelOn = true;
    }
    m_started = true;
    CBaseCalibrationDialog::StartCalibration();
    if (!m_pKelto)
        return;
    // Maximum speed and rate are handed over before the start command, so the anhydrous run begins
    // with the values now in the fields.
    if (ChannelType() == kAnhydrous) {
        m_pKelto->SetCalibrationMaxSpeed(m_pMaxSpeed->GetValue());
        m_pKelto->SetCalibrationMaxRate(channel, m_pMaxRate->GetValue());
    }
    m_pKelto->StartValveCalibration(channel);
}

void CKeltoValveCalibrationDialog::onStopClick()
{
    CProgramLog::Log(eLogTrace4, "ValveCal: Cancel Cal");
    CancelCalibration();
}

void CKeltoValveCalibrationDialog::StopCalibration()
{
    // The base's hook at an outcome: each outcome below ends the run itself.
}

void CKeltoValveCalibrationDialog::CompleteCalibration()
{
    // An outcome without a run is ignored. EndRun clears m_started, so a second completion,
    // failure or cancel for the same run does nothing.
    if (!m_started)
        return;
    CBaseCalibrationDialog::CompleteCalibration();
    // The run has finished by itself, so no stop is sent. The message is set afterwards, because
    // EndRun puts the standard instructions back.
    EndRun(false);
    SetInstructions(Tr("Calibration complete"));
}

void CKeltoValveCalibrationDialog::FailCalibration()
{
    if (!m_started)
        return;
    CBaseCalibrationDialog::FailCalibration();
    // A failure does send the stop, so that no calibration stays active on the master after the
    // dialog has given up.
    EndRun(true);
    SetInstructions(Tr("Calibration failed"));
}

void CKeltoValveCalibrationDialog::CancelCalibration()
{
    if (!m_started)
        return;
    CBaseCalibrationDialog::CancelCalibration();
    EndRun(true);
    const QString text = Tr("The calibration has been cancelled");
    SetInstructions(text);
    // The cancel text is also published as a warning, in addition to the instructions field;
    // completion and failure are shown in the dialog only.
    CalibrationForm::PublishWarning(text, QString());
}

void CKeltoValveCalibrationDialog::EndRun(bool sendStop)
{
    EndCalibration();
    // The flags are cleared before the controls are refreshed, since UpdateMasterButton passes
    // m_started on.
    m_started = false;
    m_limitSet = false;
    ShowLimitControls(false);
    m_pLimitOutput->setEnabled(true);
    if (m_pKelto) {
        if (sendStop)
            m_pKelto->StopAllCalibrations();
        // Done after the stop, so the calibration is ended before its channel goes off.
        if (m_switchedChannelOn)
            m_pKelto->SetChannelOn(GetChannel(), false);
    }
    m_switchedChannelOn = false;
    m_pStop->hide();
    m_pStart->show();
    UpdateMasterButton();
    ShowPageForChannelType();
    // The values are asked for again, as the run may have changed them.
    if (m_pKelto)
        m_pKelto->RequestCalibrationValues(GetChannel());
}

void CKeltoValveCalibrationDialog::StopLeftRun()
{
    // Without a channel there is no reporting to switch off and no run to end.
    if (!m_pKelto || GetChannel() < 0)
        return;
    // Reporting ends whether or not a run was started, as SetChannel switches it on as soon as the
    // channel is chosen. Calling this method twice does no harm: the second pass finds m_started
    // false.
    m_pKelto->SetCalibrationReporting(GetChannel(), false);
    if (m_started)
        EndRun(true);
}

void CKeltoValveCalibrationDialog::ShowStatus(const QString& text)
{
    // Status messages are shown only during the calibration proper. Before a run they would
    // replace the instructions for starting it, and in the limit stage those for the + and -
    // buttons.
    if (m_started && !m_limitControlsShown)
        SetInstructions(text);
}

void CKeltoValveCalibrationDialog::UpdateMasterButton()
{
    CalibrationForm::UpdateMasterButton(m_pMaster, m_pKelto, m_started);
}

void CKeltoValveCalibrationDialog::onMasterButtonToggled(bool isOn)
{
    // Follows each change of the button's checked state, not only clicks.
    if (m_pKelto)
        m_pKelto->SetMasterSwitch(isOn);
}

bool CKeltoValveCalibrationDialog::HandleEvent(QEvent* event)
{
    // The base sees every event first. The kinds handled below count as taken whatever the base
    // answered; for the others its answer is returned.
    const bool taken = CBaseCalibrationDialog::HandleEvent(event);
    if (!event)
        return taken;
    switch (KeltoEventNumber(event->type())) {
    case eKeltoChannelStatus: OnChannelAlarm(event); break;
    case eKeltoChannelDetails: OnCalibrationStatus(event); break;
    case eKeltoGroundSpeed: OnGroundSpeed(event); break;
    case eKeltoMasterSwitch: UpdateMasterButton(); break;
    case eKeltoSectionStatus: OnSections(); break;
    default: return taken;
    }
    return true;
}

void CKeltoValveCalibrationDialog::OnChannelAlarm(QEvent* event)
{
    const auto* status = static_cast<const CChannelStatusEvent*>(event);
    if (status->m_channel != GetChannel())
        return;
    // The same number fills both pages, each with its own unit. HandleChannelData stores litres
    // per minute from DDI 37 and kilograms per hour from DDI 42, so only the label on the visible
    // page matches the channel.
    m_pFlow->setText(VolumePerMinute(status->m_actualFlow));
    m_pNh3Flow->setText(MassPerHour(status->m_actualFlow));
}

void CKeltoValveCalibrationDialog::OnCalibrationStatus(QEvent* event)
{
    const auto* details = static_cast<const CChannelDetailsEvent*>(event);
    if (details->m_channel != GetChannel())
        return;
    // The m_started test keeps repeated reports of this command from ending the run again and from
    // replacing later instructions. The readings below are refreshed in either case.
    if (m_started && details->m_calibrationCommand == 25) {
        // The master gave up itself: nothing to stop there.
        EndRun(false);
        SetInstructions(Tr("Calibration failed.\nValve is unable to meet requested capacity."));
    }
    m_pPwm->setText(QString::number(details->m_pwm, 'f', 0) + " %");
    const QString hz = QString::number(details->m_frequency, 'f', 0) + " Hz";
    m_pFrequency->setText(hz);
    m_pNh3Frequency->setText(hz);
    m_pRpm->setText(QString::number(details->m_rpm, 'f', 1));
}

void CKeltoValveCalibrationDialog::OnGroundSpeed(QEvent* event)
{
    const auto* speed = static_cast<const CGroundSpeedEvent*>(event);
    // Values this large stand for no speed at all and are shown as N/A instead of as a number.
    if (speed->m_speed >= 1e308) {
        m_pSpeed->setText(Tr("N/A"));
        return;
    }
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    const int decimals = CUnitsConverter::kSpeedDecimals;
    // Without a converter the speed is shown as received, as a bare number with no unit.
    m_pSpeed->setText(units ? units->FormatSpeed(speed->m_speed, decimals) : QString::number(speed->m_speed, 'f', decimals));
}

void CKeltoValveCalibrationDialog::OnSections()
{
    if (!m_pKelto || ChannelType() != kAnhydrous)
        return;
    const CKelto::SCalibrationChannel record = m_pKelto->GetCalibrationChannel(GetChannel());
    // Only a change of the mask is acted on. Otherwise each section event would save the
    // instructions again, and the second save would already be the request to turn sections on.
    if (record.sectionCount < 1 || record.sectionOnMask == m_lastSectionMask)
        return;
    const int count = record.sectionCount >= 31 ? 31 : record.sectionCount;
    // Only bits of existing sections count. With 4 sections the mask is 15: 0x05 leaves sections
    // on, while 0x10 leaves none and disables Start.
    const int low = record.sectionOnMask & ((1 << count) - 1);
    if (low == 0) {
        m_pStart->setEnabled(false);
        // The text on display is saved before it is replaced, so it can come back as soon as a
        // section is turned on.
        m_savedInstructions = InstructionText();
        SetInstructions(Tr("Sections need to be turned on for calibration."));
    } else {
        if (m_savedInstructions != "~~~~~~~~")
            SetInstructions(m_savedInstructions);
        m_pStart->setEnabled(true);
    }
    m_lastSectionMask = record.sectionOnMask;
}

void CKeltoValveCalibrationDialog::onEditChannelParameters()
{
    const CKelto::SCalibrationChannel record =
        m_pKelto ? m_pKelto->GetCalibrationChannel(GetChannel()) : CKelto::SCalibrationChannel();
    CCalibrationParameters parameters;
    // The channel and its types are passed before exec, which returns only when the parameters
    // dialog is closed. Without a manager the types come from a default record.
    parameters.setChannelInfo(GetChannel(), record.type, record.driveType);
    parameters.exec();
}

void CKeltoValveCalibrationDialog::onOKClick()
{
    const int channel = GetChannel();
    if (channel >= 0) {
        if (m_pKelto)
            m_pKelto->SetCalibrationReporting(channel, false);
        // The entries are saved on OK even if no calibration was run. Leaving by Escape or a close
        // does not save them.
        if (ChannelType() == kAnhydrous) {
            CKeltoConfig config;
            config.SetAnhydrousValveCalSettings(channel, m_pMaxSpeed->GetValue());
            if (ConfigItem* material = config.GetChannelMaterial(channel))
                material->getItem("rates", true)->setDouble("max_rate", m_pMaxRate->GetValue());
        }
    }
    // OK sends the stop without looking at m_started, unlike StopLeftRun, and so also ends
    // whatever else is calibrating.
    EndRun(true);
    accept();
}

void CKeltoValveCalibrationDialog::reject()
{
    // Escape or a close: the master must not go on with a run nobody sees.
    StopLeftRun();
    CBaseCalibrationDialog::reject();
}

void CKeltoValveCalibrationDialog::closeEvent(QCloseEvent* event)
{
    // The run is ended before the base handles the close. If the base then calls reject,
    // StopLeftRun finds the run already ended and only repeats the reporting switch.
    StopLeftRun();
    CBaseCalibrationDialog::closeEvent(event);
}
