/*
 * Walks the operator through a measurement that the controller carries out, driven by two inputs:
 * button presses and the controller's answers to a request sent every kPollMs. The buttons send
 * command codes and advance m_nStep, but leave the screen alone; each accepted answer updates the
 * bias fields and redraws the page through setStep. The end of the run is recognised in OnSXEvent
 * from the change of the reported state, not from a button. Destruction ends the polling.
 */
#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalWizardParts.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace CalibrationWizard;

namespace {

// Serves as the default object name and as the translation context of the tables below. It must
// equal the literal inside BIAS_TEXT, or the lookups in setStep find no translation.
const char kContext[] = "CSteerlineCalELCManualOverrideDialog";

#define BIAS_TEXT(text) QT_TRANSLATE_NOOP("CSteerlineCalELCManualOverrideDialog", text)
// Indexed by step, like kCaptions. The handlers go from step 2 straight to step 4 when the run
// completes, and entry 3 repeats the text of entry 2.
const char* const kInstructions[CSteerlineCalELCManualOverrideDialog::kLastStep + 1] = {
    BIAS_TEXT("Place Vehicle in Park and Press Next"),
    BIAS_TEXT("Release Steering Wheel and Press Next"),
    BIAS_TEXT("Calibration In Progress - Please Wait"),
    BIAS_TEXT("Calibration In Progress - Please Wait"),
    BIAS_TEXT("Calibration Complete - Press Restart to Perform Calibration Again"),
};
const char* const kCaptions[CSteerlineCalELCManualOverrideDialog::kLastStep + 1] = {
    BIAS_TEXT("Next >>"), BIAS_TEXT("Next >>"), BIAS_TEXT("Wait"), BIAS_TEXT("Wait"), BIAS_TEXT("Restart"),
};
#undef BIAS_TEXT

constexpr int kCommandPark = 0;
constexpr int kCommandLeave = 1;
constexpr int kCommandMeasure = 2;
constexpr int kCommandKeep = 3;
constexpr int kStateIdle = 1;

const TMessageMapEntry<CSteerlineCalELCManualOverrideDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalELCManualOverrideDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalELCManualOverrideDialog::OnSXEvent},
};

QLineEdit* MakeBiasField(QWidget* parent, const char* name, int y)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(240, y, 160, 36);
    field->setFont(kFontHelvetica18);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

} // namespace

CSteerlineCalELCManualOverrideDialog::CSteerlineCalELCManualOverrideDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : kContext)
{
    pushButtonNext = MakeButton(this, "pushButtonNext", 240, 340, 128, 48);
    pushButtonNext->setFixedSize(128, 48);
    textLabelNewBias = MakeLabel(this, "textLabelNewBias", 110, 180, 130, 40);
    textLabelCurrentBias = MakeLabel(this, "textLabelCurrentBias", 110, 240, 130, 40);
    pushButtonOK = MakeButton(this, "pushButtonOK", 500, 420, 128, 48);
    pushButtonCancel = MakeButton(this, "pushButtonCancel", 10, 420, 128, 48);
    textLabelInstructions = MakeLabel(this, "textLabelInstructions", 40, 40, 570, 80);
    lineEditNewBias = MakeBiasField(this, "lineEditNewBias", 179);
    lineEditCurrentBias = MakeBiasField(this, "lineEditCurrentBias", 239);
    setFixedSize(640, 480);
    // The title has to exist before init hands it to SetTitle.
    languageChange();
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalELCManualOverrideDialog::onButtonCancel);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalELCManualOverrideDialog::onButtonNext);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalELCManualOverrideDialog::onButtonOK);
    init();
}

CSteerlineCalELCManualOverrideDialog::~CSteerlineCalELCManualOverrideDialog()
{
    destroy();
}

void CSteerlineCalELCManualOverrideDialog::init()
{
    SetTitle(windowTitle());
    // This draws the first page only; m_nStep gets its 0 from its initialiser.
    setStep(0);
    // 0 stands for "no state seen yet", which OnSXEvent relies on to ignore an idle state in the
    // first answer.
    m_nLastState = 0;
    m_fNewBias = 0.0f;
    m_fCurrentBias = 0.0f;
    m_pTimer = StartPolling(this, &CSteerlineCalELCManualOverrideDialog::onTimer, kPollMs);
}

void CSteerlineCalELCManualOverrideDialog::destroy()
{
    StopPolling(this, m_pTimer);
}

