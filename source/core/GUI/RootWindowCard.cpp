// The root window's handling of the hardware events: the data-card door and
// the card (question before removal, safe unmount and eject, remount when it
// comes back, low space) and the orderly shut-down request.
//
// Every wait of the card road (before a removal, between the unmount
// attempts, between remount attempts) is a timer on the GUI thread, so the
// screen and the bus keep running meanwhile.

#include "core/GUI/RootWindow.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/kestro_util.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <ctime>

namespace {

const char* const kCardDevice = "/dev/hdc1";
const char* const kCardMountPoint = "/mnt/cardext";
const int kCardSlot = 1;
const int kUmountAttempts = 3;
// Remount failures in a row answered by another attempt before the box.
const int kRemountRetries = 4;
const double kBytesPerMegabyte = 1048576.0;
const double kLowSpaceMegabytes = 0.25;
// Windows closed in one pass of the stop request.
const int kCloseAttempts = 16;

CRootWindow::SCardTimings& Timings()
{
    static CRootWindow::SCardTimings timings;
    return timings;
}

long ProcessorClock()
{
    return static_cast<long>(std::clock());
}

} // namespace

void CRootWindow::SetCardTimings(const SCardTimings& timings)
{
    Timings() = timings;
}

CRootWindow::SCardTimings CRootWindow::CardTimings()
{
    return Timings();
}

void CRootWindow::PublishHardwareEvent(int subType)
{
    Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, subType));
}

void CRootWindow::onOpalisEvent(SThreadedMessagePtr message)
{
    const int subType = message->m_SubType;
    // The hopper test taps at random: the events that only show a screen or
    // a box wait for its end; the door, the card's removal and remount and
    // the shut-down request never do.
    const bool alwaysHandled = subType == eHardwareCardDoorOpened || subType == eHardwareCardDoorClosed ||
                               subType == eHardwareCardRemoveRequest || subType == eHardwareCardAbsent ||
                               subType == eHardwareCardRemount || subType == eHardwareShutdownRequest;
    if (IsHopperTestRunning() && !alwaysHandled)
        return;
    switch (subType) {
    case eHardwareDataManagementRequest: onSummaryClick(); break;
    case eHardwareCardDoorOpened: onDoorOpened(); break;
    case eHardwareCardDoorClosed: onDoorShut(); break;
    case eHardwareCardPresent:
        qDebug("CRootWindow::onOpalisEvent() eDataCardInserted");
        CProgramLog::Log(eLogDebug, "Data Card inserted");
        DeleteDataCardBox();
        ShowDataCardBox("\n\n\n" + tr("Please shut the door!"));
        break;
    case eHardwareCardRemoveRequest: onCardRemoveRequest(); break;
    case eHardwareCardAbsent: onCardRemoved(); break;
    case eHardwareCardRemount: onRemount(); break;
    case eHardwareCardSpaceLow: onSpaceWarning(); break;
    case eHardwareShutdownRequest: StopWhenUnwound(); break;
    default: break;
    }
}

void CRootWindow::onDoorOpened()
{
    qDebug("CRootWindow::onOpalisEvent() eDataCardDoorOpen");
    if (GuiServices::ExternalCardReady())
        CProgramLog::Log(eLogError, "CDeviceThread::externalCardReady() incorrect!!!");
    if (GuiServices::IsCardWritable()) {
        QString heading = tr("The data card door is open.") + "<br><br><br>" + tr("Do you wish to remove the card?");
        if (GuiServices::AppState() == eFieldDefined)
            heading += "<br><br>" + tr("The current field will be closed if you choose to remove the data card.");
        SMessageBoxRequest request(CMessageBox::eCritical, heading, QString(), tr("Yes"), tr("No"), QString(), 0, 0);
        request.SetID(kDataCardDoorQuestionId);
        request.SetKeep(true);
        m_bDoorQuestionAsked = true;
        Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
        return;
    }
    ShowDataCardBox("\n\n\n" + tr("Data Card door is open!") + "\n\n\n" +
                    tr("Please re-insert Data Card and shut the door to continue."));
}

void CRootWindow::onDoorShut()
{
    qDebug("CRootWindow::onOpalisEvent() eDataCardDoorShut");
    CProgramLog::Log(eLogDebug, "Data Card Door is shut");
    if (GuiServices::IsCardPresent() && !GuiServices::IsCardWritable()) {
        if (!m_bCardRemoved) {
            const int code = Platform::Shell::CardCtlInsert(kCardSlot);
            qDebug("system( \"cardctl insert 1\" ) returned %d", code);
            if (code != 0)
                CProgramLog::Log(eLogDetail, "cardctl insert failed!");
            qDebug("RootWindow  %ld publish eOpalisEvent, eRemountDataCard", ProcessorClock());
            PublishHardwareEvent(eHardwareCardRemount);
        } else if (RemountDataCard()) {
            m_nRemountAttempts = 0;
        } else {
            PublishRemountLater();
        }
        m_bCardRemoved = false;
        GuiServices::PrepareDataCard();
    }
    DeleteDataCardBox();
    // The question goes away unanswered: a close of a box never shown reports
    // its value as the answer, and no answer may start a removal now.
    m_bDoorQuestionAsked = false;
    Publish(SMessageBoxDataMessage::Close(QString::number(kDataCardDoorQuestionId), -1));
}

