/*
 * Shows each sensor's stored reciprocal as a slope in mV/kPa, turns the entry back on OK, and runs
 * a second dialog that polls the driver for one sensor's live pressure. The setup form is built in
 * full before g_pPreferences is read, so without preferences it still opens and storing does
 * nothing. OK stores both sensors, while a Recalibrate button stores its own sensor and then opens
 * the live dialog for it. In the live dialog a timer does the work: a tick steps the driver, reads
 * its state and shows the pressure, and the operator's gauge figure goes out when the send button
 * is clicked.
 */
#include "ratecontrol/VRNalvePressureCalibration.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalve.h"
#include "utilities/UnitsConverter.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The one comms state the live dialog takes as connected; at any other value it shows
// "Connecting..." and keeps the send button off.
constexpr int kConnected = 4;
constexpr double kKpaPerPsi = 6.894757;
// A sensor's slope to the hundredth: 2.32 mV/kPa, not 2 (16.00 mV/psi, not 16).
constexpr int kSlopeDecimals = 2;
// Compared as a whole string, so just this exact version brings up the warning about the secondary
// sensor.
const char kOldFirmware[] = "01.00.00.00";

// A units setting of 0 means metric, and so does having no preferences at all.
bool Metric()
{
    return !g_pPreferences || g_pPreferences->m_globalSettingsUnits.Get() == 0;
}

} // namespace

// The key holds a reciprocal, so a steeper slope gives a smaller number: 2.32 mV/kPa becomes 1 /
// (2.32 / 10000) = 4310.34. Zero and negative slopes take the early return and never reach the
// division.
double CVRNalvePressureCalibration::StoredSlope(double millivoltsPerKpa)
{
    // 10000 / 0 is clamped to the key's largest value when stored.
    if (millivoltsPerKpa <= 0.0)
        return std::numeric_limits<double>::max();
    return 1.0 / (millivoltsPerKpa / kSlopeScale);
}

// Undoes StoredSlope: 10000 x (1 / 4310.34) gives 2.32 again. A stored value of 0 or less shows as
// slope 0 instead of being divided by.
double CVRNalvePressureCalibration::SlopeOf(double stored)
{
    return stored > 0.0 ? kSlopeScale * (1.0 / stored) : 0.0;
}

