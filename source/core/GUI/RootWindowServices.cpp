// The root window's services that belong to no screen: display alarms, the
// time-zone notice, the RTK network id check of an opened field and the
// hopper test. All of it runs on the GUI thread.
#include "core/GUI/RootWindowServices.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindow.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Bus/SteeringInfo.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/ReceiverMessages.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <cstdlib>

namespace {

// Holds the one set of services shared by the RootServices functions. As a local static it exists
// from the first call on, so Install() never meets an unconstructed object; until then each
// function in it is empty, which is why the wrappers test before calling.
SRootServices& Services()
{
    static SRootServices services;
    return services;
}

// Radio network ids the receiver can be set to.
constexpr int kFirstRadioId = 1;
constexpr int kLastRadioId = 250;
constexpr int kLoggingSwitchedOn = 3;
// Sub-types handled by onHopperTestEvent. Stop is also published under kButtonStateMessage when a
// start is refused or a test ends.
constexpr int kHopperStart = 0;
constexpr int kHopperStop = 1;
constexpr qint64 kMsPerMinute = 60000;
constexpr double kRandMax = 2147483647.0;

// A steering manager's request to show its controller's faults (type 7)
// always carries the controller's serial-number text; the command that clears that
// controller's faults (type 8).
constexpr int kSteeringShowFaults = 6;
constexpr int kSteeringClearAllFaults = 48;
typedef SSteeringInfoMessage<QString> SSteeringShowFaultsMessage;

// A plain pointer kept outside the window, so a form can be set before a window exists.
// onSteeringNotice loads it once and then tests and calls that same copy.
std::atomic<CRootWindow::SteeringFaultForm> s_steeringFaultForm {nullptr};

// Both ends count as valid. 0, which RadioNetworkId() answers while nothing is installed, is
// outside, so an unknown radio id is never offered to a field.
bool IsRadioId(int id)
{
    return id >= kFirstRadioId && id <= kLastRadioId;
}

} // namespace

namespace RootServices {

// Replaces the whole set: a function left empty in the new set is empty afterwards, even if an
// earlier set had it.
void Install(const SRootServices& services)
{
    Services() = services;
}

// Puts an empty set back, which also destroys the installed function objects and whatever they
// captured. Later calls get the fallback answers again.
void Uninstall()
{
    Services() = SRootServices();
}

// The fallback is -1 rather than 0 on purpose of the callers' tests: onAlarmEvent acts on 0 (off)
// or above 0 (on), so -1 changes nothing in either direction.
int DisplayAlarmState(int alarm)
{
    return Services().displayAlarmState ? Services().displayAlarmState(alarm) : -1;
}

void SetDisplayAlarm(int alarm, bool active)
{
    if (Services().setDisplayAlarm)
        Services().setDisplayAlarm(alarm, active);
}

QString DisplayAlarmText(int alarm)
{
    return Services().displayAlarmText ? Services().displayAlarmText(alarm) : QString();
}

int RadioNetworkId()
{
    return Services().radioNetworkId ? Services().radioNetworkId() : 0;
}

bool IsRTKSelected()
{
    return Services().isRTKSelected ? Services().isRTKSelected() : false;
}

void RestartSystem()
{
    if (Services().restartSystem)
        Services().restartSystem();
}

void RunTimeSetup()
{
    if (Services().runTimeSetup)
        Services().runTimeSetup();
}

} // namespace RootServices

// ---------------------------------------------------------------------------
// Display alarms

void CRootWindow::onAlarmEvent(SThreadedMessagePtr message)
{
    // The sub-type says which record the message is.
    int alarm = -1;
    // The sub-type must be known before the cast, because the on and off records are different
    // types and static_cast checks nothing at run time.
    if (message->m_SubType == eDisplayAlarmOff)
        alarm = static_cast<const SSetAlarmOffMessage*>(message.get())->m_Alarm;
    else if (message->m_SubType == eDisplayAlarmOn)
        alarm = static_cast<const SSetAlarmOnMessage*>(message.get())->m_Alarm;
    else
        return;
    // The number comes from the bus and goes on to select a flag, a text and a box id, so it is
    // range-checked before any of these is touched.
    if (alarm < 0 || alarm >= kDisplayAlarmCount) {
        CProgramLog::Log(eLogError, "Display alarm event %d with alarm number %d ignored", message->m_SubType, alarm);
        return;
    }
    const int state = RootServices::DisplayAlarmState(alarm);
    // Switching off matters only for an alarm whose flag is set; a repeated off event, or one
    // without installed services, ends here and publishes no close.
    if (message->m_SubType == eDisplayAlarmOff) {
        if (state <= 0)
            return;
        RootServices::SetDisplayAlarm(alarm, false);
        // The close names the same id that ShowDisplayAlarm gave the box, here as text, which is
        // how the two are matched.
        Publish(SMessageBoxDataMessage::Close(QString::number(DisplayAlarmRequestId(alarm)), 0));
        return;
    }
    // Only the change from 0 to on raises a box. An alarm reported again while its flag is set
    // adds no second box, and -1 shows nothing.
    if (state != 0)
        return;
    RootServices::SetDisplayAlarm(alarm, true);
    ShowDisplayAlarm(alarm);
    // With either controller silent its last reported state no longer holds, so the status is
    // reset together with the alarm.
    if (alarm == eAlarmNoSteeringControllerComms || alarm == eAlarmNoImplementControllerComms)
        ResetSteeringStatus();
}

