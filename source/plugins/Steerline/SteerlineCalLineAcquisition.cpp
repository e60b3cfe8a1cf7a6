/*
 * Turns an aggressiveness value into a slider position, a percentage and a check speed, and turns
 * slider moves back into a value. The constructor builds the widgets, fills in the texts and ends
 * with init, which starts the polling; the caller then hands its value to setLineAcquisition and
 * reads the result from lineAcquisition. m_Current follows the slider while m_Given keeps the
 * value handed in, and comparing the two decides how OK ends. Value and position run against each
 * other: position 8 stands for 6.25, position 33 for about 1.52.
 */
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"

#include "core/Bus/BusMessageTypes.h"
#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "core/Bus/MessagingProtocol.h"
#include "plugins/Steerline/CalibrationSliderPosition.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

const char* const kInstructions = QT_TRANSLATE_NOOP(
    "CSteerlineCalLineAcquisition", "Move this control to adjust the Line Acquisition speed of the vehicle. ");
const char* const kSpeedWarning = QT_TRANSLATE_NOOP(
    "CSteerlineCalLineAcquisition",
    "Warning: Vehicle Stability needs to be checked at %SPD% or at maximum engagement speed.");

// The value read as metres per second, in kilometres per hour.
constexpr double kKphPerValue = 3.6;
// Used in both directions, by setLineAcquisition to find the position and by onSliderChange to
// find the value, so that position 25 and value 2.0 belong together either way.
constexpr double kPositionTimesValue = 50.0;
// The speed to check at before the controller gives one: 5 mph.
constexpr double kCheckSpeedKph = 5.0 * CUnitsConverter::kKilometresPerMile;

// The warning with the speed in the driver's units.
QString SpeedWarning(double kph, int decimals)
{
    // Translated first and filled in second: the lookup needs the source text with %SPD% still in
    // it, and a translation has to keep that mark or no speed appears.
    return QCoreApplication::translate("CSteerlineCalLineAcquisition", kSpeedWarning)
        .replace(QStringLiteral("%SPD%"), CUnitsTranslation::Units().FormatSpeed(kph, decimals));
}


} // namespace

CSteerlineCalLineAcquisition::CSteerlineCalLineAcquisition(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalLineAcquisition"));
    setFixedSize(640, 480);
    textLabelInstructions = CalibrationWidgets::Label(this, "textLabelInstructions", 30, 40, 570, 60);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabel2 = CalibrationWidgets::Label(this, "textLabel2", 80, 140, 150, 40);
    textLabel3 = CalibrationWidgets::Label(this, "textLabel3", 490, 140, 140, 40);
    sliderSensitivity = new QSlider(Qt::Horizontal, this);
    sliderSensitivity->setObjectName(QStringLiteral("sliderSensitivity"));
    sliderSensitivity->setGeometry(100, 190, 420, 90);
    sliderSensitivity->setPageStep(3);
    sliderSensitivity->setTickPosition(QSlider::TicksAbove);
    sliderSensitivity->setTickInterval(1);
    textLabelPercentageValue = CalibrationWidgets::Label(this, "textLabelPercentageValue", 260, 250, 90, 80);
    textLabelPercentageValue->setFont(kFontHelvetica18);
    textLabelWarning = CalibrationWidgets::Label(this, "textLabelWarning", 20, 330, 570, 70);
    textLabelWarning->setFrameShape(QFrame::Panel);
    textLabelWarning->setWordWrap(true);
    textLabelWarning->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pushButtonCancel = new QPushButton(this);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    pushButtonOK = new QPushButton(this);
    pushButtonOK->setObjectName(QStringLiteral("pushButtonOK"));

    // Has to run before init: it sets the window title that init passes on, and it clears the
    // warning and writes a short instruction text, both of which init then replaces.
    languageChange();
    connect(sliderSensitivity, &QSlider::valueChanged, this, &CSteerlineCalLineAcquisition::onSliderChange);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalLineAcquisition::onButtonCancel);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalLineAcquisition::onButtonOK);
    init();
}

CSteerlineCalLineAcquisition::~CSteerlineCalLineAcquisition()
{
    // Stops the polling while this class is still whole, so that onTimer is not called on a partly
    // destroyed form.
    destroy();
}

