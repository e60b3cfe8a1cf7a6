#include "core/GUI/RootWindow.h"

#include "core/Field/Field.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/FocusReturn.h"
#include "core/Forms/FieldManagement.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindowServices.h"
#include "platform/Paths.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/RunScreen.h"
#include "utilities/Sound.h"
#include "utilities/SoundManager.h"
#include "platform/SystemInfo.h"
#include "platform/kestro_util.h"

#include <QApplication>
#include <QTextDocument>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QThread>

#include <cstdint>

namespace {

const int kWidth = 640;
const int kHeight = 480;
// A second key within this time is ignored (except the brightness keys).
const qint64 kKeyRepeatMs = 999;
const qint64 kScreenshotGapMs = 2000;
const int kBacklightStep = 13;
const int kStopTimeoutMs = 5000;
const char* const kScreenshotFolder = "/mnt/cardext/Tillnav/Diagnostics/Screenshots";
const char* const kScreenshotSound = "/opt/Dravolt/Velcora/etc/mouseonscreen_alt.wav";
// Ids of which boxes play no alarm sound, and the ids that get the warning sound.
const int kQuietAlarmFirstId = SMessageBoxRequest::kSteeringMessageIdBase;
const int kQuietAlarmLastId = 57406;
const int kAlarmSoundId = 56517;
const int kSoundAlarm = 0;
const int kSoundWarning = 1;

std::function<qint64()>& ClockHook()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 MonotonicMs()
{
    static QElapsedTimer since;
    if (!since.isValid())
        since.start();
    // Offset so that "long ago" is never within a gap at the start.
    return since.elapsed() + 1000000;
}

bool HasModifier(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

// Plain text (no markup of its own) shown inside rich text: escaped, with its
// line breaks ("\n" and the message texts' "|") kept.
QString AsRichText(const QString& text)
{
    if (Qt::mightBeRichText(text))
        return text;
    QString rich = text.toHtmlEscaped();
    rich.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    rich.replace(QLatin1Char('|'), QStringLiteral("<br>"));
    return rich;
}

QByteArray LabelOrNull(const QString& label)
{
    return label.isEmpty() ? QByteArray("NULL") : label.toLocal8Bit();
}

// Automatic ids lie at or below the last automatic one; fixed ids above it.
bool IsFixedId(int id)
{
    return id > SMessageBoxRequest::kLastAutomaticRequestId;
}

} // namespace

CRootWindow* CRootWindow::s_pInstance = nullptr;

// Searched in this order; the first entry of a type wins.
const TMessageMapEntry<CRootWindow> CRootWindow::kMessageMap[] = {
    {kMessageBoxMessage, &CRootWindow::onMessageBoxEvent},
    {kHardwareEventMessage, &CRootWindow::onOpalisEvent},
    {kSettingChangeMessage, &CRootWindow::onSettingChangeEvent},
    {kAppStateMessage, &CRootWindow::onApplicationStateEvent},
    {kDisplayAlarmMessage, &CRootWindow::onAlarmEvent},
    {kCoreUIMessage, &CRootWindow::onCoreUIEvent},
    {kGPSEventMessage, &CRootWindow::onGPSEvent},
    {kButtonStateMessage, &CRootWindow::onHopperTestEvent},
    {kMessageBoxResultMessage, &CRootWindow::onMessageBoxResultEvent},
    {kSteeringNoticeMessage, &CRootWindow::onSteeringNotice},
};

CRootWindow::CRootWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_subscription(this)
{
    s_pInstance = this;
    setObjectName("Pelvan");
    setGeometry(0, 0, kWidth, kHeight);
    const qint64 now = Now();
    m_keyTime = now;
    m_screenshotTime = now;
    m_runTime = now;
    setFixedSize(size());

    g_Dispatcher.AddThreadUser();
    for (const auto& entry : kMessageMap)
        Subscribe(entry.m_Type);

    grabKeyboard();
    // A box that closes gives the focus back to the window under it.
    new CFocusReturn(this);
    m_bReady = true;

    // The card's state at start reaches this window (and every listener) as
    // the device thread would report it.
    if (GuiServices::IsCardDoorOpen())
        Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardDoorOpened));
    else if (!GuiServices::IsCardWritable())
        Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardAbsent));
}

