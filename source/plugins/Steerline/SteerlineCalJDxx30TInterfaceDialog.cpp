/*
 * Starts and stops a calibration that the controller runs, with one button serving as both Begin
 * and Cancel. m_bRunning decides what a press means and whether the timer asks for a status.
 * OnSXEvent shows each accepted status text and, when the run is over, calls the button's handler
 * to go back to Begin. m_bSkipNextStatus drops one status after a press, since it may date from
 * before the command.
 */
#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalWizardParts.h"
#include "core/Bus/SteerlineMessages.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace CalibrationWizard;

namespace {

constexpr int kCommandStop = 0;
constexpr int kCommandBegin = 1;
constexpr std::uint32_t kStatusRunning = 1;

const TMessageMapEntry<cSteerlineCalJDxx30TInterfaceDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &cSteerlineCalJDxx30TInterfaceDialog::OnSXEvent},
    {kSteeringNoticeMessage, &cSteerlineCalJDxx30TInterfaceDialog::OnSXEvent},
};

} // namespace

cSteerlineCalJDxx30TInterfaceDialog::cSteerlineCalJDxx30TInterfaceDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : "cSteerlineCalJDxx30TInterfaceDialog")
{
    pushButtonOK = MakeButton(this, "pushButtonOK", 500, 420, 128, 48);
    pushButtonBeginCancel = MakeButton(this, "pushButtonBeginCancel", 260, 210, 130, 60);
    textLabelInstructions = MakeLabel(this, "textLabelInstructions", 70, 110, 510, 90);
    textLabelInstructions->setAlignment(Qt::AlignCenter);
    languageChange();
    setFixedSize(640, 480);
    connect(pushButtonBeginCancel, &QPushButton::clicked, this,
            &cSteerlineCalJDxx30TInterfaceDialog::onButtonBeginCancel);
    connect(pushButtonOK, &QPushButton::clicked, this, &cSteerlineCalJDxx30TInterfaceDialog::onButtonOK);
    init();
}

cSteerlineCalJDxx30TInterfaceDialog::~cSteerlineCalJDxx30TInterfaceDialog()
{
    destroy();
}

void cSteerlineCalJDxx30TInterfaceDialog::init()
{
    SetTitle(windowTitle());
    m_pTimer = StartPolling(this, &cSteerlineCalJDxx30TInterfaceDialog::onTimer, kPollMs, true);
    // One status request at once: the controller may still be running a
    // calibration of its own.
    m_bRunning = true;
    // onTimer() asks only while m_bRunning is set, hence the flag being raised around this call.
    onTimer();
    m_bRunning = false;
    // The reply to that request is to be shown, not dropped.
    m_bSkipNextStatus = false;
}

void cSteerlineCalJDxx30TInterfaceDialog::destroy()
{
    // Closing always stops the controller's calibration.
    sendCalCommand(kCommandStop);
    StopPolling(this, m_pTimer);
}

void cSteerlineCalJDxx30TInterfaceDialog::languageChange()
{
    setWindowTitle(tr("JD Steering Interface Calibration"));
    pushButtonOK->setText(tr("OK"));
    pushButtonBeginCancel->setText(tr("Begin"));
    textLabelInstructions->setText(tr("Please Wait..."));
}

void cSteerlineCalJDxx30TInterfaceDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void cSteerlineCalJDxx30TInterfaceDialog::sendCalCommand(int code)
{
    PublishCommand(this, eSX_CalibrationJDxx30TInterfaceCommand, GetController(), code);
}

void cSteerlineCalJDxx30TInterfaceDialog::onTimer()
{
    if (m_bRunning)
        PublishRequest(this, eSX_ReadCalibrationJDxx30TInterfaceInfo, GetController());
}

void cSteerlineCalJDxx30TInterfaceDialog::onButtonBeginCancel()
{
    if (!m_bRunning) {
        sendCalCommand(kCommandBegin);
        pushButtonBeginCancel->setText(tr("Cancel"));
        textLabelInstructions->setText(tr("Please Wait..."));
        m_bRunning = true;
        onTimer();
    } else {
        sendCalCommand(kCommandStop);
        pushButtonBeginCancel->setText(tr("Begin"));
        m_bRunning = false;
    }
    // Begin asks for a status at once, and the first one after a press is dropped: a status from
    // before the command, not yet 1, would otherwise make OnSXEvent stop the run just begun.
    m_bSkipNextStatus = true;
}

// Sends no stop itself; that follows from destroy() when the form is deleted.
void cSteerlineCalJDxx30TInterfaceDialog::onButtonOK()
{
    reject();
}

void cSteerlineCalJDxx30TInterfaceDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (message->m_SubType != eSX_CalibrationJDxx30TInterfaceInfo || SourceOf(message) != GetController())
        return;
    const auto* r = RecordOf<SSX_CalibrationJDxx30TInterfaceInfo>(message, kSteeringInfoMessage);
    if (!r)
        return;
    if (m_bSkipNextStatus) {
        m_bSkipNextStatus = false;
        return;
    }
    textLabelInstructions->setText(r->m_StatusText);
    if (r->m_Status != kStatusRunning) {
        // The run has ended: as Cancel does, also when none was going on.
        m_bRunning = true;
        // With the flag raised the handler takes its stop branch; with it false the call would
        // begin a new run. That branch leaves the instruction label alone, so the last status text
        // stays on the form.
        onButtonBeginCancel();
    }
}