void CSteerlineCalLineAcquisition::init()
{
    SetTitle(windowTitle());
    CalibrationWidgets::UseSharedFont(
        {textLabel2, textLabel3, textLabelInstructions, textLabelWarning, pushButtonOK, pushButtonCancel});
    pushButtonOK->setGeometry(500, 420, 128, 48);
    pushButtonCancel->setGeometry(10, 420, 128, 48);
    pushButtonOK->setFocusPolicy(Qt::NoFocus);
    pushButtonCancel->setFocusPolicy(Qt::NoFocus);
    textLabelInstructions->setText(tr(kInstructions));
    m_WarningText = SpeedWarning(kCheckSpeedKph, 0);
    textLabelWarning->setText(m_WarningText);
    // Equal from the start, so OK on a form that was given no value and whose slider was not moved
    // ends as Rejected.
    m_Current = m_Given = 0.0f;
    m_pTimer = CalibrationWidgets::StartPolling(this, &CSteerlineCalLineAcquisition::onTimer, kPollMs);
}

void CSteerlineCalLineAcquisition::destroy()
{
    CalibrationWidgets::StopPolling(this, m_pTimer);
}

void CSteerlineCalLineAcquisition::languageChange()
{
    setWindowTitle(tr("Steerline Line Acquisition"));
    textLabel2->setText(tr("Slow"));
    textLabel3->setText(tr("Fast"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
    textLabelInstructions->setText(tr("Line Acquisition"));
    textLabelPercentageValue->clear();
    textLabelWarning->clear();
}

void CSteerlineCalLineAcquisition::ShowPercentage()
{
    // Linear in the position: 8 gives 50 %, 25 gives 118 % and 33 gives 150 %.
    textLabelPercentageValue->setText(QString::asprintf("%.1d %%", 4 * sliderSensitivity->value() + 18));
}

void CSteerlineCalLineAcquisition::ShowWarning(float value)
{
    m_WarningText = SpeedWarning(static_cast<double>(value) * kKphPerValue, 1);
    textLabelWarning->setText(m_WarningText);
}

void CSteerlineCalLineAcquisition::setLineAcquisition(float value)
{
    // The range comes before the position because QSlider holds setValue to the range in force. It
    // also keeps 0 out of the division in onSliderChange.
    sliderSensitivity->setRange(kSlowest, kFastest);
    // 0 (no value known) and values too small for the range stand at the
    // fast end; the quotient is held to the range before it becomes an int.
    const double position =
        value == 0.0f ? kFastest : kPositionTimesValue / static_cast<double>(value) + 0.5;
    sliderSensitivity->setValue(CalibrationForm::ClampedPosition(position, kSlowest, kFastest, kFastest));
    ShowPercentage();
    // Must follow setValue: a slider moved by code also runs onSliderChange, which stores the
    // value of the whole position. Given 2.1, 50 / 2.1 + 0.5 is 24.3, so the slider stands at 24,
    // whose own value is 2.083; these lines put 2.1 back, and the warning is then worked out from
    // 2.1 as well.
    m_Current = value;
    m_Given = value;
    ShowWarning(value);
}

void CSteerlineCalLineAcquisition::onSliderChange()
{
    ShowPercentage();
    // Whole positions give uneven steps in the value: from 25 to 26 it falls from 2.0 to about
    // 1.923, and the speed in the warning from 7.2 to about 6.9 km/h.
    m_Current = static_cast<float>(kPositionTimesValue / sliderSensitivity->value());
    ShowWarning(m_Current);
}

void CSteerlineCalLineAcquisition::onTimer()
{
    CalibrationWidgets::PublishRequest(this, eSX_ReadRawSensorInfo);
}

void CSteerlineCalLineAcquisition::onButtonOK()
{
    // Compared exactly, which works because an untouched value is the very float that was given. A
    // given 2.0 is met again when the slider returns to 25; a given 2.1 lies between positions, so
    // moving away and back to 24 leaves 2.083 and counts as a change.
    if (m_Current != m_Given)
        accept();
    else
        reject();
}

void CSteerlineCalLineAcquisition::onButtonCancel()
{
    reject();
}
