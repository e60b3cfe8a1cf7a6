/*
 * Drives a disk fill as a small state machine: built, ready, filling, stopping. SetChannel picks
 * the channels and records their on/off state, StartFill switches them on and sends the request,
 * and HandleEvent then moves the fill along from the manager's events. A stop click, completion, a
 * control failure, the time-out and Leave all go through StopFill, so the recorded switch states
 * are written back in one place. StopFill also resets the status label to Ready, so a caller with
 * another result to show writes it after that call. The manager pointer may be null, and the
 * methods check it or rely on a state that implies it.
 */
#include "plugins/PDControl/FillDiskDialog.h"
#include "core/GUI/Pictures.h"

#include "core/GUI/MessageBox.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "plugins/PDControl/Material.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using CalibrationForm::Button;
using CalibrationForm::Label;

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CFillDiskDialog", text);
}

QString InstructionLines()
{
    return Tr("- Ensure implement is raised") + "\n" +
           Tr("- With brakes locked and transmission in PARK position, start engine") + "\n" +
           Tr("- Engage hydraulics and run engine at normal speed until hydraulic fluid is at operating temperature") +
           "\n" + Tr("- Press Start button");
}

// The master's channel alarm of a failed channel control: 1 in bits 20-21.
bool IsControlFailure(int alarmWord)
{
    // 0x00100000 gives 1 and is a failure; 0x00300000 gives 3 and is not, because both bits are
    // compared together.
    return ((alarmWord >> 20) & 3) == 1;
}

} // namespace

CFillDiskDialog::CFillDiskDialog(QWidget* parent, const char* name)
    : CBaseCalibrationDialog(parent, name ? name : "CFillDiskDialog", true)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    m_pIcon = Label(this, "channelMaterialIcon", QRect(10, top + 5, 40, 40));
    m_pIcon->setScaledContents(true);
    m_pDescription = Label(this, "descriptionLabel", QRect(60, top + 5, 300, 40), 16);
    m_pCombined = Label(this, "channelCombinedLabel", QRect(360, top + 5, 270, 50), 12, true);
    m_pCombined->setFont(kFontHelvetica12Bold);
    m_pCombined->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pStatus = Label(this, "statusLabel", QRect(10, top + 60, 620, 30), 14, true);
    m_pInstructions = CalibrationForm::Instructions(this, QRect(10, top + 95, 620, 158));
    m_pInstructions->setFont(kFontHelvetica12Bold);
    m_pCaution = CalibrationForm::Caution(this, QRect(10, top + 258, 620, CalibrationForm::kCautionHeight));
    m_pStartStop = Button(this, "startStopButton", QRect(10, 415, 140, 55));
    m_pOk = Button(this, "okButton", QRect(490, 415, 140, 55));
    // Sets generic captions first; ShowReady below replaces the status and the button text with
    // "Ready" and "Start", so it has to run after this call.
    languageChange();
    connect(m_pStartStop, &QPushButton::clicked, this, &CFillDiskDialog::onStartStopClick);
    connect(m_pOk, &QPushButton::clicked, this, &CFillDiskDialog::onOKClick);

    // Set-up.
    m_state = eStateBuilt;
    SetTitle(Tr("Fill Disk"));
    ShowReady();
    m_pKelto = CalibrationForm::FindKelto();
    m_pTimeoutTimer = new QTimer(this);
    m_pTimeoutTimer->setObjectName("fillTimeoutTimer");
    m_pTimeoutTimer->setInterval(kTimeoutCheckMs);
    connect(m_pTimeoutTimer, &QTimer::timeout, this, &CFillDiskDialog::onTimeout);
    m_pMasterSwitchTimer = new QTimer(this);
    m_pMasterSwitchTimer->setInterval(kMasterSwitchCheckMs);
    connect(m_pMasterSwitchTimer, &QTimer::timeout, this, &CFillDiskDialog::onTimeoutCheckMasterSwitch);
}

CFillDiskDialog::~CFillDiskDialog()
{
    // Covers a form destroyed without OK or reject, so that a running fill does not outlive it.
    Leave();
}

void CFillDiskDialog::languageChange()
{
    setWindowTitle(Tr("Fill Disk"));
    m_pDescription->setText(Tr("Channel Description"));
    m_pCombined->setText(Tr("Combined Channels"));
    m_pStatus->setText(Tr("Status"));
    m_pInstructions->setText(InstructionLines());
    m_pCaution->setText(CalibrationForm::CautionText());
    m_pStartStop->setText(Tr("Start/Stop"));
    m_pOk->setText(Tr("OK"));
}

void CFillDiskDialog::ShowReady()
{
    m_pStartStop->setText(Tr("Start"));
    m_pStatus->setText(Tr("Ready"));
    m_pOk->setEnabled(true);
    m_pInstructions->setText(InstructionLines());
}

void CFillDiskDialog::ShowStatus(const QString& text)
{
    m_pStatus->setText(text);
}