void CRootWindow::ShowDisplayAlarm(int alarm)
{
    SMessageBoxRequest request(CMessageBox::eCritical, RootServices::DisplayAlarmText(alarm), QString(), tr("OK"),
                               QString(), QString(), 0, 0);
    request.SetID(DisplayAlarmRequestId(alarm));
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

// Publishes a status record with kSX_NoState and zeros, which takes the place of the last real
// report for those who listen to it.
void CRootWindow::ResetSteeringStatus()
{
    Publish(MakeThreadedMessage<SSX_StatusInfoMessage>(kImplementSteeringInfoMessage, eSX_StatusInfo2, 1,
                                                       SSX_StatusInfo {kSX_NoState, 0, 0, 0, 0, 0, 0}));
}

void CRootWindow::SetSteeringFaultForm(SteeringFaultForm form)
{
    s_steeringFaultForm = form;
}

void CRootWindow::onSteeringNotice(SThreadedMessagePtr message)
{
    // The cast below is right only for this sub-type: other steering messages may carry another
    // record type than a QString.
    if (!message || message->m_SubType != kSteeringShowFaults)
        return;
    const auto* notice = static_cast<const SSteeringShowFaultsMessage*>(message.get());
    const int controller = notice->m_Source;
    const SteeringFaultForm form = s_steeringFaultForm.load();
    if (!form) {
        CProgramLog::Log(eLogWarning, "Steering faults of controller %d asked for, but no fault form is installed",
                         controller);
        return;
    }
    // One fault form at a time; a second request while it is open is the same.
    if (m_bSteeringFaultsShown)
        return;
    // The record pointer may be null; that case and an empty text both end in the controller's
    // word below.
    QString serial = notice->m_pRecord ? *notice->m_pRecord : QString();
    // Without a serial number the log's lines are told apart by the
    // controller's word, never shown all together.
    if (serial.isEmpty())
        serial = controller == 4 ? QStringLiteral("Implement") : QStringLiteral("Vehicle");
    // The form returns only once it is closed. Messages delivered while it is open can reach this
    // method again, so the flag must be set before the call and cleared right after it.
    m_bSteeringFaultsShown = true;
    const int result = form(controller, serial);
    m_bSteeringFaultsShown = false;
    // Only the controller whose faults were shown is cleared.
    if (result == QDialog::Accepted)
        Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, kSteeringClearAllFaults,
                                                            controller));
}

void CRootWindow::onCoreUIEvent(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    case kLoggingSwitchedOn: {
        // Logging again: a lasting alarm is shown again.
        int shown = -1;
        // One box at most: if both alarms are on, the steering controller's wins and the GPS one
        // is not shown again here.
        if (RootServices::DisplayAlarmState(eAlarmNoSteeringControllerComms) > 0)
            shown = eAlarmNoSteeringControllerComms;
        else if (RootServices::DisplayAlarmState(eAlarmNoGPSPositions) > 0)
            shown = eAlarmNoGPSPositions;
        if (shown >= 0) {
            // Called directly and not through onAlarmEvent, which would do nothing because the
            // alarm's flag is already set. The flag stays as it is.
            ShowDisplayAlarm(shown);
            ResetSteeringStatus();
        }
        break;
    }
    case eTimeZoneChanged: ShowTimeZoneNotice(); break;
    default: break;
    }
}

void CRootWindow::ShowTimeZoneNotice()
{
    QString text = tr("Your timezone appears to be incorrect.") + "\n\n" +
                   tr("Local time has been changed to %TIME%. If this is incorrect, press Edit.");
    // The time is filled in after translation, so a translated sentence can place it anywhere.
    // Five past seven in the morning reads 07:05.
    text.replace("%TIME%", QTime::currentTime().toString("hh:mm"));
    // The answer is the index of the button pressed: 0 is OK, 1 is Edit. Only Edit opens the time
    // setup.
    if (CMessageBox::QuestionCustom(nullptr, text, tr("OK"), tr("Edit"), QString()) == 1)
        RootServices::RunTimeSetup();
}