CVRNalvePressureCalibration::CVRNalvePressureCalibration(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CVRNalvePressureCalibration", true)
{
    resize(640, 480);
    // Addresses of the members, so that one loop can build both groups; index 0 is the primary
    // sensor and 1 the secondary in all of these arrays.
    QComboBox** combos[] = {&primarySensorEnabled, &secondarySensorEnabled};
    QPushButton** buttons[] = {&primarySensorCalibrate, &secondarySensorCalibrate};
    QWidget* placeholders[2];
    const char* prefixes[] = {"primarySensor", "secondarySensor"};
    for (int s = 0; s < 2; ++s) {
        const QString prefix = prefixes[s];
        // Wide enough for the steepest slope with its unit to the hundredth
        // ("1034.21 mV/kPa") and the frame 12 px clear of it, the two groups
        // evenly about the middle of the form, 20 px from its edges. Each
        // caption level with its field.
        QGroupBox* group = FormWidgets::Group(this, QString(), prefix + "Group", QRect(s ? 330 : 20, 88, 290, 232));
        FormWidgets::Label(group, QString(), prefix + "EnabledLabel", QRect(16, 40, 104, 40));
        *combos[s] = FormWidgets::Placed<QComboBox>(group, prefix + "Enabled", QRect(136, 40, 88, 40));
        FormWidgets::Label(group, QString(), prefix + "SlopeLabel", QRect(16, 104, 116, 40));
        // An empty widget that only holds the place; the entry field is attached to it further
        // down, once the form is complete.
        placeholders[s] = FormWidgets::Placed<QWidget>(group, prefix + "Slope", QRect(134, 104, 142, 40));
        *buttons[s] = FormWidgets::Button(group, QString(), prefix + "Calibrate", QRect(16, 168, 208, 48));
    }
    QPushButton* cancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    QPushButton* ok = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    // Has to follow the creation of every named widget, which it looks up and uses without a null
    // test, and to come before the setCurrentIndex calls below, since it is what fills the two
    // combos.
    languageChange();
    connect(ok, &QPushButton::clicked, this, &CVRNalvePressureCalibration::onOkClick);
    connect(cancel, &QPushButton::clicked, this, &CVRNalvePressureCalibration::onCancelClick);
    connect(primarySensorCalibrate, &QPushButton::clicked, this, &CVRNalvePressureCalibration::onPrimaryCalibrateClick);
    connect(secondarySensorCalibrate, &QPushButton::clicked, this,
            &CVRNalvePressureCalibration::onSecondaryCalibrateClick);
    // activated is emitted for the user's choice only, not for setCurrentIndex, which is why the
    // constructor calls the two handlers itself after setting each combo.
    connect(primarySensorEnabled, QOverload<int>::of(&QComboBox::activated), this,
            &CVRNalvePressureCalibration::onUsePrimarySensorChange);
    connect(secondarySensorEnabled, QOverload<int>::of(&QComboBox::activated), this,
            &CVRNalvePressureCalibration::onUseSecondarySensorChange);

    SetTitle(tr("Swiftarm Pressure Calibration"));
    m_primary = new CLineEditX(this, QT_TR_NOOP("Enter Pressure Slope"));
    m_primary->Attach(placeholders[0], eMillivoltsPerPressure, 0, kSlopeDecimals);
    m_secondary = new CLineEditX(this, QT_TR_NOOP("Enter Pressure Slope"));
    m_secondary->Attach(placeholders[1], eMillivoltsPerPressure, 0, kSlopeDecimals);
    // Without preferences the form keeps its widgets and attached slope fields, but they are given
    // no range or stored value here.
    if (!g_pPreferences)
        return;
    CPreferences& p = *g_pPreferences;
    // "Yes" is item 0 and "No" item 1, so the flag turns round: enabled selects 0, disabled
    // selects 1.
    const int primaryIndex = p.m_nalvePressureSensorEnabled.Get() ? 0 : 1;
    primarySensorEnabled->setCurrentIndex(primaryIndex);
    onUsePrimarySensorChange(primaryIndex);
    const int secondaryIndex = p.m_nalveSecondPressureSensorEnabled.Get() ? 0 : 1;
    secondarySensorEnabled->setCurrentIndex(secondaryIndex);
    onUseSecondarySensorChange(secondaryIndex);
    // 150 mV/psi in mV/kPa when metric; otherwise the field itself shows per psi.
    const double upper = Metric() ? kImperialSlopeLimit * kKpaPerPsi : kImperialSlopeLimit;
    m_primary->SetRange(0.0, upper);
    m_primary->SetDouble(SlopeOf(p.m_nalvePresssureSlope.Get()), kSlopeDecimals);
    m_secondary->SetRange(0.0, upper);
    m_secondary->SetDouble(SlopeOf(p.m_nalveSecondPresssureSlope.Get()), kSlopeDecimals);
}

// Widgets are found by the object names the constructor gave them, built from the same prefix and
// ending. A name changed in one place only makes findChild return null, and the call on it
// crashes.
void CVRNalvePressureCalibration::languageChange()
{
    setWindowTitle(tr("Form1"));
    findChild<QGroupBox*>("primarySensorGroup")->setTitle(tr("Primary Sensor"));
    findChild<QGroupBox*>("secondarySensorGroup")->setTitle(tr("Secondary Sensor"));
    for (const char* prefix : {"primarySensor", "secondarySensor"}) {
        findChild<QLabel*>(QString(prefix) + "EnabledLabel")->setText(tr("Enabled"));
        findChild<QLabel*>(QString(prefix) + "SlopeLabel")->setText(tr("Pressure Slope"));
        findChild<QPushButton*>(QString(prefix) + "Calibrate")->setText(tr("Recalibrate"));
    }
    for (QComboBox* combo : {primarySensorEnabled, secondarySensorEnabled}) {
        // clear() loses the selection, so it is kept and put back. On the constructor's first call
        // the combo is still empty and the index is -1, which leaves nothing to restore.
        const int index = combo->currentIndex();
        combo->clear();
        combo->addItems({tr("Yes"), tr("No")});
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
    findChild<QPushButton*>("cancelButton")->setText(tr("Cancel"));
    findChild<QPushButton*>("okButton")->setText(tr("OK"));
}

// Item 0 is "Yes": only then can the slope be edited or recalibrated. The null test covers a call
// made before the constructor has created the field.
void CVRNalvePressureCalibration::onUsePrimarySensorChange(int index)
{
    primarySensorCalibrate->setEnabled(index == 0);
    if (m_primary)
        m_primary->setEnabled(index == 0);
}

// Same rule for the secondary sensor. Disabling only greys the field: StoreSensor still reads and
// stores its slope, so a sensor switched off keeps its figure.
void CVRNalvePressureCalibration::onUseSecondarySensorChange(int index)
{
    secondarySensorCalibrate->setEnabled(index == 0);
    if (m_secondary)
        m_secondary->setEnabled(index == 0);
}

// Writes one sensor's flag and slope and leaves the other's keys alone, so that Calibrate can
// store its own sensor without taking over edits to the other.
void CVRNalvePressureCalibration::StoreSensor(bool primary)
{
    if (!g_pPreferences)
        return;
    CPreferences& p = *g_pPreferences;
    const double slope = StoredSlope(GetSlopeField(primary)->GetDouble());
    const bool enabled = GetEnabledCombo(primary)->currentIndex() == 0;
    if (primary) {
        p.m_nalvePressureSensorEnabled.Set(enabled);
        p.m_nalvePresssureSlope.Set(slope);
    } else {
        p.m_nalveSecondPressureSensorEnabled.Set(enabled);
        p.m_nalveSecondPresssureSlope.Set(slope);
    }
}

void CVRNalvePressureCalibration::onOkClick()
{
    StoreSensor(true);
    StoreSensor(false);
    accept();
}

void CVRNalvePressureCalibration::onCancelClick()
{
    reject();
}

// Shared by both Recalibrate buttons; returns when the live dialog is closed.
void CVRNalvePressureCalibration::Calibrate(bool primary)
{
    // Stored before the dialog is made because its constructor has the driver reload its settings.
    // This happens without OK, so Cancel on the form afterwards does not take it back.
    StoreSensor(primary);
    NalvePressureCalibrateDialog form(this);
    // The dialog starts out on the primary sensor, so the choice must be made before exec() starts
    // the event loop that delivers the ticks.
    form.setUsePrimarySensor(primary);
    form.exec();
}

void CVRNalvePressureCalibration::onPrimaryCalibrateClick()
{
    Calibrate(true);
}

void CVRNalvePressureCalibration::onSecondaryCalibrateClick()
{
    Calibrate(false);
}

// -- Live calibration ---------------------------------------------------------

NalvePressureCalibrateDialog::NalvePressureCalibrateDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "NalvePressureCalibrateDialog", true)
{
    resize(640, 480);
    // Captions in one column at 118, the state, the reading and the gauge
    // figure in another at 310.
    FormWidgets::Label(this, QString(), "nalveState", QRect(118, 124, 144, 40));
    status = FormWidgets::Label(this, QString(), "status", QRect(310, 124, 160, 40));
    FormWidgets::Label(this, QString(), "measuredPressureLabel", QRect(118, 180, 180, 40));
    pressure = FormWidgets::Label(this, QString(), "pressure", QRect(310, 180, 64, 40));
    // The unit on the reading's line, a space after its figure (see
    // PlaceUnitAfterReading).
    pressureUnits = FormWidgets::Label(this, QString(), "pressureUnits", QRect(384, 180, 64, 40));
    FormWidgets::Label(this, QString(), "actualPressureLabel", QRect(118, 236, 144, 40));
    QWidget* setPoint = FormWidgets::Placed<QWidget>(this, "pressureSetPoint", QRect(310, 236, 110, 40));
    sendCalibration = FormWidgets::Button(this, QString(), "sendCalibration", QRect(290, 292, 150, 48));
    doneButton = FormWidgets::Button(this, QString(), "doneButton", QRect(512, 408, 113, 56));
    languageChange();
    // Sending stays off until a tick finds the driver connected.
    sendCalibration->setEnabled(false);
    connect(doneButton, &QPushButton::clicked, this, &NalvePressureCalibrateDialog::onDoneClick);
    connect(sendCalibration, &QPushButton::clicked, this, &NalvePressureCalibrateDialog::onSendCalibrationClick);
    connect(&m_timer, &QTimer::timeout, this, &NalvePressureCalibrateDialog::onTimerTick);

    SetTitle(tr("Swiftarm Pressure Calibration"));
    doneButton->setGeometry(500, 420, 128, 48);
    // The unit stands beside a reading only: none until the box reports one,
    // and until then the reading says it has none yet.
    pressure->setText(QStringLiteral("-"));
    pressureUnits->clear();
    // Looked up once. When there is no driver the ticks go on, but the state stays at
    // "Connecting..." and nothing can be sent.
    m_nalve = NalveForms::FindDriver();
    if (m_nalve)
        m_nalve->ReloadSettings();
    // May start before m_reading is made, as timeouts are delivered through the event loop and not
    // in the middle of the constructor.
    m_timer.start(kTickMs);
    m_reading = new CLineEditX(this, QT_TR_NOOP("Enter Pressure Reading"));
    m_reading->Attach(setPoint, ePressure, 0, 0);
    m_reading->SetRange(0.0, kMaxReadingKpa);
    m_reading->SetDouble(0.0, 0);
    m_usePrimary = true;
    m_warned = false;
}

void NalvePressureCalibrateDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    findChild<QLabel*>("nalveState")->setText(tr("Swiftarm State:"));
    status->setText(tr("Connecting..."));
    findChild<QLabel*>("measuredPressureLabel")->setText(tr("Measured Pressure:"));
    // Blank only until the next tick that shows a reading, which sets the unit again.
    pressureUnits->clear();
    findChild<QLabel*>("actualPressureLabel")->setText(tr("Actual Pressure:"));
    sendCalibration->setText(tr("Send Calibration"));
    doneButton->setText(tr("OK"));
}