CRootWindow::~CRootWindow()
{
    releaseKeyboard();
    UnsubscribeAll();
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CRootWindow* CRootWindow::Instance()
{
    return s_pInstance;
}

void CRootWindow::SetClock(std::function<qint64()> nowMs)
{
    ClockHook() = std::move(nowMs);
}

qint64 CRootWindow::Now() const
{
    const auto& clock = ClockHook();
    return clock ? clock() : MonotonicMs();
}

void CRootWindow::CreateWindows(CGUISubscriber* subscriber)
{
    if (m_pHomeWindow)
        return;
    m_pHomeWindow = new CHomeWindow(this);
    m_pHomeWindow->hide();
    m_pConfigScreen = new CConfigScreen(this);
    m_pConfigScreen->hide();
    m_pRunScreen = new CRunScreen(this, subscriber);
    m_pRunScreen->hide();
    m_pUploadWindow = GuiServices::MakeUploadWindow(this);
    m_pUploadWindow->hide();
    m_pFieldManagement = new FieldManagement(this);
    m_pFieldManagement->hide();
    // One event summary writer for the life of the program.
    m_pSummaryWriter = GuiServices::MakeSummaryWriter();
}

void CRootWindow::CloseField(bool writeSummary)
{
    if (GuiServices::AppState() != eFieldDefined)
        return;
    CField* field = GuiServices::Field();
    if (writeSummary && field && m_pSummaryWriter) {
        const QString text = tr("Saving Event Summary...") + "\n\n " + field->GetClientName() + "\n  " +
                             field->GetFarmName() + "\n   " + field->GetFieldName() + "\n    " +
                             field->GetEventName() + "\n\n" + tr("Please wait...");
        CMessageBox box(this, text, CMessageBox::eInformation, 0);
        box.setObjectName("summaryBox");
        box.show();
        box.repaint();
        const bool ready = m_bReady;
        m_bReady = false;
        m_pSummaryWriter->Write(field);
        m_bReady = ready;
        box.hide();
    }
    GuiServices::StateChange(eClosingField);
}

void CRootWindow::ShowWindow(CMainWindow* window)
{
    if (window == m_pCurrentWindow)
        return;
    if (m_pCurrentWindow)
        m_pCurrentWindow->hide();
    m_pCurrentWindow = window;
    if (!window)
        return;
    window->setGeometry(0, 0, kWidth, kHeight);
    // A screen that is a window of its own lies over the root window.
    const QPoint origin = window->isWindow() ? pos() : QPoint(0, 0);
    window->setGeometry(origin.x(), origin.y(), kWidth, kHeight);
    window->show();
}

bool CRootWindow::Subscribe(int messageType)
{
    return m_subscription.Subscribe(messageType);
}

bool CRootWindow::Unsubscribe(int messageType)
{
    return m_subscription.Unsubscribe(messageType);
}

void CRootWindow::UnsubscribeAll()
{
    m_subscription.UnsubscribeAll();
}

void CRootWindow::Publish(SThreadedMessagePtr message)
{
    g_Dispatcher.Publish(message);
}

void CRootWindow::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// ---------------------------------------------------------------------------
// Side bar

void CRootWindow::onConfigClick()
{
    if (m_pConfigScreen && IsCurrent(m_pConfigScreen)) {
        TakeScreenshot();
        return;
    }
    CProgramLog::Log(eLogDetail, "SideBar: Config");
    ShowWindow(m_pConfigScreen);
}

void CRootWindow::onSummaryClick()
{
    if (m_pFieldManagement && IsCurrent(m_pFieldManagement)) {
        TakeScreenshot();
        return;
    }
    CProgramLog::Log(eLogDetail, "SideBar: Data Management");
    if (GuiServices::ExternalCardReady()) {
        ShowWindow(m_pFieldManagement);
        if (m_pFieldManagement)
            m_pFieldManagement->updateButtonLocks();
    } else {
        CMessageBox::InformationCustom(this, tr("Data card is not ready."), tr("OK"));
    }
}

void CRootWindow::onUpgrade()
{
    if (GuiServices::OpenField().m_bOpen) {
        CMessageBox box(nullptr, tr("A firmware upgrade is not possible while a field is open."),
                        CMessageBox::eCritical, CMessageBox::eOk);
        box.exec();
        return;
    }
    ShowWindow(m_pUploadWindow);
}

void CRootWindow::onShutdown()
{
    Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareShutdownRequest));
}

