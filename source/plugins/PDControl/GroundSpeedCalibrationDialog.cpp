/*
 * Turns a pulse count and a GPS distance, which arrive separately, into a speed constant. Pulse
 * events reach HandleEvent, which recomputes the constant and also applies the last GPS quality;
 * fixes reach OnPosition, which adds up the distance and decides when the run is over.
 * StartCalibration resets the shared run state, and each way a run ends calls StopCalibration
 * before its result is shown. A good result opens the save page, where onSaveClick stores it.
 * Release gives back what the constructor and SetSensor took from the manager, and does so once
 * however the form closes.
 */
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"

#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/PDSensor.h"
#include "plugins/PDControl/SpeedSources.h"
#include "utilities/ProgramLog.h"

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
    return QCoreApplication::translate("CGroundSpeedCalibrationDialog", text);
}

constexpr int kGroundSpeedSensorKind = 4;
constexpr double kImperialFeet = 400.0;

const CUnitsConverter* Units()
{
    return PreferenceAccess::UnitsConverter();
}

bool MetricDistance()
{
    // Without a converter the form counts as metric, which fits the default target of 100 m and
    // the plain numbers printed below.
    const CUnitsConverter* units = Units();
    return !units || units->GetDistanceUnits() == eMeters;
}

QString Distance(double metres)
{
    const CUnitsConverter* units = Units();
    return units ? units->FormatDistance(metres, 0) : QString::number(metres, 'f', 0);
}

QString Constant(double pulsesPer100m)
{
    // Takes the value per 100 m whatever the display units are; only the text is converted.
    const CUnitsConverter* units = Units();
    return units ? units->FormatPulsesPerDistance(pulsesPer100m, 0) : QString::number(pulsesPer100m, 'f', 0);
}

} // namespace

CGroundSpeedCalibrationDialog::CGroundSpeedCalibrationDialog(QWidget* parent, const char* name, bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CGroundSpeedCalibrationDialog", modal)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    m_pIcon = Label(this, "speedSensorIcon", QRect(10, top + 5, 50, 50));
    m_pIcon->setScaledContents(true);
    m_pDescription = Label(this, "descriptionLabel", QRect(70, top + 5, 400, 50), 16);
    // A constant with its unit ("30479 pul/400ft") takes as much room as its
    // caption: both constants stand under their captions, the other
    // readings beside theirs.
    m_pInstructions = CalibrationForm::Instructions(this, QRect(10, top + 60, 345, 250));
    m_pOldCaption = Label(this, "oldGroundSpeedConstantLabel", QRect(365, top + 60, 265, 30));
    m_pOld = Label(this, "oldGroundSpeedConstantValue", QRect(365, top + 90, 265, 30));
    m_pPulsesCaption = Label(this, "pulseCountLabel", QRect(365, top + 130, 150, 30));
    m_pPulses = Label(this, "pulseCountValue", QRect(515, top + 130, 115, 30));
    m_pToGoCaption = Label(this, "distanceToGoLabel", QRect(365, top + 165, 150, 30));
    m_pToGo = Label(this, "distanceToGoValue", QRect(515, top + 165, 115, 30));
    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("groundSpeedCalStack");
    m_pStack->setGeometry(365, top + 205, 265, 130);
    m_pSavePage = new QWidget;
    m_pSavePage->setObjectName("saveNewConstantPage");
    m_pBlankPage = new QWidget;
    m_pBlankPage->setObjectName("blankPage");
    m_pStack->addWidget(m_pSavePage);
    m_pStack->addWidget(m_pBlankPage);
    m_pNewCaption = Label(m_pSavePage, "newGroundSpeedConstantLabel", QRect(0, 0, 265, 30));
    m_pNew = Label(m_pSavePage, "newGroundSpeedConstantValue", QRect(0, 30, 265, 30));
    m_pSave = Button(m_pSavePage, "saveButton", QRect(0, 70, 140, 55));
    CalibrationForm::ValueLabels({m_pOld, m_pPulses, m_pToGo, m_pNew});
    // Cancel and Start share one rectangle. StartCalibration and StopCalibration swap them, so one
    // of the two is visible at a time.
    m_pCancel = Button(this, "cancelButton", QRect(10, 415, 140, 55));
    m_pStart = Button(this, "startButton", QRect(10, 415, 140, 55));
    m_pOk = Button(this, "okButton", QRect(490, 415, 140, 55));
    languageChange();
    connect(m_pStart, &QPushButton::clicked, this, &CGroundSpeedCalibrationDialog::onStartClick);
    connect(m_pCancel, &QPushButton::clicked, this, &CGroundSpeedCalibrationDialog::onCancelClick);
    connect(m_pOk, &QPushButton::clicked, this, &CGroundSpeedCalibrationDialog::onOKClick);
    connect(m_pSave, &QPushButton::clicked, this, &CGroundSpeedCalibrationDialog::onSaveClick);

    // init
    SetTitle(Tr("Ground Speed Calibration"));
    m_lastPosition.Clear();
    // Counts the fix age from now, so that the form does not begin with an age measured from zero.
    m_lastGPSMs = NowMs();
    m_pKelto = CalibrationForm::FindKelto();
    m_pOld->setText("0");
    m_pNew->setText("0");
    m_pPulses->setText("0");
    const QString first = Tr("- At a constant speed, press the Start button.") + "\n";
    if (MetricDistance()) {
        m_instructions = first + Tr("- Continue driving at a constant speed for 100 meters.") + "\n";
    } else {
        m_instructions = first + Tr("- Continue driving at a constant speed for 400 feet.") + "\n";
        // 400 ft is 121.92 m. The metric branch keeps the member's default of 100 m.
        m_targetDistance = CUnitsConverter::FeetInchesToMetres(kImperialFeet, 0.0);
    }
    m_pInstructions->setText(m_instructions);
    m_pStack->setCurrentWidget(m_pBlankPage);
    m_pToGo->setText(Distance(m_targetDistance));
    // Switched on before any run, because HandleEvent enables Start and it acts on pulse events.
    if (m_pKelto)
        m_pKelto->SetSpeedPulseReporting(true);
    // Stays disabled until a pulse event finds the last fix fresh and of good quality.
    m_pStart->setEnabled(false);
    m_pCancel->hide();
    m_pFixWatch = new QTimer(this);
    m_pFixWatch->setInterval(kWatchPeriodMs);
    connect(m_pFixWatch, &QTimer::timeout, this, &CGroundSpeedCalibrationDialog::CheckFixAge);
}