// To be called after the reading's text has changed: going from "9" to "100" widens the figure,
// and the unit has to move right with it. Both widths come from the reading label's own font.
void NalvePressureCalibrateDialog::PlaceUnitAfterReading()
{
    // The reading's label as wide as its figure, the unit's a space after.
    const QFontMetrics metrics(pressure->font());
    pressure->resize(std::max(1, metrics.horizontalAdvance(pressure->text())), pressure->height());
    const int x = pressure->x() + metrics.horizontalAdvance(pressure->text() + QLatin1Char(' '));
    pressureUnits->move(std::max(x, pressure->x()), pressure->y());
}

void NalvePressureCalibrateDialog::setUsePrimarySensor(bool usePrimary)
{
    // Read afresh by each tick and by the send, so it decides both which pressure is shown and
    // which sensor is calibrated.
    m_usePrimary = usePrimary;
}

void NalvePressureCalibrateDialog::onDoneClick()
{
    accept();
}

void NalvePressureCalibrateDialog::onTimerTick()
{
    QString text = QStringLiteral("Connecting...");
    if (m_nalve) {
        // Stepped before the state and the pressure are read, so the display follows from this
        // tick's step.
        NalveForms::StepLocked(m_nalve);
        if (m_nalve->GetCommsState() == kConnected) {
            text = QStringLiteral("OK");
            // Once the warning has been given, connected ticks update only the state text; the
            // reading and the send button are left as they are for the rest of the dialog's life.
            if (!m_warned) {
                if (m_nalve->GetFirmwareVersion() == QLatin1String(kOldFirmware) && !m_usePrimary) {
                    // Set first: the ticks while the box is open skip this.
                    m_warned = true;
                    // The state is normally written at the end of the tick, but the message box
                    // holds this call up until it is closed, so "OK" is shown beforehand.
                    status->setText(text);
                    CMessageBox::Warning(this,
                                         tr("The Swiftarm connected has an old firmware version that is not capable "
                                            "of using the secondary pressure sensor, please upgrade."),
                                         CMessageBox::eOk);
                } else {
                    const double kpa = m_usePrimary ? m_nalve->GetPressure1() : m_nalve->GetPressure2();
                    // A pressure of 1e308 or more stands for no reading. It skips the unit
                    // conversion and the rounding, and ends up as "n/a" with no unit.
                    const double shown = kpa >= 1e308 ? kpa : CUnitsTranslation::Units().PressureToDisplay(kpa);
                    // To the tenth the driver can set against a gauge, whole
                    // figures without a point: 39.6 psi, 273 kPa, 100 psi.
                    const double tenths = kpa >= 1e308 ? kpa : std::round(shown * 10.0) / 10.0 + 0.0;
                    // Adding 0.0 to the rounded figure turns a negative zero into plain zero:
                    // -0.04 rounds to -0.0 and would otherwise print as "-0". Format 'g' drops
                    // trailing zeros, so 273.0 prints as "273" and 39.6 stays "39.6".
                    pressure->setText(kpa >= 1e308 ? tr("n/a") : QString::number(tenths, 'g', 6));
                    if (kpa >= 1e308)
                        pressureUnits->clear();
                    else
                        pressureUnits->setText(Metric() ? tr("kPa") : tr("psi"));
                    PlaceUnitAfterReading();
                    sendCalibration->setEnabled(true);
                }
            }
        } else {
            // A lost connection turns sending off again until a later tick shows a reading.
            sendCalibration->setEnabled(false);
        }
    } else {
        sendCalibration->setEnabled(false);
    }
    status->setText(text);
}

// Sends the gauge figure the operator entered, not the measured one, for the sensor being shown.
// The dialog stays open, so the figure can be corrected and sent again.
void NalvePressureCalibrateDialog::onSendCalibrationClick()
{
    if (m_nalve)
        m_nalve->SendPressureCalibration(m_reading->GetDouble(), m_usePrimary);
}