void CRootWindow::onCardDoorClick() {}

void CRootWindow::onRemoteLogClick() {}

void CRootWindow::onBrightnessUpClick()
{
    changeBacklightLevel(kBacklightStep);
}

void CRootWindow::onBrightnessDownClick()
{
    changeBacklightLevel(-kBacklightStep);
}

void CRootWindow::changeBacklightLevel(int delta)
{
    int level = 128;
    int code = ox_kestro_backlight_level_get(&level);
    if (code != 0)
        CProgramLog::Log(eLogError, "ox_kestro_backlight_level_get returned %d with level = %d", code, level);
    const int wanted = qBound(0, level + delta, 255);
    code = ox_kestro_backlight_level_set(wanted);
    if (code != 0)
        CProgramLog::Log(eLogError, "ox_kestro_backlight_level_set returned %d with level = %d", code, wanted);
}

// ---------------------------------------------------------------------------
// Keys

void CRootWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys belong to the screens, not to a dialog over them. Without a
    // window manager (the board) no window is active once a box has closed:
    // the keys are the screens' then, unless a modal box that was never made
    // active is still up.
    const QWidget* active = QApplication::activeWindow();
    if (!active)
        active = QApplication::activeModalWidget();
    if (active && active != this && active->parentWidget() != this)
        return;

    const int key = event->key();
    const qint64 now = Now();
    const bool repeats = key == Qt::Key_F3 || key == Qt::Key_F4;
    // Only an accepted key restarts the time, so keys a second apart pass.
    if (now - m_keyTime <= kKeyRepeatMs && !repeats)
        return;
    m_keyTime = now;

    switch (key) {
    case Qt::Key_F1: onHomeClick(); break;
    case Qt::Key_F2: onConfigClick(); break;
    case Qt::Key_F3: onBrightnessUpClick(); break;
    case Qt::Key_F4: onBrightnessDownClick(); break;
    case Qt::Key_F5: onSummaryClick(); break;
    case Qt::Key_F6: onRunClick(); break;
    case Qt::Key_F7:
        Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardDoorOpened));
        break;
    case Qt::Key_F8:
        Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardDoorClosed));
        break;
    case Qt::Key_F9: onRemoteLogClick(); break;
    default: PublishKeyCommand(key, event->modifiers()); break;
    }
}

void CRootWindow::PublishKeyCommand(int key, Qt::KeyboardModifiers modifiers)
{
    int command = -1;
    switch (key) {
    case Qt::Key_Delete:
        if (HasModifier(modifiers))
            command = eKeyCommandDelete;
        break;
    case Qt::Key_Left: command = eKeyCommandLeft; break;
    case Qt::Key_Up:
    case Qt::Key_PageUp: command = eKeyCommandUp; break;
    case Qt::Key_Right: command = eKeyCommandRight; break;
    case Qt::Key_Down:
    case Qt::Key_PageDown: command = HasModifier(modifiers) ? eKeyCommandShiftDown : eKeyCommandDown; break;
    default: break;
    }
    if (command >= 0)
        Publish(MakeThreadedMessage<SThreadedMessage>(kKeyCommandMessage, command));
}

