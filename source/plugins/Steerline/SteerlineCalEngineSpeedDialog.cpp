/*
 * Derives a scale factor between the raw engine speed reported by the controller and the reading
 * on the vehicle's console. A timer requests the raw speed, OnSXEvent stores each answer and shows
 * it scaled, and onButtonNext switches between this live display and a field the operator can type
 * in. Accepting a typed value divides it by the latest raw speed, so the display then follows the
 * new factor. The caller hands in its factor after construction, since init resets it to 0, and
 * takes the result only when the dialog ends as Accepted.
 */
#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageMap.h"
#include "core/Bus/SteeringInfo.h"
#include "plugins/Steerline/CalibrationSliderPosition.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <climits>

namespace {

const TMessageMapEntry<CSteerlineCalEngineSpeedDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalEngineSpeedDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalEngineSpeedDialog::OnSXEvent},
};


} // namespace

CSteerlineCalEngineSpeedDialog::CSteerlineCalEngineSpeedDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalEngineSpeedDialog"));
    setFixedSize(640, 480);
    textLabelInstructions = new QLabel(this);
    textLabelInstructions->setObjectName(QStringLiteral("textLabelInstructions"));
    textLabelInstructions->setGeometry(40, 40, 550, 70);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    textLabel1->setGeometry(40, 140, 110, 40);
    // An empty widget that marks the place of the entry field; init attaches the real one to it.
    lineEditEngineRPM = new QWidget(this);
    lineEditEngineRPM->setObjectName(QStringLiteral("lineEditEngineRPM"));
    lineEditEngineRPM->setGeometry(170, 139, 160, 36);
    pushButtonNext = CalibrationWidgets::Button(this, "pushButtonNext", 170, 190);
    pushButtonCancel = CalibrationWidgets::Button(this, "pushButtonCancel", 10, 420);
    pushButtonOK = CalibrationWidgets::Button(this, "pushButtonOK", 500, 420);

    // This must precede init, which reads the window title and replaces the general instruction
    // and button texts with those of the first step.
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalEngineSpeedDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalEngineSpeedDialog::onButtonCancel);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalEngineSpeedDialog::onButtonNext);
    init();
}

CSteerlineCalEngineSpeedDialog::~CSteerlineCalEngineSpeedDialog()
{
    destroy();
}

void CSteerlineCalEngineSpeedDialog::init()
{
    SetTitle(windowTitle());
    CalibrationWidgets::UseSharedFont(
        {textLabel1, textLabelInstructions, pushButtonNext, pushButtonOK, pushButtonCancel});
    pushButtonNext->setFixedSize(128, 48);
    m_RPMEdit = new CLineEditX(this, tr("Enter Engine RPM Reading From Vehicle Console").toUtf8().constData());
    m_RPMEdit->Attach(lineEditEngineRPM, eIntegerOnly, 0, 0);
    m_RPMEdit->setEnabled(false);
    QPalette palette = m_RPMEdit->palette();
    // The field is disabled while it shows the live speed, so the disabled colours are set to
    // yellow to keep the reading legible.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 0));
    m_RPMEdit->setPalette(palette);
    m_RawRPM = 0.0f;
    // With a factor of 0 the live display stays at 0 whatever the engine does, until the caller
    // sets its factor or a reading is accepted.
    m_RPMScaleFactor = 0.0f;
    m_ShowLiveRPM = true;
    m_Calibrated = false;
    m_Step = 0;
    textLabelInstructions->setText(tr("Make sure that tractor is in Park and Press the Next button"));
    pushButtonNext->setText(tr("Next >>"));
    m_Timer = CalibrationWidgets::StartPolling(this, &CSteerlineCalEngineSpeedDialog::onTimer, kPollMs);
}

void CSteerlineCalEngineSpeedDialog::destroy()
{
    // Polling ends before the field is deleted, because OnSXEvent writes into that field.
    CalibrationWidgets::StopPolling(this, m_Timer);
    delete m_RPMEdit;
    m_RPMEdit = nullptr;
}