void CRootWindow::onCardRemoved()
{
    DeleteDataCardBox();
    qDebug("CRootWindow::onOpalisEvent() eDataCardRemoved");
    CProgramLog::Log(eLogDebug, "Data Card removed");
    m_bCardRemoved = true;
    ShowDataCardBox("\n\n\n" + tr("Data Card has been removed!") + "\n\n\n" +
                    tr("Please re-insert Data Card to continue."));
}

void CRootWindow::onRemount()
{
    qDebug("CRootWindow::onRemount() %ld eRemountDataCard  %ld", ProcessorClock(),
           static_cast<long>(CLOCKS_PER_SEC));
    if (RemountDataCard()) {
        m_nRemountAttempts = 0;
    } else if (m_nRemountAttempts > kRemountRetries) {
        CMessageBox box(nullptr,
                        tr("The data card has not been correctly mounted.") + "\n\n" +
                            tr("Please remove and insert again"),
                        CMessageBox::eCritical, CMessageBox::eOk);
        box.setObjectName("cardNotMountedBox");
        box.exec();
    } else {
        PublishRemountLater();
        ++m_nRemountAttempts;
    }
    GuiServices::PrepareDataCard();
}

// The next attempt goes out after a pause, so that a card slow to come up
// gets its time instead of five attempts within a few milliseconds.
void CRootWindow::PublishRemountLater()
{
    qDebug("RootWindow  %ld publish eOpalisEvent, eRemountDataCard", ProcessorClock());
    QTimer::singleShot(Timings().m_nRemountRetryMs, this, [this] { PublishHardwareEvent(eHardwareCardRemount); });
}

bool CRootWindow::RemountDataCard()
{
    const int code = Platform::Shell::Mount(kCardDevice, kCardMountPoint);
    qDebug("system( \"mount /dev/hdc1 /mnt/cardext\") returned %d", code);
    if (code != 0)
        return false;
    qDebug("RootWindow Data Card remounted");
    GuiServices::ReloadCardData();
    GuiServices::PrepareDataCard();
    CheckProgramLogWritable();
    return true;
}

// The driver agreed to take the card out: after a pause the open field
// closes (without an event summary), the card's writes are flushed, it is
// unmounted (up to three attempts) and its slot powered down.
void CRootWindow::onCardRemoveRequest()
{
    qDebug("The user wants to remove the data card.");
    if (m_bRemovalUnderWay)
        return;
    m_bRemovalUnderWay = true;
    QTimer::singleShot(Timings().m_nRemovalWaitMs, this, [this] {
        if (GuiServices::AppState() == eFieldDefined) {
            qDebug("Close the field first.");
            SaveAndCloseField(false);
            if (m_pHomeWindow) {
                m_pHomeWindow->Refresh();
                ShowWindow(m_pHomeWindow);
            }
        }
        if (Platform::Shell::Sync() != 0) {
            RemovalFailed();
            return;
        }
        QTimer::singleShot(Timings().m_nSyncWaitMs, this, [this] { StartUnmount(1); });
    });
}

void CRootWindow::StartUnmount(int attempt)
{
    if (Platform::Shell::Umount(kCardMountPoint, true) == 0) {
        FinishRemoval();
        return;
    }
    CProgramLog::Log(eLogWarning, "umount -r /mnt/cardext failed (attempt %d)", attempt);
    QTimer::singleShot(Timings().m_nUmountRetryMs, this, [this, attempt] {
        if (attempt < kUmountAttempts)
            StartUnmount(attempt + 1);
        else
            RemovalFailed();
    });
}

void CRootWindow::FinishRemoval()
{
    m_bRemovalUnderWay = false;
    const int code = Platform::Shell::CardCtlEject(kCardSlot);
    qDebug("system(\"cardctl eject 1\") returned %d", code);
    if (code != 0)
        return;
    qDebug("RootWindow Data Card unmounted");
    DeleteDataCardBox();
    ShowDataCardBox("\n\n\n" + tr("It is now safe to remove the Data Card"));
}

void CRootWindow::RemovalFailed()
{
    m_bRemovalUnderWay = false;
    CMessageBox::InformationCustom(this,
                                   tr("Data card cannot be removed now.") + "\n\n\n" +
                                       tr("Please shut the door and try again..."),
                                   tr("OK"));
}