// The Next caption is set to that of the first step here; on a later step the next accepted answer
// restores the right one through setStep.
void CSteerlineCalELCManualOverrideDialog::languageChange()
{
    setWindowTitle(tr("Steerline Manual Override Calibration"));
    pushButtonNext->setText(tr("Next >>"));
    pushButtonOK->setText(tr("OK"));
    pushButtonCancel->setText(tr("Cancel"));
    textLabelNewBias->setText(tr("New Bias"));
    textLabelCurrentBias->setText(tr("Current Bias"));
}

void CSteerlineCalELCManualOverrideDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// Both fields start from the same value, shown with one decimal, until an answer replaces the
// texts with two decimals, for example 1.5 and then 1.50.
void CSteerlineCalELCManualOverrideDialog::setBias(float value)
{
    m_fNewBias = value;
    m_fCurrentBias = value;
    lineEditCurrentBias->setText(Number("%.1f", double(value)));
    lineEditNewBias->setText(Number("%.1f", double(value)));
}

// Draws the page for a step without storing it, so calling it does not move the wizard. The clamp
// keeps the table index in range: -1 draws step 0 and 7 draws step 4.
void CSteerlineCalELCManualOverrideDialog::setStep(int step)
{
    const int s = std::clamp(step, 0, kLastStep);
    textLabelInstructions->setText(QCoreApplication::translate(kContext, kInstructions[s]));
    pushButtonNext->setText(QCoreApplication::translate(kContext, kCaptions[s]));
    pushButtonOK->setEnabled(s == kLastStep);
    if (s == 0)
        pushButtonNext->show();
    // Steps 2 and 3 wait for the controller, so there is nothing for the operator to press.
    pushButtonNext->setEnabled(s == 0 || s == 1 || s == kLastStep);
}

void CSteerlineCalELCManualOverrideDialog::sendCalCommand(int code)
{
    PublishCommand(this, eSX_CalibrationELCManualOverrideCommand, GetController(), code);
}

void CSteerlineCalELCManualOverrideDialog::onTimer()
{
    PublishRequest(this, eSX_RequestCalibrationELCManualOverrideInfo, GetController());
}

void CSteerlineCalELCManualOverrideDialog::onButtonNext()
{
    // The new step is shown with the next answer of the controller.
    switch (m_nStep) {
    case 0:
        sendCalCommand(kCommandPark);
        m_nStep = 1;
        return;
    case 1:
        sendCalCommand(kCommandMeasure);
        m_nStep = 2;
        return;
    // A restart returns to the "release the wheel" page and sends nothing itself; the next press
    // sends the measure command again without repeating code 0.
    case kLastStep:
        m_nStep = 1;
        return;
    default:
        return;
    }
}

void CSteerlineCalELCManualOverrideDialog::onButtonOK()
{
    // Keep has to go out before leave, while the controller is still in the procedure. The button
    // is disabled before the last step, and the test covers a call that does not come from the
    // button.
    if (m_nStep == kLastStep)
        sendCalCommand(kCommandKeep);
    sendCalCommand(kCommandLeave);
    accept();
}

void CSteerlineCalELCManualOverrideDialog::onButtonCancel()
{
    sendCalCommand(kCommandLeave);
    reject();
}

void CSteerlineCalELCManualOverrideDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (message->m_SubType != eSX_CalibrationELCManualOverrideInfo)
        return;
    // A form handed a controller takes only that controller's answers.
    const int source = SourceOf(message);
    // An answer passes if the form has no particular controller, if the answer names none, or if
    // both name the same one.
    if (GetController() != eSteeringPurposeAny && source != eSteeringPurposeAny && source != GetController())
        return;
    const auto* r = RecordOf<SSX_CalibrationELCManualOverrideInfo>(message, kSteeringInfoMessage);
    if (!r)
        return;
    lineEditCurrentBias->setText(Number("%.2f", double(r->m_Value[0])));
    lineEditNewBias->setText(Number("%.2f", double(r->m_Value[1])));
    if (r->m_State != m_nLastState) {
        // Complete when the controller comes back to idle from its work.
        if (r->m_State == kStateIdle && m_nLastState != 0)
            m_nStep = kLastStep;
        m_nLastState = r->m_State;
    }
    // Drawn on every accepted answer, even with an unchanged state, because this is where a step
    // taken by onButtonNext becomes visible.
    setStep(m_nStep);
}
