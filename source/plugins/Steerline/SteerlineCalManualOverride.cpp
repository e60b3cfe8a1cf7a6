/*
 * Runs a slider whose whole-number positions stand for a threshold, and a status label fed by the
 * controller's messages. setThreshold picks the slider's range and scale; from then on
 * onSliderChange turns positions back into thresholds with that same scale, so the two have to
 * agree. A timer asks for the raw sensor values; an answer only stores a voltage, and the next
 * status message puts it on the label. OK compares the threshold now set with the one handed in to
 * choose how the dialog ends.
 */
#include "plugins/Steerline/SteerlineCalManualOverride.h"

#include "core/Bus/BusMessageTypes.h"
#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "core/GUI/MessageMap.h"
#include "core/Bus/SteeringInfo.h"
#include "plugins/Steerline/CalibrationSliderPosition.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// Kept plain and translated when the form shows them, so that they follow
// the language loaded at the time.
const char* const kInstructions = QT_TRANSLATE_NOOP(
    "CSteerlineCalManualOverride",
    "Move this control to adjust the sensitivity of the manual override feature. A higher value makes the manual "
    "override less sensitive to steering wheel movement. ");
const char* const kWarning = QT_TRANSLATE_NOOP(
    "CSteerlineCalManualOverride",
    "Warning: This calibration adjustment should only be made by qualified personnel. Misadjustment of this "
    "calibration setting could result in the failure of this critical safety feature.");

// The warning number in a status record that shows the override as active; any other number shows
// it as inactive.
constexpr int kWarningOverrideActive = 8;
// Red backs the warning text and an active override, blue an inactive one.
const QColor kRed(255, 0, 0);
const QColor kBlue(50, 82, 143);
// The display's yellow stands out under 4:1 from the red; black over 5:1.
const QColor kTextOnRed(0, 0, 0);

// Both kinds of message reach the same handler, which tells them apart by subtype.
const TMessageMapEntry<CSteerlineCalManualOverride> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalManualOverride::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalManualOverride::OnSXEvent},
};

// The label on the colour, its text in the given one.
void SetColours(QLabel* label, const QColor& background, const QColor& text)
{
    // Works on a copy of the label's own palette, so the roles not set here keep their colours.
    // The text colour is set for active and inactive windows only; a disabled label keeps its own.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, text);
    label->setPalette(palette);
    // A child label does not paint its Window colour by itself; without this the background would
    // not show.
    label->setAutoFillBackground(true);
}


} // namespace

CSteerlineCalManualOverride::CSteerlineCalManualOverride(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalManualOverride"));
    setFixedSize(640, 480);

    pushButtonCancel = new QPushButton(this);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    sliderSensitivity = new QSlider(Qt::Horizontal, this);
    sliderSensitivity->setObjectName(QStringLiteral("sliderSensitivity"));
    sliderSensitivity->setGeometry(100, 240, 420, 90);
    sliderSensitivity->setTickPosition(QSlider::TicksAbove);
    sliderSensitivity->setTickInterval(1);
    sliderSensitivity->setPageStep(3);
    textLabel2 = CalibrationWidgets::Label(this, "textLabel2", 50, 200, 150, 40);
    textLabelThresholdValue = CalibrationWidgets::Label(this, "textLabelThresholdValue", 530, 250, 90, 80);
    textLabelThresholdValue->setFont(kFontHelvetica18);
    textLabelOverrideActive = CalibrationWidgets::Label(this, "textLabelOverrideActive", 150, 350, 340, 50);
    textLabelOverrideActive->setFrameShape(QFrame::Box);
    textLabelOverrideActive->setAlignment(Qt::AlignCenter);
    textLabel3 = CalibrationWidgets::Label(this, "textLabel3", 480, 200, 140, 40);
    pushButtonOK = new QPushButton(this);
    pushButtonOK->setObjectName(QStringLiteral("pushButtonOK"));
    textLabelWarning = CalibrationWidgets::Label(this, "textLabelWarning", 30, 110, 570, 70);
    textLabelWarning->setFrameShape(QFrame::Panel);
    textLabelWarning->setWordWrap(true);
    textLabelWarning->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabelInstructions = CalibrationWidgets::Label(this, "textLabelInstructions", 30, 38, 570, 70);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Has to run before init, which takes the dialog's title from windowTitle and fills the
    // instruction and warning labels that languageChange clears.
    languageChange();
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalManualOverride::onButtonCancel);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalManualOverride::onButtonOK);
    // valueChanged also fires for moves made from code, so setThreshold has to allow for this slot
    // running in the middle of it.
    connect(sliderSensitivity, &QSlider::valueChanged, this, &CSteerlineCalManualOverride::onSliderChange);
    init();
}

CSteerlineCalManualOverride::~CSteerlineCalManualOverride()
{
    // Polling ends here, while the child widgets still exist; Qt deletes them later, in the base
    // destructors.
    destroy();
}