// ---------------------------------------------------------------------------
// RTK network id of the field and of the receiver's radio

void CRootWindow::onGPSEvent(SThreadedMessagePtr message)
{
    const int subType = message->m_SubType;
    const bool carriesRecord = subType <= eGPSSteeringImplementReport || subType == eGPSFieldNetworkId;
    if (!carriesRecord && subType != eGPSRadioConfirmed)
        return;
    // These sub-types carry a configuration record (the bus's convention).
    const auto* info = static_cast<const SGPSConfigurationInfoMessage*>(message.get());
    // For a confirmation that carries no record, info is never dereferenced, neither here nor
    // below; CheckOpenFieldNetworkId asks the services for the id instead.
    if (carriesRecord && !info->m_pInfo) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert(
            "boost::static_pointer_cast<SGPSConfigurationInfoMessage>(pEvent) FAILED");
        return;
    }
    if (subType == eGPSFieldNetworkId)
        AskFieldNetworkId(info->m_pInfo->m_RTKNetworkID);
    else if (subType == eGPSRadioConfirmed)
        CheckOpenFieldNetworkId();
}

// The field just opened carries its own network id.
void CRootWindow::AskFieldNetworkId(int fieldId)
{
    const int radioId = RootServices::RadioNetworkId();
    // The ids matter only while RTK corrections are in use, and equal ids leave nothing to choose.
    if (!RootServices::IsRTKSelected() || fieldId == radioId)
        return;
    QString text = tr("This field has a different RTK Network ID (%NET1%) from that currently active on your GPS "
                      "Receiver Radio (%NET2%).") +
                   "\n\n" + tr("Which Network ID do you want to use?");
    text.replace("%NET1%", QString::number(fieldId));
    text.replace("%NET2%", QString::number(radioId));
    // The buttons are the ids themselves. For field 12 and radio 45 they read "12" and "45", so
    // answer 0 keeps 12 and switches the radio, while 45 leads on to the second question.
    const int answer = CMessageBox::QuestionCustom(m_pCurrentWindow, text, QString::number(fieldId),
                                                   QString::number(radioId), QString());
    if (answer == 0) {
        // The receiver side switches the radio to the field's id.
        SGPSConfigurationInfo record;
        record.m_RTKNetworkID = fieldId;
        Publish(MakeThreadedMessage<SGPSConfigurationInfoMessage>(eGPSRootWindowNetworkId, record));
        return;
    }
    // The radio's id was chosen. It is offered to the field only when it lies in 1 to 250.
    if (!IsRadioId(radioId))
        return;
    QString update = tr("Do you want to update the field's Network ID (to %NET%)?");
    update.replace("%NET%", QString::number(radioId));
    const bool yes = CMessageBox::Question(nullptr, update, CMessageBox::eYes, CMessageBox::eNo) == CMessageBox::eYes;
    // The field is fetched after the boxes have closed and may be absent; the answer is then
    // dropped. A "no" is passed on too, as false.
    if (CField* field = GuiServices::Field())
        field->SetUseReceiverRTKNetId(yes);
}

// The radio confirmed its id while a field is open.
void CRootWindow::CheckOpenFieldNetworkId()
{
    CField* field = GuiServices::Field();
    if (!field || !field->IsOpen() || !RootServices::IsRTKSelected())
        return;
    const int radioId = RootServices::RadioNetworkId();
    const int fieldId = field->GetRTKNetId();
    if (radioId == fieldId || !IsRadioId(radioId))
        return;
    // A field with id 0 has none of its own to lose, so it takes the receiver's without a
    // question.
    if (fieldId == 0) {
        field->SetUseReceiverRTKNetId(true);
        return;
    }
    QString text = tr("The currently opened field has a different RTK Network ID (%NET1%) from that currently "
                      "active on your GPS Receiver Radio (%NET2%).") +
                   "\n\n" + tr("Do you want to update the field's Network ID ( to %NET3%)?");
    text.replace("%NET1%", QString::number(fieldId));
    text.replace("%NET2%", QString::number(radioId));
    text.replace("%NET3%", QString::number(radioId));
    field->SetUseReceiverRTKNetId(CMessageBox::Question(nullptr, text, CMessageBox::eYes, CMessageBox::eNo) ==
                                  CMessageBox::eYes);
}

// ---------------------------------------------------------------------------
// The hopper test

