#ifndef CORE_DEVICETHREAD_H
#define CORE_DEVICETHREAD_H

// The device thread watches the board: every 50 ms the data card's door and
// presence, digital input 1 (the remote switch that turns coverage logging on
// and off) and the power-down request; every 300 s (the first time 300 s
// after the start) the card's free space, the free memory and a flush of the
// file systems. What changes is published as a hardware event: a bus message
// of type 12 with one of the sub-types below. On a power-down request the
// open field is closed, the card flushed, and the thread ends by itself.
//
// Use (the application object owns the one device thread):
//   m_pDeviceThread = new CDeviceThread(hooks);   // reads the card state once
//   m_pDeviceThread->Start();
//   ...
//   delete m_pDeviceThread;                       // stops and joins it
// Stop() may be called earlier; it returns only when the thread has ended.
//
// The static card queries may be called from any thread at any time; they
// give the state of the last poll and answer as for an absent card while no
// device thread exists.

#include "utilities/ThreadEndMark.h"
#include "core/Bus/BusMessageTypes.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// What the thread asks of the rest of the system. An unset hook has the
// default given with it.
struct SDeviceThreadHooks {
    // The coverage-logging thread exists and has an active field; the
    // remote switch is read only then. Unset: never.
    std::function<bool()> isFieldActive;
    // The board asks for power-down. Unset: bit 0 of the board's power
    // status word.
    std::function<bool()> isPowerDownRequested;
    // Flushes the file systems. Unset: Platform::Shell::Sync.
    std::function<int()> sync;
    // On a power-down request, before the card is flushed and the thread
    // ends: closes the open field as the orderly stop does (its coverage,
    // track and event records reach their files), returning within about
    // the time given in ms. Unset: there is nothing to close.
    std::function<void(int timeoutMs)> closeForPowerDown;
};

// The periods of the loop, in ms (tests shorten them).
struct SDeviceThreadPeriods {
    int pollMs = 50;
    int diskCheckMs = 300000;
    int memoryCheckMs = 300000;
    int syncMs = 300000;
    // What a power-down leaves the field's close: the board holds up its
    // supply for little more than a second after the key goes off.
    int powerDownCloseMs = 700;
};

class CDeviceThread : public QThread
{
public:
    enum { eHardwareEventMessage = kHardwareEventMessage };
    enum EHardwareEvent {
        eCardDoorOpened = eHardwareCardDoorOpened,
        eCardDoorClosed = eHardwareCardDoorClosed,
        eCardPresent = eHardwareCardPresent,
        eCardAbsent = eHardwareCardAbsent,
        eCardSpaceLow = eHardwareCardSpaceLow,
        eRemoteLoggingOn = eHardwareRemoteLoggingOn,
        eRemoteLoggingOff = eHardwareRemoteLoggingOff,
    };
    // Bits of the board's card status word.
    enum { eCardDoorOpenBit = 1, eCardPresentBit = 2 };
    // The id of the low-memory box, so that a repeated warning replaces it.
    enum { eLowMemoryRequestId = 57431 };

    typedef SDeviceThreadHooks SHooks;
    typedef SDeviceThreadPeriods SPeriods;

    explicit CDeviceThread(const SHooks& hooks = SHooks(), const SPeriods& periods = SPeriods());
    // Stops and joins the thread first.
    ~CDeviceThread() override;

    CDeviceThread(const CDeviceThread&) = delete;
    CDeviceThread& operator=(const CDeviceThread&) = delete;

    // Starts the polling loop (once; later calls do nothing).
    void Start();
    // Asks the loop to end and wakes it; does not wait.
    void RequestStop();
    // Asks the loop to end and waits until the thread has ended (logging
    // when that takes longer than a second). Safe to call when not started
    // or already ended, and more than once.
    void Stop();
    bool IsStopRequested() const { return m_bStop.load(); }

    // 0 off, 1 input 1 high means logging on, 2 input 1 low means logging on.
    // Any other value is logged and taken as 0.
    void SetRemoteLoggingType(int type);
    int GetRemoteLoggingType() const { return m_nRemoteLoggingType.load(); }

    // A device thread exists, the card is mounted, and /mnt/cardext exists
    // and is writable.
    static bool IsCardWritable();
    // IsCardWritable, a card is present and its door is not open. Check
    // this before touching the card.
    static bool externalCardReady();
    static bool IsCardPresent();
    static bool IsCardDoorOpen();

    // Total and free bytes of the file system holding the folder at the
    // fixed path (resolved through Platform::Path).
    static bool CheckAvailableDiskSpace(const char* fixedPath, std::uint64_t* totalBytes, std::uint64_t* freeBytes);
    // Total and available memory in bytes; prints the reason on the Qt debug
    // channel when the figures cannot be read.
    static bool CheckAvailableMemory(std::uint64_t* totalBytes, std::uint64_t* availableBytes);

protected:
    void run() override;

private:
    CThreadEndMark m_endMark;
    // One reading of the board's card status word into s_nCardStatus.
    // Returns the board's code.
    int ReadCardStatus();
    void LogCardState(int status) const;
    void PollCard();
    void CheckDiskSpace();
    void CheckMemory();
    void RunSync();
    void PollRemoteSwitch();
    bool PowerDownRequested();
    // The open field closed and the card flushed, before the thread ends.
    void StopForPowerDown();
    // Sleeps one poll period, or less when a stop is asked for.
    void WaitPollPeriod();
    static void PublishHardwareEvent(int subType);

    const SHooks m_hooks;
    const SPeriods m_periods;

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStarted{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;

    std::atomic<int> m_nRemoteLoggingType{0};
    bool m_bSwitchState = false;
    bool m_bLastReading = false;
    int m_nEqualReadings = 0;
    std::int64_t m_nMemoryBaseline = 0;
    int m_nLastCardError = 0;
    int m_nLastInputError = 0;
    int m_nLastPowerError = 0;

    // The one device thread, and the card status word of its last poll (1,
    // door open and no card, until the board is first read). Both are read
    // by the static queries from any thread.
    static std::atomic<CDeviceThread*> s_pInstance;
    static std::atomic<int> s_nCardStatus;
};

#endif