void CSteerlineCalEngineSpeedDialog::languageChange()
{
    setWindowTitle(tr("Steerline RPM Sensor Calibration"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonNext->setText(tr("Next >>"));
    textLabel1->setText(tr("Engine RPM"));
    pushButtonOK->setText(tr("OK"));
    textLabelInstructions->setText(tr("Instructions"));
}

void CSteerlineCalEngineSpeedDialog::onTimer()
{
    CalibrationWidgets::PublishRequest(this, eSX_ReadCalibrationEngineSpeedInfo);
}

void CSteerlineCalEngineSpeedDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalEngineSpeedDialog::OnSXEvent(SThreadedMessagePtr message)
{
    // The cast relies on kMessageMap, which routes just the two steering message types here. The
    // source must match the form's controller exactly.
    const auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (info->m_Source != GetController() || message->m_SubType != eSX_CalibrationEngineSpeedInfo)
        return;
    const auto& record = static_cast<const SSX_CalibrationEngineSpeedInfoMessage*>(info)->m_pRecord;
    if (!record)
        return;
    // Stored even while the display is frozen, so the factor is computed from the newest raw speed
    // and not from the one at the press of Change RPM. That is why the operator is told to hold
    // the throttle constant.
    m_RawRPM = record->m_RawRPM;
    // While the operator types, answers must not overwrite the entry.
    if (m_ShowLiveRPM) {
        // The 0.5 added below rounds to the nearest whole number: a scaled speed of 2199.6 goes in
        // as 2200.1 and shows as 2200.
        const float shown = m_RPMScaleFactor * m_RawRPM;
        // Held to the int range before the conversion (a garbled reading).
        m_RPMEdit->SetInt(
            CalibrationForm::ClampedPosition(static_cast<double>(shown) + 0.5, INT_MIN + 1, INT_MAX - 1, 0));
    }
}

// Step 0 is the parking instruction, step 1 the live display and step 2 the typed entry. After the
// first press the button alternates between steps 1 and 2, so a reading can be corrected
// repeatedly.
void CSteerlineCalEngineSpeedDialog::onButtonNext()
{
    switch (m_Step) {
    case 1:
        m_ShowLiveRPM = false;
        pushButtonNext->setText(tr("Accept RPM"));
        m_RPMEdit->setEnabled(true);
        m_Step = 2;
        return;
    case 2: {
        m_ShowLiveRPM = true;
        // A typed reading of 0 (or below) would make the factor 0 and blank
        // the engine speed for good: it leaves the factor as it was.
        const int reading = m_RPMEdit->GetInt();
        // A raw speed of 1600 with 2000 typed gives 1.25, and the next raw 1600 then shows as
        // 2000. The test on the raw speed prevents a division by zero when no speed has been
        // received or the engine stands still.
        if (m_RawRPM > 0.0f && reading > 0)
            m_RPMScaleFactor = static_cast<float>(reading) / m_RawRPM;
        // Set by each Accept RPM, including one whose reading left the factor alone; OK then ends
        // as Accepted with the earlier factor.
        m_Calibrated = true;
        pushButtonNext->setText(tr("Change RPM"));
        m_RPMEdit->setEnabled(false);
        m_Step = 1;
        return;
    }
    default:
        m_ShowLiveRPM = true;
        textLabelInstructions->setText(
            tr("Vary the engine throttle and verify that the RPM reading is close to the value shown on this "
               "screen. If it is not, hold the throttle constant and press the Change RPM button. Then press on "
               "the Engine RPM field, and enter the value seen on the vehicle's console. Otherwise press the OK "
               "button to close this screen."));
        pushButtonNext->setText(tr("Change RPM"));
        m_Step = 1;
        return;
    }
}

void CSteerlineCalEngineSpeedDialog::onButtonOK()
{
    if (m_Calibrated)
        accept();
    else
        reject();
}

// An accepted reading has already changed m_RPMScaleFactor by now, so it is the Rejected result
// that tells the caller to keep its own factor.
void CSteerlineCalEngineSpeedDialog::onButtonCancel()
{
    reject();
}