// ---------------------------------------------------------------------------
// Closing and the shut-down request

void CRootWindow::closeEvent(QCloseEvent* event)
{
    if (m_bClosed) {
        // The shut-down request has closed everything already.
        event->accept();
        return;
    }
    HandleCloseEvent(event);
}

void CRootWindow::onSettingChangeEvent(SThreadedMessagePtr message)
{
    // Sub-type 5: display alarms may show their box again; 10: a setting
    // that takes effect only when the system starts again.
    if (message->m_SubType == 5)
        m_bAlarmBoxShown = false;
    else if (message->m_SubType == eSettingRestartNeeded)
        RootServices::RestartSystem();
}

void CRootWindow::onApplicationStateEvent(SThreadedMessagePtr message)
{
    if (message->m_SubType == eFieldDefined)
        ClearMessageBoxes();
}

// ---------------------------------------------------------------------------
// Screenshots and the program log

void CRootWindow::TakeScreenshot()
{
    const qint64 now = Now();
    const bool tooSoon = now - m_screenshotTime <= kScreenshotGapMs;
    m_screenshotTime = now;
    if (tooSoon)
        return;
    // Without a ready card the folder would be made on the bare mount point.
    if (!GuiServices::ExternalCardReady()) {
        CProgramLog::Log(eLogWarning, "Screenshot not taken: the data card is not ready");
        return;
    }

    QElapsedTimer clock;
    clock.start();
    const QString sound = Platform::Path(kScreenshotSound);
    if (QFile::exists(sound)) {
        if (!m_pScreenshotSound)
            m_pScreenshotSound = std::make_unique<CSound>(sound);
        m_pScreenshotSound->play();
    }
    const qint64 t1 = clock.elapsed();
    const QString folder = Platform::Path(kScreenshotFolder);
    QDir().mkpath(folder);
    int number = 0;
    if (g_pPreferences) {
        number = g_pPreferences->m_snapNumber.Get();
        g_pPreferences->m_snapNumber.Set((number + 1) % 100);
    }
    const QString name = QString::asprintf("screenshot_%02d.png", number);
    const qint64 t2 = clock.elapsed();
    const qint64 t3 = t2;
    const QPixmap picture = grab(QRect(0, 0, kWidth, kHeight));
    const qint64 t4 = clock.elapsed();
    CProgramLog::Log(eLogInfo, "Recording %s", name.toLocal8Bit().constData());
    picture.save(folder + QLatin1Char('/') + name, "PNG");
    const qint64 t5 = clock.elapsed();
    CProgramLog::Log(eLogDebug, "Snapshot save time: %dms = %d+%d+%d+%d+%d", static_cast<int>(t5), static_cast<int>(t1),
                     static_cast<int>(t2 - t1), static_cast<int>(t3 - t2), static_cast<int>(t4 - t3),
                     static_cast<int>(t5 - t4));
}

void CRootWindow::CheckProgramLogWritable()
{
    if (!CProgramLog::LogFileExists() || CProgramLog::IsLogFileWritable())
        return;
    const QString text = tr("The program log on the data card can not be written to.") + "\n\n" +
                         tr("No logging will be recorded until the program log is writable.") + "\n\n" +
                         tr("This may indicate that the datacard needs reformatting.");
    CMessageBox box(nullptr, text, CMessageBox::eCritical, CMessageBox::eOk);
    box.exec();
}

// ---------------------------------------------------------------------------
// Message-box requests

void CRootWindow::onMessageBoxEvent(SThreadedMessagePtr message)
{
    const auto* data = static_cast<const SMessageBoxDataMessage*>(message.get());
    switch (message->m_SubType) {
    case SMessageBoxDataMessage::eShow:
        if (data->m_pRequest)
            ShowRequest(std::make_shared<SMessageBoxRequest>(*data->m_pRequest));
        break;
    case SMessageBoxDataMessage::eClose:
        CloseRequest(data->m_pCloseRequest);
        break;
    case SMessageBoxDataMessage::eEnded:
        break;
    default:
        CProgramLog::Log(eLogError, "UNKNOWN Message Box Event Type");
        break;
    }
}

