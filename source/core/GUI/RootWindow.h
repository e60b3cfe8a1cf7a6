#ifndef CORE_GUI_ROOTWINDOW_H
#define CORE_GUI_ROOTWINDOW_H

// The root window: the application's main widget, a frameless 640 x 480
// top-level window that owns the full-screen windows (home, configuration,
// data management, firmware upload, run), shows one of them at a time and
// turns the side-bar keys into screen changes. It is also the one place that
// keeps the message-box requests of the bus (any thread publishes type 14;
// one box is shown at a time, the most important first, and the answer goes
// back as type 15), carries out the shut-down request and takes screenshots.

#include "core/GUI/MessageLogFilter.h"
#include "core/GUI/MessageMap.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/WindowSubscription.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class CConfigScreen;
class CGUISubscriber;
class CHomeWindow;
class CMainWindow;
class CMessageBox;
class CRunScreen;
class CSound;
class FieldManagement;
class ISummaryWriter;
class QTimer;

class CRootWindow : public QWidget
{
    Q_OBJECT

public:
    // Fixed request ids of the system's own boxes.
    static constexpr int kDataCardDoorQuestionId = 57435;
    static constexpr int kCoverageLoadingId = 57436;
    static constexpr int kDisplayAlarmId = 58437;
    static constexpr int kTightTurnId = 58443;
    static constexpr int kWorkingSetRefusalId = 58445;

    CRootWindow();
    ~CRootWindow() override;

    // The one root window, or null.
    static CRootWindow* Instance();
    // Runs one steering controller's fault form (controller selector, the
    // controller's serial-number text) and returns its dialog result; the
    // steering side installs it. Without one a request to show faults is
    // only logged.
    using SteeringFaultForm = int (*)(int controller, const QString& serialText);
    static void SetSteeringFaultForm(SteeringFaultForm form);
    // The clock (monotonic milliseconds) of the key, screenshot and Run
    // times of root windows made afterwards; null restores the real one.
    static void SetClock(std::function<qint64()> nowMs);

    // Makes the screens (each hidden): home, configuration, run (listening
    // through the subscriber), firmware upload, data management.
    void CreateWindows(CGUISubscriber* subscriber);

    CHomeWindow* GetHomeWindow() const { return m_pHomeWindow; }
    CConfigScreen* GetConfigScreen() const { return m_pConfigScreen; }
    CRunScreen* GetRunScreen() const { return m_pRunScreen; }
    CMainWindow* GetUploadWindow() const { return m_pUploadWindow; }
    FieldManagement* GetFieldManagement() const { return m_pFieldManagement; }
    CMainWindow* GetCurrentWindow() const { return m_pCurrentWindow; }

    // Hides the current window and shows this one over the root window (null:
    // none).
    void ShowWindow(CMainWindow* window);

    bool Subscribe(int messageType);
    bool Unsubscribe(int messageType);
    void UnsubscribeAll();
    void Publish(SThreadedMessagePtr message);

    // A PNG of the screen in the card's screenshot folder; a burst of
    // requests within 2 s takes one.
    void TakeScreenshot();
    // Warns when the program log exists but cannot be written.
    void CheckProgramLogWritable();

    // Closes the box shown, tells the current window, forgets every request.
    void ClearMessageBoxes();
    // The id text of the box shown, empty when none; the number of requests kept.
    QString GetCurrentRequestId() const { return m_currentIdText; }
    int GetRequestCount() const { return static_cast<int>(m_requests.size()); }
    // The box now shown for a request, or null.
    CMessageBox* GetCurrentBox() const;

    // False while a field is being opened or saved.
    bool IsReady() const { return m_bReady; }
    // A window as the program log names it: its caption, else its object
    // name, else its class.
    static QString WindowName(const QWidget* window);