bool CFillDiskDialog::IsReady()
{
    // m_channelSet stays false when SetChannel returned early, so a cancelled set-up is never
    // ready even if the switch goes off later.
    return m_channelSet && m_pKelto && !m_pKelto->IsMasterSwitchOn();
}

void CFillDiskDialog::SetChannel(int channel)
{
    // Channels count from 0 here and from 1 in the log: an argument of 4 is logged as channel 5
    // and replaced by 0.
    if (channel < 0 || channel >= kChannels) {
        CProgramLog::Log(eLogWarning, "Fill disk: channel %d is none of the four, channel 1 taken", channel + 1);
        channel = 0;
    }
    m_state = eStateReady;
    m_channel = channel;
    m_runningReported = false;
    // Set true again only on the last line, so the early return below leaves the form unready.
    m_channelSet = false;
    if (m_pKelto && m_pKelto->IsMasterSwitchOn()) {
        // Has to run before Exec, because its ticks close the prompt once the switch goes off
        // while Exec is still waiting.
        m_pMasterSwitchTimer->start();
        m_pMasterSwitchDialog =
            new CMasterSwitchDialog(nullptr, CMessageBox::eRetry, CMessageBox::eCancel, m_pKelto);
        const int result = m_pMasterSwitchDialog->Exec();
        delete m_pMasterSwitchDialog;
        // onTimeoutCheckMasterSwitch tests this pointer, so it must not keep the deleted dialog.
        m_pMasterSwitchDialog = nullptr;
        m_pMasterSwitchTimer->stop();
        // The switch is read again because an answer other than Cancel does not prove that it is
        // off.
        if (result == CMessageBox::eCancel || m_pKelto->IsMasterSwitchOn())
            return;
    }
    CKeltoConfig config;
    m_pDescription->setText(config.GetChannelTitle(channel));
    const int materialType = config.GetChannelMaterialType(channel);
    m_pIcon->setPixmap(CMaterial::GetTypeIcon(materialType));
    QString channels = Tr("Fill Disks for Channels %CH%");
    QString rows = Tr("[Rows %ROW%]");
    bool marks[CKeltoConfig::kMaxChannels] = {false, false, false, false};
    for (bool& selected : m_selected)
        selected = false;
    // Both conditions must hold for a combined fill. With marks for channels 0 and 2, m_selected
    // becomes {true, false, true, false}; otherwise just the given channel is selected.
    if (config.GetUseVirtualChannels() &&
        config.FindChannelsWithMaterial(materialType, config.GetChannelMaterialName(channel), marks)) {
        channels.replace("%CH%", CKeltoConfig::FormatChannelList(marks).trimmed());
        rows.replace("%ROW%", config.FormatChannelRowRanges(marks).trimmed());
        m_pCombined->setText(channels + "<br>" + rows);
        m_pCombined->show();
        m_combined = true;
        for (int i = 0; i < kChannels; ++i)
            m_selected[i] = marks[i];
    } else {
        m_pCombined->hide();
        m_combined = false;
        m_selected[channel] = true;
    }
    // Snapshot that StopFill restores. It has to be taken before StartFill switches anything on;
    // without a manager each channel is recorded as on.
    for (int i = 0; i < kChannels; ++i)
        m_savedOn[i] = m_pKelto ? m_pKelto->IsChannelOn(i) : true;
    m_channelSet = true;
}

void CFillDiskDialog::onTimeoutCheckMasterSwitch()
{
    if (m_pKelto && m_pMasterSwitchDialog && !m_pKelto->IsMasterSwitchOn())
        m_pMasterSwitchDialog->Close();
}

void CFillDiskDialog::onStartStopClick()
{
    // Clicks in the built and stopping states fall through and do nothing.
    if (m_state == eStateReady)
        StartFill();
    else if (m_state == eStateFilling)
        StopFill();
}

void CFillDiskDialog::StartFill()
{
    if (!m_pKelto || !m_channelSet) {
        CProgramLog::Log(eLogWarning, "Fill disk: no product-control manager, nothing started");
        return;
    }
    // The refusal comes before any channel is switched, so nothing needs restoring and the state
    // stays ready.
    if (m_pKelto->GetWorkState() == 1) {
        CMessageBox::Warning(this, Tr("Please raise the implement first."), CMessageBox::eOk);
        return;
    }
    for (int i = 0; i < kChannels; ++i) {
        if (!m_combined && i != m_channel)
            continue;
        // Touches just the selected channels that are off; those already on need no change now or
        // at the restore.
        if (m_selected[i] && !m_pKelto->IsChannelOn(i))
            m_pKelto->SetChannelOn(i, true);
    }
    // Set before the request goes out, because HandleEvent drops status events in any other state.
    m_state = eStateFilling;
    m_fillStartMs = NowMs();
    m_pTimeoutTimer->start();
    m_pStatus->setText(Tr("Sending request"));
    m_pStartStop->setText(Tr("Stop"));
    m_pOk->setEnabled(false);
    m_runningReported = false;
    CProgramLog::Log(eLogDetail, "Fill disk: channel %d started (sub-element %d)", m_channel + 1, SubElement());
    // Channel index 2 alone asks for sub-element 3, a combined fill for 0. The form passes itself
    // here, and Leave later checks whether the manager still holds it.
    m_pKelto->StartFillDisk(SubElement(), this);
}