void CRootWindow::ShowRequest(const std::shared_ptr<SMessageBoxRequest>& request)
{
    if (m_bClosed || m_bStopRequested) {
        // Stopping: no box may hold the stop up; the log keeps what it said.
        CProgramLog::Log(eLogInfo, "Shutting down: box not shown: %s %s", request->m_Heading.toLocal8Bit().constData(),
                         request->m_Text.toLocal8Bit().constData());
        return;
    }
    request->m_pBox = nullptr;
    const QString idText = request->m_IdText;
    auto existing = m_requests.find(idText);
    if (existing == m_requests.end()) {
        m_requests[idText] = SQueuedRequest {request, ++m_nArrivals};
    } else {
        // The requester updates its box: the new request takes the old one's
        // place; a box showing the old one makes way for it unanswered.
        const std::shared_ptr<SMessageBoxRequest> previous = existing->second.m_pRequest;
        existing->second = SQueuedRequest {request, ++m_nArrivals};
        if (previous && previous->m_pBox && idText == m_currentIdText) {
            m_bBoxReplaced = true;
            m_bClosedByRequest = false;
            static_cast<CMessageBox*>(previous->m_pBox)->reject();
            return;
        }
    }
    if (!m_pCurrentWindow)
        return;
    if (m_pCurrentWindow->DisplayMessageRequest(request))
        return;
    const bool alarm = IsDisplayAlarmRequestId(request->m_nRequestId);
    if (alarm && m_bAlarmBoxShown) {
        Publish(SMessageBoxDataMessage::Close(idText, 0));
        return;
    }
    const int id = request->m_nRequestId;
    if (request->m_IconKind == CMessageBox::eCritical || id == kAlarmSoundId) {
        if (id < kQuietAlarmFirstId || id > kQuietAlarmLastId)
            CSoundManager::Play(kSoundAlarm, false);
    } else if (id <= SMessageBoxRequest::kLastAutomaticRequestId) {
        CSoundManager::Play(kSoundWarning, false);
    }
    displayNotificationMessageBox(idText);
    if (alarm)
        m_bAlarmBoxShown = true;
}

void CRootWindow::CloseRequest(const std::shared_ptr<const SMessageBoxCloseRequest>& close)
{
    if (!close) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("BAD MESSAGE CLOSE POINTER");
        return;
    }
    // A close is kept even while no screen is shown (at start-up).
    if (m_pCurrentWindow)
        m_pCurrentWindow->RemoveMessageRequest(close);
    auto entry = m_requests.find(close->m_IdText);
    if (entry == m_requests.end())
        return;
    const std::shared_ptr<SMessageBoxRequest> request = entry->second.m_pRequest;
    if (request && request->m_pBox) {
        // The box ends in displayNotificationMessageBox, which shows the next.
        m_bClosedByRequest = true;
        static_cast<CMessageBox*>(request->m_pBox)->reject();
        return;
    }
    m_requests.erase(entry);
    Publish(MakeThreadedMessage<SMessageBoxResultMessage>(close->m_IdText.toInt(), close->m_nValue));
    ShowNextMessageBox();
}

std::shared_ptr<SMessageBoxRequest> CRootWindow::FindRequest(const QString& idText) const
{
    const auto entry = m_requests.find(idText);
    return entry == m_requests.end() ? nullptr : entry->second.m_pRequest;
}

CMessageBox* CRootWindow::GetCurrentBox() const
{
    const std::shared_ptr<SMessageBoxRequest> current = FindRequest(m_currentIdText);
    return current ? static_cast<CMessageBox*>(current->m_pBox) : nullptr;
}