    // Closes the open field (only in the field-defined state): with
    // writeSummary, first writes the event's HTML summary under a "Saving
    // Event Summary..." box; then asks for the closing state.
    void CloseField(bool writeSummary);
    ISummaryWriter* GetSummaryWriter() const { return m_pSummaryWriter.get(); }
    // Closes the open field with the ready flag down; interactive: under the
    // summary box, with the event summary written first.
    void SaveAndCloseField(bool interactive);
    // "Have you finished working with this field?": true for Yes.
    bool AskFinishedWithField();

    // Mounts the card again and reloads what lives on it; true when mounted.
    bool RemountDataCard();
    // The non-modal box that tells the driver what to do with the card, or null.
    CMessageBox* GetDataCardBox() const;
    // The waits of the card and shut-down handling, all run as timers on the
    // GUI thread (tests shorten them).
    struct SCardTimings
    {
        int m_nRemovalWaitMs = 2000;  // before a removal starts
        int m_nSyncWaitMs = 500;      // between the flush and the first unmount
        int m_nUmountRetryMs = 500;   // between unmount attempts
        int m_nRemountRetryMs = 1000; // between remount attempts
        int m_nShutdownRetryMs = 100; // a shut-down request waits this for the ready flag
    };
    static void SetCardTimings(const SCardTimings& timings);
    static SCardTimings CardTimings();

    // Display alarms 0 to 3: each box has its own request id, from
    // kDisplayAlarmId on, so the alarm's off message closes its own box.
    static constexpr int kDisplayAlarmCount = 4;
    static constexpr int DisplayAlarmRequestId(int alarm) { return kDisplayAlarmId + alarm; }
    static constexpr bool IsDisplayAlarmRequestId(int id)
    {
        return id >= kDisplayAlarmId && id < kDisplayAlarmId + kDisplayAlarmCount;
    }
    // A critical box with the alarm's text and OK, under the alarm's id.
    void ShowDisplayAlarm(int alarm);
    // An all-zero steering status, so status displays fall back to idle.
    void ResetSteeringStatus();

    // The hopper test (random taps for "HopperTestDuration" minutes, started
    // from the debug form in administration mode). While it runs the home key
    // does not ask to close the field; the card door and the shut-down
    // request are still handled.
    static constexpr int kHopperStartDelayMs = 30000;
    static constexpr int kHopperTapPeriodMs = 100;
    bool IsHopperTestRunning() const { return m_bHopperTestRunning; }
    // Past the start delay and tapping.
    bool IsHopperTapping() const { return m_hopperStart >= 0; }
    // Taps (presses and side-bar keys) posted since the test started.
    int GetHopperTapCount() const { return m_nHopperTaps; }

    // What the steering controllers said they support (the vehicle settings
    // form enables its sensor buttons by these).
    bool IsDividozorAvailable() const { return m_bDividozorAvailable; }
    bool IsWheelSpeedSensorAvailable() const { return m_bWheelSpeedAvailable; }
    bool IsGearLeverSensorAvailable() const { return m_bGearLeverAvailable; }

public slots:
    void onSummaryClick();
    void onShutdown();
    void onConfigClick();
    void onCardDoorClick();
    void onRemoteLogClick();
    void onBrightnessUpClick();
    void onBrightnessDownClick();
    void changeBacklightLevel(int delta);
    void onHomeClick();
    void onRunClick();
    void onUpgrade();
    // The hopper test's start (after its delay) and its tick.
    void startHopperTest();
    void hopperTest();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    // A request and the order it came in.
    struct SQueuedRequest
    {
        std::shared_ptr<SMessageBoxRequest> m_pRequest;
        quint64 m_nArrival;
    };

    qint64 Now() const;
    bool IsCurrent(const CMainWindow* window) const { return window && window == m_pCurrentWindow; }
    void HandleCloseEvent(QCloseEvent* event);
    void PublishKeyCommand(int key, Qt::KeyboardModifiers modifiers);

    // Bus handlers.
    void onMessageBoxEvent(SThreadedMessagePtr message);
    void onOpalisEvent(SThreadedMessagePtr message);
    void onSettingChangeEvent(SThreadedMessagePtr message);
    void onApplicationStateEvent(SThreadedMessagePtr message);
    void onMessageBoxResultEvent(SThreadedMessagePtr message);