CGroundSpeedCalibrationDialog::~CGroundSpeedCalibrationDialog()
{
    Release();
}

void CGroundSpeedCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Ground Speed Calibration"));
    m_pDescription->setText(Tr("Speed Sensor Description"));
    m_pOldCaption->setText(Tr("Ground Speed Const"));
    m_pPulsesCaption->setText(Tr("Pulse Count"));
    m_pToGoCaption->setText(Tr("Distance To Go"));
    m_pNewCaption->setText(Tr("New Ground Speed Const"));
    m_pSave->setText(Tr("Save"));
    m_pStart->setText(Tr("Start"));
    m_pCancel->setText(Tr("Cancel Cal"));
    m_pOk->setText(Tr("OK"));
}

void CGroundSpeedCalibrationDialog::SetSensor(int sensor)
{
    m_sensor = sensor;
    CKeltoConfig config;
    m_pDescription->setText(SpeedSourceName(config.GetSpeedSensorSettings(sensor, kSpeedSourceNone).speedSource));
    m_pIcon->setPixmap(CPDSensor::GetTypeIcon(kGroundSpeedSensorKind));
    // Held until Release unlocks it, so the source stays locked between runs as well.
    if (m_pKelto)
        m_pKelto->LockSpeedSource(sensor);
}

bool CGroundSpeedCalibrationDialog::HandleEvent(QEvent* event)
{
    if (!event || KeltoEventNumber(event->type()) != eKeltoPulseValues)
        return false;
    const auto* pulses = static_cast<const CPulseValuesEvent*>(event);
    m_pOld->setText(Constant(pulses->m_calibrationPulses));
    m_pPulses->setText(QString::number(pulses->m_pulseCount));
    // Comes before the quality check. If too many pulses end the run here, m_running is already
    // false below and no GPS failure replaces the message.
    UpdatePulseCount(pulses->m_pulseCount);
    // An old fix no longer vouches for the signal, so its quality is dropped to 0, which also
    // disables Start.
    if (NowMs() - m_lastGPSMs > kFixAgeLimitMs)
        m_gpsQuality = 0;
    UpdateGPSQuality(m_gpsQuality);
    return true;
}