void CRootWindow::displayNotificationMessageBox(const QString& idText)
{
    CProgramLog::Log(eLogTraceAll, "RootWindow::displayNotificationMessageBox( %s ) current %s ",
                     idText.toLocal8Bit().constData(), m_currentIdText.toLocal8Bit().constData());
    if (idText == m_currentIdText)
        return;
    if (!m_currentIdText.isEmpty()) {
        const auto currentEntry = m_requests.find(m_currentIdText);
        const auto newEntry = m_requests.find(idText);
        bool compare = true;
        if (currentEntry == m_requests.end()) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("CURRENT MESSAGE BOX REQUEST NOT FOUND IN DICTIONARY");
            compare = false;
        } else if (!currentEntry->second.m_pRequest) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("CURRENT MESSAGE BOX REQUEST DATA IS INVALID");
            compare = false;
        }
        if (newEntry == m_requests.end()) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("NEW MESSAGE BOX REQUEST NOT FOUND IN DICTIONARY");
            compare = false;
        } else if (!newEntry->second.m_pRequest) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("NEW MESSAGE BOX REQUEST DATA IS INVALID");
            compare = false;
        }
        if (compare) {
            const SMessageBoxRequest& current = *currentEntry->second.m_pRequest;
            const SMessageBoxRequest& next = *newEntry->second.m_pRequest;
            CProgramLog::Log(eLogVerbose, "displayNotificationMessageBox( %s ) new icon %d current %d",
                             idText.toLocal8Bit().constData(), next.m_IconKind, current.m_IconKind);
            if (current.m_bKeep || next.m_IconKind < current.m_IconKind)
                return; // the new one waits
            if (current.m_pBox) {
                m_bBoxReplaced = true;
                m_bClosedByRequest = false;
                static_cast<CMessageBox*>(current.m_pBox)->reject();
                return; // the running box ends and the next one is shown
            }
            if (m_requests.size() > 1)
                CProgramLog(__LINE__, __FILE__).LogAndAssert("CURRENT MESSAGE BOX POINTER NOT FOUND");
        }
    }
    if (m_bBoxReplaced)
        return;
    if (m_requests.empty()) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("NO MESSAGE BOX REQUEST TO DISPLAY");
        return;
    }
    const std::shared_ptr<SMessageBoxRequest> request = FindRequest(idText);
    if (!request) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("NO MESSAGE BOX REQUEST TO NOT FOUND");
        return;
    }

    m_currentIdText = idText;
    CMessageBox* box = createMessageBox(*request);
    // Further requests arrive in this nested loop and come back here.
    const int result = box->exec();

    if (!m_bBoxReplaced) {
        Publish(MakeThreadedMessage<SSingleIntMessage>(kMessageBoxMessage, SMessageBoxDataMessage::eEnded,
                                                       request->m_nRequestId));
        if (!m_bClosedByRequest)
            Publish(MakeThreadedMessage<SMessageBoxResultMessage>(request->m_nRequestId, ResultIndex(result)));
        const auto entry = m_requests.find(request->m_IdText);
        if (entry != m_requests.end() && entry->second.m_pRequest == request)
            m_requests.erase(entry);
    }
    delete box;
    request->m_pBox = nullptr;
    m_bBoxReplaced = false;
    m_bClosedByRequest = false;
    if (m_currentIdText == request->m_IdText)
        m_currentIdText.clear();
    ShowNextMessageBox();
}

int CRootWindow::ResultIndex(int execResult)
{
    switch (execResult) {
    case 0: return -1;
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default:
        CProgramLog(__LINE__, __FILE__).LogAndAssert("UNEXPECTED BUTTON PRESS RETURNED BY MESSAGE BOX");
        return execResult;
    }
}