    // The field road.
    bool OpenFieldFromRun();
    void LoadPrescriptionIfNeeded();
    void CloseFixedRequests();

    // The card road.
    void onDoorOpened();
    void onDoorShut();
    void onCardRemoveRequest();
    void onCardRemoved();
    void onRemount();
    void onSpaceWarning();
    void StartUnmount(int attempt);
    void FinishRemoval();
    void RemovalFailed();
    void PublishRemountLater();
    void ShowDataCardBox(const QString& text);
    void DeleteDataCardBox();
    void PublishHardwareEvent(int subType);
    void StopWhenUnwound();
    // Rejects (or closes) the popup and the modal windows open, innermost
    // first; how many it closed.
    int CloseModalWindows();
    void Shutdown();

    // RootWindowServices.cpp
    void onAlarmEvent(SThreadedMessagePtr message);
    void onCoreUIEvent(SThreadedMessagePtr message);
    void onGPSEvent(SThreadedMessagePtr message);
    void onHopperTestEvent(SThreadedMessagePtr message);
    void onSteeringNotice(SThreadedMessagePtr message);
    void ShowTimeZoneNotice();
    void AskFieldNetworkId(int fieldId);
    void CheckOpenFieldNetworkId();
    void EndHopperTest();
    void PostHopperTap();

    // The request queue.
    void ShowRequest(const std::shared_ptr<SMessageBoxRequest>& request);
    void CloseRequest(const std::shared_ptr<const SMessageBoxCloseRequest>& close);
    void displayNotificationMessageBox(const QString& idText);
    CMessageBox* createMessageBox(SMessageBoxRequest& request);
    void ShowNextMessageBox();
    std::shared_ptr<SMessageBoxRequest> NextRequest() const;
    std::shared_ptr<SMessageBoxRequest> FindRequest(const QString& idText) const;
    static int ResultIndex(int execResult);

    static const TMessageMapEntry<CRootWindow> kMessageMap[];
    static CRootWindow* s_pInstance;

    bool m_bSteeringFaultsShown = false;
    CMainWindow* m_pCurrentWindow = nullptr;
    CHomeWindow* m_pHomeWindow = nullptr;
    FieldManagement* m_pFieldManagement = nullptr;
    CMainWindow* m_pUploadWindow = nullptr;
    CRunScreen* m_pRunScreen = nullptr;
    CConfigScreen* m_pConfigScreen = nullptr;

    CWindowSubscription m_subscription;

    std::map<QString, SQueuedRequest> m_requests;
    quint64 m_nArrivals = 0;
    QString m_currentIdText;
    bool m_bBoxReplaced = false;
    // The boxes in the program log.
    CMessageLogFilter m_messageLog;
    bool m_bClosedByRequest = false;
    bool m_bAlarmBoxShown = false;

    qint64 m_keyTime;
    qint64 m_screenshotTime;
    qint64 m_runTime;
    bool m_bReady = false;
    bool m_bClosed = false;
    // Set by the first stop request: no box is shown after it.
    bool m_bStopRequested = false;
    QPointer<QWidget> m_pDataCardBox;
    bool m_bCardRemoved = false;
    int m_nRemountAttempts = 0;
    bool m_bRemovalUnderWay = false;
    bool m_bDoorQuestionAsked = false;
    std::unique_ptr<CSound> m_pScreenshotSound;
    std::unique_ptr<ISummaryWriter> m_pSummaryWriter;

    // RootWindowServices.cpp
    QTimer* m_pHopperDelay = nullptr;
    QTimer* m_pHopperTimer = nullptr;
    qint64 m_hopperStart = -1; // -1: not started
    bool m_bHopperTestRunning = false;
    int m_nHopperTaps = 0;
    bool m_bDividozorAvailable = false;
    bool m_bWheelSpeedAvailable = false;
    bool m_bGearLeverAvailable = false;
};

#endif