// Divides by the full target and not by the distance driven so far, so the value climbs during a
// run and is meaningful only at its end. On the 121.92 m target, 500 pulses give 410.1, plus 0.5,
// cut to 410.
void CGroundSpeedCalibrationDialog::UpdatePulseCount(int pulses)
{
    // The count over the target distance, per 100 m, rounded half up.
    m_newConstant = static_cast<int>(static_cast<double>(pulses) * 100.0 / m_targetDistance + 0.5);
    m_pNew->setText(Constant(m_newConstant));
    // The limit can trip before the distance is reached: 25000 pulses on the 100 m target, or
    // 30480 on the 400 ft one. Outside a run the number is shown but raises no failure.
    if (m_newConstant >= kMaxConstant && m_running) {
        StopCalibration();
        ShowSensorFailure(Tr("Too many pulses received"));
    }
}

void CGroundSpeedCalibrationDialog::UpdateGPSQuality(int level)
{
    // Only the exact level 3 passes; any other number disables Start and ends a run.
    if (level == kGoodQuality) {
        m_pStart->setEnabled(true);
        return;
    }
    m_pStart->setEnabled(false);
    if (m_running) {
        StopCalibration();
        ShowNoGPSFailure();
    }
}

void CGroundSpeedCalibrationDialog::CheckFixAge()
{
    // Does the age check of HandleEvent on a timer, so a run also ends when neither fixes nor
    // pulse events arrive. Exactly 1000 ms is still accepted.
    if (m_running && NowMs() - m_lastGPSMs > kFixAgeLimitMs) {
        m_gpsQuality = 0;
        UpdateGPSQuality(m_gpsQuality);
    }
}

void CGroundSpeedCalibrationDialog::OnPosition(const SGPSData& fix)
{
    m_lastGPSMs = NowMs();
    if (m_running) {
        const CPosition& position = fix.m_Position;
        // A fix without a position adds no distance and leaves m_lastPosition alone, so the next
        // valid one is measured from the last known point.
        if (!position.IsNull()) {
            // The first valid fix of a run only sets the starting point; distance counts from the
            // second.
            if (!m_lastPosition.IsNull()) {
                m_distanceTravelled += m_lastPosition.DistanceTo(position);
                // The target has to be exceeded: with 100 m to drive, 99.5 m plus a step of 1 m
                // ends the run, while exactly 100 m does not.
                if (m_distanceTravelled > m_targetDistance) {
                    m_pToGo->setText(Distance(0.0));
                    StopCalibration();
                    // StopCalibration leaves m_newConstant alone, so it can still be judged here.
                    // 100 is accepted, 99 is too few.
                    if (m_newConstant >= kMinConstant) {
                        m_pStack->setCurrentWidget(m_pSavePage);
                        m_pInstructions->setText(Tr("Press Save to store the calibration") + "\n" +
                                                 Tr("or press Start to restart the calibration"));
                    } else {
                        ShowSensorFailure(Tr("Too few pulses received"));
                    }
                } else {
                    m_pToGo->setText(Distance(m_targetDistance - m_distanceTravelled));
                    // After more than 10 m a constant of 0 means that not one pulse was counted,
                    // since a single pulse already rounds to 1 on either target. This saves
                    // driving the whole distance with a dead sensor.
                    if (m_distanceTravelled > kNoPulsesDistance && m_newConstant <= 0) {
                        StopCalibration();
                        ShowSensorFailure(Tr("No pulses received"));
                    }
                }
            }
            m_lastPosition = position;
        }
        // Also on the fix that ended the run above.
        if (fix.m_Speed < kMovingSpeed) {
            StopCalibration();
            ShowNotMovingFailure();
        }
    }
    // Only stored here. The next pulse event acts on it, so a poor fix ends a run at that event
    // and not at once.
    m_gpsQuality = fix.m_QualityLevel;
}

void CGroundSpeedCalibrationDialog::StartCalibration()
{
    // Forgets where the vehicle was before Start, so that the way driven since then is not
    // counted.
    m_lastPosition.Clear();
    m_distanceTravelled = 0.0;
    // Clears the previous result, which would otherwise hide missing pulses from the check in
    // OnPosition.
    m_newConstant = 0;
    m_running = true;
    // Gives the first fix of the run a full second to arrive, whatever the age of the last one.
    m_lastGPSMs = NowMs();
    m_pFixWatch->start();
    if (m_pKelto)
        m_pKelto->StartGroundSpeedCalibration();
    m_pStart->hide();
    m_pCancel->show();
}

void CGroundSpeedCalibrationDialog::StopCalibration()
{
    m_running = false;
    m_pFixWatch->stop();
    // Sent on each call, since this method does not test whether a run is active; callers for
    // which that matters check m_running first.
    if (m_pKelto)
        m_pKelto->StopGroundSpeedCalibration();
    m_pCancel->hide();
    m_pStart->show();
}