void CFillDiskDialog::StopFill()
{
    // While the stop and the switch calls run, this state makes HandleEvent ignore status events
    // and makes a click do nothing.
    m_state = eStateStopping;
    m_pTimeoutTimer->stop();
    m_runningReported = false;
    if (m_pKelto) {
        m_pKelto->StopFillDisk(false);
        // Goes over all four channels, not just the selected ones, and writes those that differ
        // from the snapshot.
        for (int i = 0; i < kChannels; ++i)
            if (m_pKelto->IsChannelOn(i) != m_savedOn[i])
                m_pKelto->SetChannelOn(i, m_savedOn[i]);
    }
    CProgramLog::Log(eLogDetail, "Fill disk: channel %d stopped", m_channel + 1);
    ShowReady();
    m_state = eStateReady;
}

bool CFillDiskDialog::HandleEvent(QEvent* event)
{
    if (!event)
        return false;
    const int number = KeltoEventNumber(event->type());
    // False hands the event back as not ours. The two known numbers are answered with true even
    // when their content is ignored.
    if (number != eKeltoChannelStatus && number != eKeltoChannelDetails)
        return false;
    if (m_state != eStateFilling)
        return true;
    if (number == eKeltoChannelStatus) {
        const auto* alarm = static_cast<const CChannelStatusEvent*>(event);
        if (alarm->m_channel == m_channel && IsControlFailure(alarm->m_stateWord)) {
            CProgramLog::Log(eLogWarning, "Fill disk: channel %d control failure, fill stopped", m_channel + 1);
            StopFill();
            // Written after StopFill, which would otherwise overwrite it with "Ready".
            m_pStatus->setText(Tr("Channel control failure"));
        }
        return true;
    }
    const auto* status = static_cast<const CChannelDetailsEvent*>(event);
    if (status->m_channel != m_channel)
        return true;
    int s = status->m_calibrationCommand;
    // The master echoes the display's commands (1000 and up) on the same
    // value: an echo is no status of the fill.
    if (s >= kFirstCommand)
        return true;
    // A starting status after a running one means the fill is over. For the sequence 0, 21, 0 the
    // first 0 repeats the request, 21 sets the flag and the last 0 is handled as 22. Without this
    // the last 0 would request another fill.
    if (s == kStatusStarting && m_runningReported)
        s = kStatusComplete;
    switch (s) {
    // Each starting status sends the request again, this time without the form. m_pKelto needs no
    // check, since StartFill enters the filling state only with a manager.
    case kStatusStarting: m_pKelto->StartFillDisk(SubElement(), nullptr); break;
    case kStatusRunning: m_runningReported = true; break;
    case kStatusComplete:
        m_runningReported = false;
        StopFill();
        break;
    default: break;
    }
    // s may have been changed to complete above, so the text matches the action taken; it also
    // replaces the "Ready" set by StopFill.
    m_pStatus->setText(s == kStatusStarting ? Tr("Starting") : GetStateText(s));
    return true;
}

void CFillDiskDialog::onTimeout()
{
    if (m_state != eStateFilling) {
        m_pTimeoutTimer->stop();
        return;
    }
    // Measured from the start of the fill and not extended by status events, so a fill still
    // reported as running also ends. At 29999 ms it goes on; the first tick at 30000 ms or later
    // stops it.
    if (NowMs() - m_fillStartMs < kFillTimeoutMs)
        return;
    CProgramLog::Log(eLogWarning, "Fill disk: channel %d timed out", m_channel + 1);
    StopFill();
    m_pStatus->setText(Tr("Timed out"));
}

void CFillDiskDialog::Leave()
{
    // Can run twice, for example from reject and then the destructor. The second time the state is
    // no longer filling, so the channels are not restored again.
    if (m_state == eStateFilling)
        StopFill();
    // Checks the holder first, so that a form the manager no longer holds does not stop another
    // one's fill.
    if (m_pKelto && m_pKelto->GetFillDiskDialog() == this)
        m_pKelto->StopFillDisk(true);
}

void CFillDiskDialog::onOKClick()
{
    // The button is disabled during a fill; this also covers a direct call of the slot.
    if (m_state == eStateFilling) {
        CProgramLog::Log(eLogDetail, "Fill disk: OK refused during a fill");
        return;
    }
    Leave();
    accept();
}

void CFillDiskDialog::reject()
{
    // Unlike OK, reject is not refused during a fill: it stops the fill and then closes.
    Leave();
    CBaseCalibrationDialog::reject();
}