void CRootWindow::onHopperTestEvent(SThreadedMessagePtr message)
{
    // Stop is accepted in any state: during the delay, during the test or with nothing running.
    // The timers are created on first use, hence the null tests.
    if (message->m_SubType == kHopperStop) {
        m_hopperStart = -1;
        m_bHopperTestRunning = false;
        if (m_pHopperDelay)
            m_pHopperDelay->stop();
        if (m_pHopperTimer)
            m_pHopperTimer->stop();
        return;
    }
    if (message->m_SubType != kHopperStart || m_bHopperTestRunning)
        return;
    // Random taps reach every button of the display: only for an
    // administrator.
    if (!GuiServices::IsAdminMode()) {
        CProgramLog::Log(eLogWarning, "hopper test refused: administration mode is off");
        // Answers a refused start with a stop, so whoever shows the test as started learns that it
        // is not.
        Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, kHopperStop));
        return;
    }
    // Set before the delay begins, so that a second start during the delay is ignored instead of
    // restarting it.
    m_bHopperTestRunning = true;
    // Created and connected once, then reused; connecting at each start would make one timeout
    // call the slot several times. The window owns the timer.
    if (!m_pHopperDelay) {
        m_pHopperDelay = new QTimer(this);
        m_pHopperDelay->setSingleShot(true);
        connect(m_pHopperDelay, &QTimer::timeout, this, &CRootWindow::startHopperTest);
    }
    m_pHopperDelay->start(kHopperStartDelayMs);
}

void CRootWindow::startHopperTest()
{
    // Stopped during the delay, or started by hand without the mode.
    if (!GuiServices::IsAdminMode()) {
        CProgramLog::Log(eLogWarning, "hopper test refused: administration mode is off");
        return;
    }
    CProgramLog::Log(eLogWarning, "start hopper test");
    m_bHopperTestRunning = true;
    // Taken after the delay, so the delay does not count towards the test's duration.
    m_hopperStart = Now();
    m_nHopperTaps = 0;
    if (!m_pHopperTimer) {
        m_pHopperTimer = new QTimer(this);
        connect(m_pHopperTimer, &QTimer::timeout, this, &CRootWindow::hopperTest);
    }
    m_pHopperTimer->start(kHopperTapPeriodMs);
}

void CRootWindow::hopperTest()
{
    // -1 means no test is running; a tick that still arrives after a stop must not tap.
    if (m_hopperStart < 0)
        return;
    int minutes = 60;
    if (g_pPreferences)
        minutes = g_pPreferences->m_hopperTestDuration.Get();
    // In 64 bits: the longest test (10^9 minutes) overflows 32.
    const qint64 durationMs = static_cast<qint64>(minutes) * kMsPerMinute;
    // With the default of 60 minutes the limit is 3,600,000 ms. The time is tested before the
    // mode, so a test that has run its course is reported as complete even if the mode has just
    // been switched off.
    if (Now() - m_hopperStart >= durationMs) {
        EndHopperTest();
        SMessageBoxRequest request(CMessageBox::eWarning, tr("Hopper Test Complete."), QString(), tr("OK"), QString(),
                                   QString(), 0, 0);
        Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
        return;
    }
    if (!GuiServices::IsAdminMode()) {
        CProgramLog::Log(eLogWarning, "hopper test ended: administration mode is off");
        EndHopperTest();
        return;
    }
    PostHopperTap();
}

// Stops the taps and tells the others. m_bHopperTestRunning is not touched here; the stop branch
// of onHopperTestEvent clears it.
void CRootWindow::EndHopperTest()
{
    if (m_pHopperTimer)
        m_pHopperTimer->stop();
    m_hopperStart = -1;
    Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, kHopperStop));
}

// One random tap: right of the screen a side-bar key, else a press and a
// release on the widget under the point (only inside an active modal).
void CRootWindow::PostHopperTap()
{
    const double r1 = std::rand();
    const double r2 = std::rand();
    // The offset and the remainder keep y within 0 to 479. With r1 at half of kRandMax: 240 + 420
    // = 660, and 660 % 480 = 180.
    const int y = static_cast<int>(r1 / kRandMax * 480.0 + 420.0) % 480;
    const int x = static_cast<int>(r2 / kRandMax * 720.0);
    if (x > 640) {
        QWidget* main = this;
        // The side bar is six keys of 80 pixels each: y = 180 gives 180 / 80 = 2, which is F3, and
        // y = 479 gives F6. postEvent takes ownership of the event, so it must be on the heap and
        // is not deleted here.
        QCoreApplication::postEvent(main, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1 + y / 80, Qt::NoModifier,
                                                        QString(), false, 1));
        ++m_nHopperTaps;
        return;
    }
    const QPoint global(x, y);
    QWidget* target = QApplication::widgetAt(global);
    if (!target)
        return;
    // Posted events bypass Qt's own blocking of windows behind a modal one, so that rule is
    // applied by hand; such a tap is dropped and not counted.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && target->window() != modal)
        return;
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, QPointF(global),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // The held buttons differ from the press: after the release none is down, so NoButton is given
    // while LeftButton still names the one that changed.
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(global),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    ++m_nHopperTaps;
}