void CRootWindow::onSpaceWarning()
{
    qDebug("CRootWindow::onOpalisEvent() eExternalDataCardSpaceWarning");
    // 64-bit byte counts: a card of 4 GiB or more is never taken for a full one.
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    if (!Platform::SystemInfo::CardDiskSpace(&total, &free))
        return;
    const double megabytes = static_cast<double>(free) / kBytesPerMegabyte;
    const int minutes = static_cast<int>(megabytes * 120);
    QString text = tr("You have only %MEGS% MB (%MINS% minutes) left on your data card.");
    text.replace("%MEGS%", QString::number(megabytes, 'f', 1));
    text.replace("%MINS%", QString::number(minutes));
    if (megabytes > 0 && megabytes < kLowSpaceMegabytes) {
        text += "\n\n" + tr("When there is no space left on the data card no data will be recorded.");
        CProgramLog::Log(eLogWarning, "Data Card Space Warning: No data will be recorded when the disk is full");
    } else if (free == 0) {
        text += "\n\n" + tr("There is no space left on the data card - no data will be recorded.");
        CProgramLog::Log(eLogWarning, "Data Card Space Warning: No data will be recorded - disk is full");
    }
    SMessageBoxRequest request(CMessageBox::eCritical, text, QString(), tr("OK"), QString(), QString(), 0, 0);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

void CRootWindow::onMessageBoxResultEvent(SThreadedMessagePtr message)
{
    const auto* result = static_cast<const SMessageBoxResultMessage*>(message.get());
    if (!result->m_pResult || result->m_pResult->m_nRequestId != kDataCardDoorQuestionId)
        return;
    // Only the answer to a question still standing counts: once the door is
    // shut, a late answer neither starts a removal nor asks to shut the door.
    if (!m_bDoorQuestionAsked)
        return;
    m_bDoorQuestionAsked = false;
    if (result->m_pResult->m_nResult == 0) {
        ShowDataCardBox("\n\n\n" + tr("Preparing card for removal...") + "\n\n\n" + tr("Please wait!") + "\n\n\n" +
                        tr("WARNING: Data may be corrupted if card is removed too soon."));
        PublishHardwareEvent(eHardwareCardRemoveRequest);
    } else {
        ShowDataCardBox("\n\n\n" + tr("Data Card door is open!") + "\n\n\n" + tr("Please shut the door to continue."));
    }
}

CMessageBox* CRootWindow::GetDataCardBox() const
{
    return qobject_cast<CMessageBox*>(m_pDataCardBox.data());
}

void CRootWindow::ShowDataCardBox(const QString& text)
{
    if (m_pDataCardBox)
        return;
    auto* box = new CMessageBox(this, text, CMessageBox::eWarning, 0);
    box->setObjectName("dataCardBox");
    box->show();
    m_pDataCardBox = box;
}

void CRootWindow::DeleteDataCardBox()
{
    if (!m_pDataCardBox)
        return;
    delete m_pDataCardBox.data();
    m_pDataCardBox = nullptr;
    // The side-bar keys reach the root window only while it is active.
    activateWindow();
}

// The stop request. Whatever form, keypad or box the driver has open is
// closed first; their nested event loops return only once this handler has
// returned, and a form's code may open another window on its way out, so
// the request is asked again after a pause until a pass finds nothing left
// to close and no field is being opened or saved. Only then does the
// program close, from the event loop the forms were opened from.
void CRootWindow::StopWhenUnwound()
{
    if (m_bClosed)
        return;
    if (!m_bStopRequested) {
        m_bStopRequested = true;
        CProgramLog::Log(eLogInfo, "Shutdown: closing the open windows");
    }
    DeleteDataCardBox();
    const bool boxShown = GetCurrentBox() != nullptr;
    ClearMessageBoxes();
    const int closed = CloseModalWindows();
    if (!m_bReady || boxShown || closed > 0) {
        QTimer::singleShot(Timings().m_nShutdownRetryMs, this, &CRootWindow::onShutdown);
        return;
    }
    Shutdown();
}

QString CRootWindow::WindowName(const QWidget* window)
{
    if (!window)
        return QString();
    if (!window->windowTitle().isEmpty())
        return window->windowTitle();
    if (!window->objectName().isEmpty())
        return window->objectName();
    return QString::fromLatin1(window->metaObject()->className());
}

int CRootWindow::CloseModalWindows()
{
    // A bounded pass: a window that will not close is tried again at the
    // next request instead of holding the GUI thread here.
    int closed = 0;
    for (; closed < kCloseAttempts; ++closed) {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* window = popup ? popup : QApplication::activeModalWidget();
        if (!window)
            break;
        CProgramLog::Log(eLogDetail, "Shutdown closes \"%s\"", WindowName(window).toLocal8Bit().constData());
        const QPointer<QWidget> closing(window);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
        if (closing && closing->isVisible())
            closing->hide();
    }
    return closed;
}

// Saves and closes an open field without questions, closes every window and
// ends the program's event loop; the board's output 0 goes low and the board
// is closed.
void CRootWindow::Shutdown()
{
    HandleCloseEvent(nullptr);
    m_bClosed = true;
    DeleteDataCardBox();
    // Nothing may hold the program open: the box of a request and any other
    // modal dialog end with it (their nested event loops return).
    ClearMessageBoxes();
    CloseModalWindows();
    close();
    ox_kestro_out0_set_low();
    ox_kestro_close();
}