void CSteerlineCalManualOverride::init()
{
    SetTitle(windowTitle());
    CalibrationWidgets::UseSharedFont({pushButtonCancel, pushButtonOK, textLabel2, textLabel3, textLabelOverrideActive,
                                       textLabelWarning, textLabelInstructions});
    pushButtonOK->setGeometry(500, 420, 128, 48);
    pushButtonCancel->setGeometry(10, 420, 128, 48);
    pushButtonOK->setFocusPolicy(Qt::NoFocus);
    pushButtonCancel->setFocusPolicy(Qt::NoFocus);
    textLabelInstructions->setText(tr(kInstructions));
    textLabelWarning->setText(tr(kWarning));
    SetColours(textLabelWarning, kRed, kTextOnRed);
    // Both thresholds start equal, so OK ends as Rejected if no threshold was handed in and the
    // slider was not moved.
    m_InitialThreshold = m_CurrentThreshold = m_SensorVoltage = 0.0f;
    m_pTimer = CalibrationWidgets::StartPolling(this, &CSteerlineCalManualOverride::onTimer, kPollMs);
}

void CSteerlineCalManualOverride::destroy()
{
    CalibrationWidgets::StopPolling(this, m_pTimer);
}

void CSteerlineCalManualOverride::languageChange()
{
    setWindowTitle(tr("Steerline Manual Override Calibration"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
    textLabel2->setText(tr("High Sensitivity"));
    textLabel3->setText(tr("Low Sensitivity"));
    textLabelOverrideActive->setText(tr("Override Is Active"));
    textLabelThresholdValue->clear();
    textLabelWarning->clear();
    textLabelInstructions->clear();
}

// Shows a threshold and makes it the one that OK compares with. Up to and including 2.5 the slider
// works in tenths, positions 5 to 25, so 1.2 belongs at 12; above 2.5 it works in whole units,
// positions 3 to 15.
void CSteerlineCalManualOverride::setThreshold(float value)
{
    // Written first for the case where the slider is already at the right position: no
    // valueChanged comes then, and onSliderChange does not write the label.
    textLabelThresholdValue->setText(QString::asprintf("%.1f", static_cast<double>(value)));
    float lowest = 0.5f, highest = 2.5f, scale = 10.0f;
    if (value > 2.5f) {
        lowest = 3.0f;
        highest = 15.0f;
        scale = 1.0f;
    }
    // Set before the range, because setRange can move the slider and so run onSliderChange, which
    // divides by this scale.
    m_SliderScale = scale;
    // The cast cuts off the fraction; the small addition keeps a product that lands just under a
    // whole number from losing a step. 10 x 0.5 becomes 5.001 and is cut to 5.
    const int from = static_cast<int>(scale * lowest + 0.001f);
    const int to = static_cast<int>(scale * highest + 0.001f);
    sliderSensitivity->setRange(from, to);
    sliderSensitivity->setPageStep(1);
    const float scaled = scale * value;
    sliderSensitivity->setValue(CalibrationForm::ClampedPosition(static_cast<double>(scaled) + 0.5, from, to, from));
    // Stored last, because the slider moves above may have run onSliderChange and left a value in
    // slider steps here. A threshold of 1.23 thus stays 1.23, and OK without a move sees no
    // change.
    m_CurrentThreshold = value;
    m_InitialThreshold = value;
}

void CSteerlineCalManualOverride::onSliderChange()
{
    // Position 12 means 1.2 on the scale of 10 and 12 on the scale of 1.
    m_CurrentThreshold = static_cast<float>(sliderSensitivity->value()) / m_SliderScale;
    textLabelThresholdValue->setText(QString::asprintf("%.1f", static_cast<double>(m_CurrentThreshold)));
}

void CSteerlineCalManualOverride::onTimer()
{
    CalibrationWidgets::PublishRequest(this, eSX_ReadRawSensorInfo);
}

void CSteerlineCalManualOverride::onButtonOK()
{
    // An exact comparison: after moving the slider away and back, 1.2 compares equal again, while
    // a handed-in 1.23 has become 1.2 and counts as changed.
    if (m_CurrentThreshold != m_InitialThreshold)
        accept();
    else
        reject();
}

void CSteerlineCalManualOverride::onButtonCancel()
{
    reject();
}

void CSteerlineCalManualOverride::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalManualOverride::OnSXEvent(SThreadedMessagePtr message)
{
    // Read through the common base first, so that the source is checked before the subtype decides
    // which full type to cast to.
    const auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (info->m_Source != GetController())
        return;
    switch (message->m_SubType) {
    case eSX_StatusInfo:
    case eSX_StatusInfoChanged: {
        const auto& record = static_cast<const SSX_StatusInfoMessage*>(info)->m_pRecord;
        if (!record)
            return;
        QString text;
        if (record->m_WarningNumber == kWarningOverrideActive) {
            SetColours(textLabelOverrideActive, kRed, kTextOnRed);
            text = tr("Override Active");
        } else {
            // The text goes back to the dialog's own colour, since the active state had set it to
            // black.
            SetColours(textLabelOverrideActive, kBlue, palette().color(QPalette::WindowText));
            text = tr("Override Inactive");
        }
        // The scale tells the two ranges apart; it only takes the values 10 and 1, so the exact
        // comparison holds. The voltage is that of the last raw reading, 0.00 until one has come.
        if (m_SliderScale != 1.0f)
            text += QStringLiteral(" - ") + QString::asprintf("(%.2f V)", static_cast<double>(m_SensorVoltage));
        textLabelOverrideActive->setText(text);
        return;
    }
    // Only stores the voltage; the label changes with the next status message. Without a record
    // the earlier voltage stays.
    case eSX_RawSensorInfo:
        if (const auto& record = static_cast<const SSX_RawSensorInfoMessage*>(info)->m_pRecord)
            m_SensorVoltage = record->m_ManualOverride;
        return;
    default:
        return;
    }
}