CMessageBox* CRootWindow::createMessageBox(SMessageBoxRequest& request)
{
    const QString text = "<b>" + AsRichText(request.m_Heading) + "</b><br><br>" + AsRichText(request.m_Text);
    int ids[3] = {1, 0, 0};
    if (!request.m_Button0Label.isEmpty()) {
        ids[1] = request.m_Button1Label.isEmpty() ? 0 : 2;
        ids[2] = request.m_Button2Label.isEmpty() ? 0 : 3;
    } else {
        if (!request.m_Button1Label.isEmpty())
            PelvanAssertFailed("((QString&)pMessageBoxRequest->m_Button1Label).length() == 0", __FILE__, __LINE__);
        if (!request.m_Button2Label.isEmpty())
            PelvanAssertFailed("((QString&)pMessageBoxRequest->m_Button2Label).length() == 0", __FILE__, __LINE__);
    }
    CProgramLog::Log(eLogTrace2, "CRootWindow::createMessageBox( \"%s\" \"%s\" \"%s\" )",
                     LabelOrNull(request.m_Button0Label).constData(), LabelOrNull(request.m_Button1Label).constData(),
                     LabelOrNull(request.m_Button2Label).constData());
    auto* box = new CMessageBox(nullptr, text, request.m_IconKind, ids[0], ids[1], ids[2]);
    CProgramLog::Log(eLogTrace2, "Message Box Request %s 0x%08X", request.m_IdText.toLocal8Bit().constData(),
                     static_cast<unsigned int>(reinterpret_cast<quintptr>(box) & 0xffffffffu));
    QString logged = request.m_Heading + request.m_Text;
    logged.replace(QLatin1Char('\n'), QLatin1Char('|'));
    if (m_messageLog.ShouldLog(request.m_IdText, logged))
        CProgramLog::Log(eLogVerbose, "Message Box: %s", logged.left(55).toLocal8Bit().constData());
    if (ids[1] != 0 || !request.m_Button0Label.isEmpty()) {
        if (!request.m_Button0Label.isEmpty())
            box->SetButtonText(1, request.m_Button0Label);
        if (ids[1] != 0)
            box->SetButtonText(2, request.m_Button1Label);
        if (ids[2] != 0)
            box->SetButtonText(3, request.m_Button2Label);
    }
    request.m_pBox = box;
    return box;
}

// The most important request first: the higher icon kind; then the fixed
// ids of the system's own boxes, the greater number first; then the
// automatic ones, the latest first.
std::shared_ptr<SMessageBoxRequest> CRootWindow::NextRequest() const
{
    const SQueuedRequest* best = nullptr;
    for (const auto& entry : m_requests) {
        const SQueuedRequest& candidate = entry.second;
        if (!candidate.m_pRequest)
            continue;
        if (!best) {
            best = &candidate;
            continue;
        }
        const SMessageBoxRequest& a = *candidate.m_pRequest;
        const SMessageBoxRequest& b = *best->m_pRequest;
        bool before;
        if (a.m_IconKind != b.m_IconKind)
            before = a.m_IconKind > b.m_IconKind;
        else if (IsFixedId(a.m_nRequestId) != IsFixedId(b.m_nRequestId))
            before = IsFixedId(a.m_nRequestId);
        else if (IsFixedId(a.m_nRequestId) && a.m_nRequestId != b.m_nRequestId)
            before = a.m_nRequestId > b.m_nRequestId;
        else
            before = candidate.m_nArrival > best->m_nArrival;
        if (before)
            best = &candidate;
    }
    return best ? best->m_pRequest : nullptr;
}

void CRootWindow::ShowNextMessageBox()
{
    if (m_requests.empty())
        return;
    const std::shared_ptr<SMessageBoxRequest> next = NextRequest();
    if (!next) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("NEXT MESSAGE BOX REQUEST TO NOT FOUND");
        return;
    }
    if (m_pCurrentWindow && !m_pCurrentWindow->DisplayMessageRequest(next))
        displayNotificationMessageBox(next->m_IdText);
}

void CRootWindow::ClearMessageBoxes()
{
    if (CMessageBox* box = GetCurrentBox())
        box->reject();
    if (m_pCurrentWindow)
        m_pCurrentWindow->RemoveMessageRequest(std::make_shared<const SMessageBoxCloseRequest>(QString(), -1));
    m_requests.clear();
}