void CGroundSpeedCalibrationDialog::ShowStatus(const QString& text)
{
    m_pInstructions->setText(text);
}

void CGroundSpeedCalibrationDialog::ShowFailure(const QStringList& lines)
{
    const QString heading = Tr("Ground speed calibration failed");
    // The same lines go out twice: joined with "<br>" for the published warning and with line
    // breaks for the label.
    CalibrationForm::PublishWarning(heading, lines.join("<br>"));
    m_pInstructions->setText(heading + "\n" + lines.join("\n"));
}

void CGroundSpeedCalibrationDialog::ShowSensorFailure(const QString& reason)
{
    ShowFailure({reason, Tr("1. Verify correct speed source setting"), Tr("2. Inspect sensor and harness for damage"),
                 Tr("3. Inspect module and display for damage")});
}

void CGroundSpeedCalibrationDialog::ShowNotMovingFailure()
{
    ShowFailure({Tr("GPS indicates the vehicle is not moving."),
                 Tr("Begin driving before pressing the Start button.")});
}

void CGroundSpeedCalibrationDialog::ShowNoGPSFailure()
{
    ShowFailure({Tr("No GPS or low quality GPS"), Tr("1. Check the GPS setup"), Tr("2. Check the GPS cabling")});
}

void CGroundSpeedCalibrationDialog::onStartClick()
{
    CProgramLog::Log(eLogTrace4, "GSCal: Start sensor %d", m_sensor);
    StartCalibration();
    // Hides the save page, so the result of an earlier run cannot be saved while a new one is
    // being measured.
    m_pStack->setCurrentWidget(m_pBlankPage);
    m_pInstructions->setText(Tr("Calibrating") + "......." + Tr("continue driving"));
}

void CGroundSpeedCalibrationDialog::onCancelClick()
{
    CProgramLog::Log(eLogTrace4, "GSCal: Cancel");
    StopCalibration();
    m_pInstructions->setText(Tr("The calibration has been cancelled.") + "\n" +
                             Tr("Press Start to restart the calibration."));
}

void CGroundSpeedCalibrationDialog::onSaveClick()
{
    // A constant below 100 is not stored; the page is hidden all the same.
    if (m_newConstant >= kMinConstant) {
        CProgramLog::Log(eLogTrace4, "GSCal: Save %d", m_newConstant);
        CKeltoConfig config;
        // Reads the whole settings record and changes one field, so the sensor's other settings
        // are written back as they were. The constant stays in pulses per 100 m even when the
        // display is imperial.
        SSpeedSensorSettings settings = config.GetSpeedSensorSettings(m_sensor, kSpeedSourceNone);
        settings.groundSpeedConstant = m_newConstant;
        config.SetSpeedSensorSettings(m_sensor, settings);
        // Has to follow the store above, because the settings passed on are read back from the
        // same config object.
        if (m_pKelto)
            m_pKelto->SetGroundSpeedSettings(config.GetGroundSpeedSettings());
        CalibrationForm::SaveWorkingSets();
        m_pInstructions->setText(Tr("The new ground speed constant has been saved.") + "\n" +
                                 Tr("Calibration complete."));
    }
    m_pStack->setCurrentWidget(m_pBlankPage);
}

void CGroundSpeedCalibrationDialog::Release()
{
    if (m_released)
        return;
    // Set before the calls below, so that closeEvent, reject, OK and the destructor can follow one
    // another and the manager is still released once.
    m_released = true;
    if (!m_pKelto)
        return;
    m_pKelto->SetSpeedPulseReporting(false);
    // The run is stopped while the speed source is still locked; unlocking comes last.
    if (m_running)
        StopCalibration();
    m_pKelto->UnlockSpeedSource();
}

void CGroundSpeedCalibrationDialog::onOKClick()
{
    // Sends the stop even when no run is active. With a run active it is left to Release, which
    // stops it through StopCalibration.
    if (m_pKelto && !m_running)
        m_pKelto->StopGroundSpeedCalibration();
    Release();
    accept();
}

void CGroundSpeedCalibrationDialog::reject()
{
    Release();
    CBaseCalibrationDialog::reject();
}

void CGroundSpeedCalibrationDialog::closeEvent(QCloseEvent* event)
{
    // Releases before the base class handles the close; a later reject or the destructor then
    // finds nothing left to do.
    Release();
    CBaseCalibrationDialog::closeEvent(event);
}
