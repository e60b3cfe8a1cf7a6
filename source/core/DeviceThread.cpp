/*
 * Polls the board for card, door, remote switch and power state, and reports changes as hardware
 * events on the bus. The loop in run also checks disk space and memory and flushes the file
 * systems, each on its own timer. The last card status sits in a static atomic, which lets other
 * threads ask about the card through static functions without touching the board. Hooks can
 * replace the sync and power calls, and supply the field state. A power-down request ends the loop
 * just as a stop does, but closes the field and flushes first.
 */
#include "core/DeviceThread.h"

#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"
#include "platform/Shell.h"
#include "core/Bus/SystemControl.h"
#include "platform/SystemInfo.h"
#include "platform/kestro_util.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

const char* const kCardFolder = "/mnt/cardext";
const std::uint64_t kMegaByte = 1048576;
// A whole number of free megabytes at or below this raises the warning box.
const std::int64_t kCriticalMemoryMB = 2;
// Changes of the available memory smaller than this many MB are not logged.
const std::int64_t kMemoryLogStepMB = 4;
// A change of the remote switch counts after this many equal readings in a
// row beyond the first (the fourth equal reading, about 150 ms).
const int kSwitchDebounceCount = 3;
// Stop() logs when the thread has not ended after this long, then goes on waiting.
const unsigned long kStopWarnMs = 1000;

const char* DoorText(int status)
{
    return (status & CDeviceThread::eCardDoorOpenBit) ? "open" : "shut";
}

const char* PresenceText(int status)
{
    return (status & CDeviceThread::eCardPresentBit) ? "present" : "absent";
}

} // namespace

std::atomic<CDeviceThread*> CDeviceThread::s_pInstance{nullptr};
// Starts as door open and no card, so the card does not count as ready until the board has said
// otherwise.
std::atomic<int> CDeviceThread::s_nCardStatus{CDeviceThread::eCardDoorOpenBit};

// The status is static and may hold what an earlier object read, so it is reset first. It is then
// read here, before the thread exists, so that the card queries have an answer at once. If that
// read fails, the door counts as open.
CDeviceThread::CDeviceThread(const SHooks& hooks, const SPeriods& periods)
    : m_hooks(hooks), m_periods(periods)
{
    s_nCardStatus.store(eCardDoorOpenBit);
    s_pInstance.store(this);
    const int code = ReadCardStatus();
    if (code != 0)
        CProgramLog::Log(eLogError, "ox_kestro_card_door_status returned %d", code);
}

// The thread is ended before the instance pointer is cleared. The exchange clears it only if it
// still points here, so an object created later stays registered.
CDeviceThread::~CDeviceThread()
{
    Stop();
    CDeviceThread* self = this;
    s_pInstance.compare_exchange_strong(self, nullptr);
}

// The exchange lets one caller through, so two simultaneous calls cannot both start the thread.
void CDeviceThread::Start()
{
    bool expected = false;
    if (!m_bStarted.compare_exchange_strong(expected, true))
        return;
    start(QThread::NormalPriority);
}

void CDeviceThread::RequestStop()
{
    {
        // The flag is set under the lock WaitPollPeriod uses. Otherwise it could change between
        // that method's test and its sleep, the notify would be missed and the thread would sleep
        // a full period more.
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_bStop.store(true);
    }
    m_wake.notify_all();
}

void CDeviceThread::Stop()
{
    RequestStop();
    // Without a Start there is no thread to wait for.
    if (!m_bStarted.load())
        return;
    if (!wait(QDeadlineTimer(kStopWarnMs))) {
        // A board call or a flush of the file systems is still under way; the
        // object must not go while the thread runs, so wait for it.
        CProgramLog::Log(eLogWarning, "Device Thread has not ended after %lu ms; waiting for it", kStopWarnMs);
        wait();
    }
    m_endMark.Joined();
}

// 0 is off, 1 takes the input as read and 2 inverts it. An unknown type falls back to 0, so that
// PollRemoteSwitch ignores the input.
void CDeviceThread::SetRemoteLoggingType(int type)
{
    if (type < 0 || type > 2) {
        CProgramLog::Log(eLogWarning, "Remote logging type %d is not known; remote logging is off", type);
        type = 0;
    }
    m_nRemoteLoggingType.store(type);
}

bool CDeviceThread::IsCardWritable()
{
    if (!s_pInstance.load())
        return false;
    if (!Platform::Shell::IsCardMounted())
        return false; // the bare mount point is on the board's own flash
    const std::string path = Platform::Path(std::string(kCardFolder));
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Also false on a card that is mounted read-only.
    return ::access(path.c_str(), W_OK) == 0;
}

bool CDeviceThread::externalCardReady()
{
    // A mount left behind by a card that has gone is no card to write to.
    return IsCardWritable() && IsCardPresent() && !IsCardDoorOpen();
}

bool CDeviceThread::IsCardPresent()
{
    return s_pInstance.load() && (s_nCardStatus.load() & eCardPresentBit) != 0;
}

// Without an instance this is false, so false alone does not prove that the door is shut.
// externalCardReady is not misled, as IsCardWritable has already failed then.
bool CDeviceThread::IsCardDoorOpen()
{
    return s_pInstance.load() && (s_nCardStatus.load() & eCardDoorOpenBit) != 0;
}

bool CDeviceThread::CheckAvailableDiskSpace(const char* fixedPath, std::uint64_t* totalBytes, std::uint64_t* freeBytes)
{
    if (!fixedPath)
        return false;
    return Platform::SystemInfo::DiskSpace(fixedPath, totalBytes, freeBytes);
}

bool CDeviceThread::CheckAvailableMemory(std::uint64_t* totalBytes, std::uint64_t* availableBytes)
{
    switch (Platform::SystemInfo::ReadMemory(totalBytes, availableBytes)) {
    case Platform::SystemInfo::eMemoryOk:
        return true;
    case Platform::SystemInfo::eMemoryFileMissing:
        qDebug("QFile::exists(\"/proc/meminfo\") returned false");
        return false;
    case Platform::SystemInfo::eMemoryFileUnreadable:
        qDebug("memInfoFile.open(IO_ReadOnly) returned false");
        return false;
    case Platform::SystemInfo::eMemoryMalformed:
        qDebug("/proc/meminfo holds no total or available memory figure");
        return false;
    }
    return false;
}

// Returns the board's code, 0 for success, and leaves the logging to the caller: PollCard, unlike
// the others, holds back repeats.
int CDeviceThread::ReadCardStatus()
{
    // The board fills the word only on success: a failed call leaves the
    // last status in place.
    int status = s_nCardStatus.load();
    const int code = ox_kestro_card_door_status(&status);
    if (code == 0)
        s_nCardStatus.store(status);
    return code;
}

void CDeviceThread::LogCardState(int status) const
{
    CProgramLog::Log(eLogDetail, "The external data card door is %s", DoorText(status));
    CProgramLog::Log(eLogDetail, "The external data card is %s.", PresenceText(status));
}

void CDeviceThread::PublishHardwareEvent(int subType)
{
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, subType));
}

void CDeviceThread::run()
{
    // Declared first, so it is destroyed after the other locals when run returns.
    CThreadEndMark::EndScope end(m_endMark);
    QElapsedTimer diskTimer;
    QElapsedTimer memoryTimer;
    QElapsedTimer syncTimer;
    diskTimer.start();
    memoryTimer.start();
    syncTimer.start();
    m_bSwitchState = false;

    const int code = ReadCardStatus();
    if (code != 0)
        CProgramLog::Log(eLogError, "ox_kestro_card_door_status returned %d", code);
    const int status = s_nCardStatus.load();
    LogCardState(status);
    // PollCard reports only changes, so a card missing from the start has to be announced here.
    // One that is present at the start raises no event.
    if (!(status & eCardPresentBit))
        PublishHardwareEvent(eCardAbsent);

    CProgramLog::Log(eLogDebug, "Device Thread %d starting", CurrentThreadId());

    bool powerDown = false;
    // run never clears m_bStop, so a stop requested before the thread gets this far still ends it.
    while (!m_bStop.load()) {
        if (!SystemControl::IsSuspended()) {
            PollCard();
            // The timer restarts only after a check. If it runs out while no card is ready, the
            // check follows in the first poll that finds one.
            if (externalCardReady() && diskTimer.hasExpired(m_periods.diskCheckMs)) {
                CheckDiskSpace();
                diskTimer.restart();
            }
            if (memoryTimer.hasExpired(m_periods.memoryCheckMs)) {
                CheckMemory();
                memoryTimer.restart();
            }
            if (syncTimer.hasExpired(m_periods.syncMs)) {
                RunSync();
                syncTimer.restart();
            }
            PollRemoteSwitch();
        }
        // Asked outside the suspend test, so a suspended system still reacts to a power-down.
        if (PowerDownRequested()) {
            powerDown = true;
            // Runs on this thread and must finish before the flag ends the loop.
            StopForPowerDown();
            m_bStop.store(true);
        } else {
            WaitPollPeriod();
        }
    }

    if (powerDown)
        CProgramLog::Log(eLogDebug, "Device Thread exited: powerdown requested");
    else
        CProgramLog::Log(eLogDebug, "Device Thread exited: stop requested");
}

// The field is closed before the flush, so that what closing writes also reaches the card. The
// hook is given powerDownCloseMs, and the time logged covers both steps.
void CDeviceThread::StopForPowerDown()
{
    QElapsedTimer taken;
    taken.start();
    CProgramLog::Log(eLogInfo, "Power-down requested: the open field is closed and the card flushed");
    if (m_hooks.closeForPowerDown)
        m_hooks.closeForPowerDown(m_periods.powerDownCloseMs);
    RunSync();
    CProgramLog::Log(eLogInfo, "Power-down: field closed and card flushed in %lld ms",
                     static_cast<long long>(taken.elapsed()));
}

void CDeviceThread::WaitPollPeriod()
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    const int periodMs = m_periods.pollMs > 0 ? m_periods.pollMs : 1; // never a busy loop
    // The condition is tested before sleeping and after each wake-up, so a stop already requested
    // returns at once and a spurious wake-up does not cut the period short.
    m_wake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return m_bStop.load(); });
}

void CDeviceThread::PollCard()
{
    const int previous = s_nCardStatus.load();
    const int code = ReadCardStatus();
    // A code is logged when it differs from the last one logged, so a lasting failure does not
    // fill the log at each poll.
    if (code != 0 && code != m_nLastCardError) {
        CProgramLog::Log(eLogError, "ox_kestro_card_door_status returned %d", code);
        m_nLastCardError = code;
    }
    const int status = s_nCardStatus.load();
    // A failed read ends here too, since it leaves the stored status as it was.
    if (status == previous)
        return;
    LogCardState(status);
    // The exclusive or keeps the bits that differ. If the door opens while the card stays in, only
    // the door bit is set: the door event and the flush follow, but no card event.
    const int changed = status ^ previous;
    if (changed & eCardPresentBit)
        PublishHardwareEvent((status & eCardPresentBit) ? eCardPresent : eCardAbsent);
    if (changed & eCardDoorOpenBit) {
        if (status & eCardDoorOpenBit) {
            PublishHardwareEvent(eCardDoorOpened);
            // What was written must reach the card before it may be pulled.
            RunSync();
        } else {
            PublishHardwareEvent(eCardDoorClosed);
        }
    }
}

void CDeviceThread::CheckDiskSpace()
{
    std::uint64_t total = 0;
    std::uint64_t freeBytes = 0;
    if (!CheckAvailableDiskSpace(kCardFolder, &total, &freeBytes))
        return;
    // Here fractions of a megabyte are shown, while the test below uses whole ones: 0.9 MB free
    // counts as 0 and publishes the event, again at each check while it lasts.
    CProgramLog::Log(eLogTrace, "%15s disk space total %5.1f MB, free %5.1f MB", "/mnt/cardext/",
                     static_cast<double>(total) / kMegaByte, static_cast<double>(freeBytes) / kMegaByte);
    // The windows count two hours of logging per free megabyte.
    if (freeBytes / kMegaByte == 0)
        PublishHardwareEvent(eCardSpaceLow);
}

void CDeviceThread::CheckMemory()
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    if (!CheckAvailableMemory(&total, &available)) {
        qDebug("(CheckAvailableMemory( &dTotal, &dFree ) returned false");
        return;
    }
    // Signed, because the difference from the baseline below is negative when memory has been
    // freed.
    const std::int64_t availableBytes = static_cast<std::int64_t>(available);
    const std::int64_t availableMB = availableBytes / static_cast<std::int64_t>(kMegaByte);
    const float totalMBf = static_cast<float>(total) / static_cast<float>(kMegaByte);
    const float availableMBf = static_cast<float>(available) / static_cast<float>(kMegaByte);

    // availableMB is rounded down, so 2.9 MB free counts as 2 and raises the box. The request goes
    // out at each check while memory stays this low.
    if (availableMB <= kCriticalMemoryMB) {
        SMessageBoxRequest request(3,
                                   QCoreApplication::translate("CDeviceThread",
                                                               "2MB available Warning Critical System Memory - Please "
                                                               "Close the Field and Restart the System Immediately to "
                                                               "avoid System Instability"),
                                   QString(), QString(), QString(), QString(), 0, -1);
        request.SetID(eLowMemoryRequestId);
        g_Dispatcher.Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    }

    // Zero means that no baseline has been taken yet. The first successful check sets it, which
    // makes the difference below 0.
    if (m_nMemoryBaseline == 0) {
        m_nMemoryBaseline = availableBytes;
        CProgramLog::Log(eLogInfo, "Memory usage logging started; current available: %.1fMB (from %.1fMB)",
                         static_cast<double>(availableMBf), static_cast<double>(totalMBf));
    }
    // Compared with the last logged value, not the last reading, so a slow loss adds up until it
    // shows. From a baseline of 100 MB, 96 MB gives 4 and is not logged; 95 MB gives 5, is logged
    // and becomes the new baseline.
    const std::int64_t down = (m_nMemoryBaseline - availableBytes) / static_cast<std::int64_t>(kMegaByte);
    if (down > kMemoryLogStepMB) {
        m_nMemoryBaseline = availableBytes;
        CProgramLog::Log(eLogInfo, "Available memory down by %d MB; current available: %d MB", static_cast<int>(down),
                         static_cast<int>(availableMB));
    } else if (down < -kMemoryLogStepMB) {
        m_nMemoryBaseline = availableBytes;
        CProgramLog::Log(eLogInfo, "Available memory up by %d MB; current available: %d MB", static_cast<int>(-down),
                         static_cast<int>(availableMB));
    }
    CProgramLog::Log(eLogTrace, "Memory  Total %.1fMB, Free %.1fMB", static_cast<double>(totalMBf),
                     static_cast<double>(availableMBf));
}

// The sync hook, where set, replaces the platform's call. A failure is only logged, and the
// callers carry on.
void CDeviceThread::RunSync()
{
    const int code = m_hooks.sync ? m_hooks.sync() : Platform::Shell::Sync();
    if (code != 0)
        CProgramLog::Log(eLogWarning, "sync returned %d", code);
}

// Turns the raw input into on and off events, each sent once per accepted change and only while a
// field is active.
void CDeviceThread::PollRemoteSwitch()
{
    const bool fieldActive = m_hooks.isFieldActive ? m_hooks.isFieldActive() : false;
    if (!fieldActive) {
        // The state is dropped without an off event. A switch still on when the next field becomes
        // active is therefore announced again.
        m_bSwitchState = false;
        return;
    }
    const int type = m_nRemoteLoggingType.load();
    if (type == 0)
        return;
    int value = 0;
    const int code = ox_kestro_input1(&value);
    if (code != 0) {
        // Logged once per distinct code: a failing input would otherwise
        // write twenty lines a second.
        if (code != m_nLastInputError) {
            CProgramLog::Log(eLogError, "ox_kestro_input_1 returned %d with value = %d", code, value);
            m_nLastInputError = code;
        }
        return;
    }
    // A good reading clears the stored code, so the same error is logged again if it returns
    // later.
    m_nLastInputError = 0;
    bool reading = (value & 1) != 0;
    // With type 2 an input bit of 0 reads as on.
    if (type == 2)
        reading = !reading;
    // Counts repeats, not readings: off, on, on, on, on gives 0, 1, 2, 3 from the first on, so the
    // event comes with the fourth. A single differing reading starts the count again.
    if (reading == m_bLastReading)
        ++m_nEqualReadings;
    else
        m_nEqualReadings = 0;
    m_bLastReading = reading;

    // Testing m_bSwitchState as well keeps a switch that stays on from sending the event again.
    if (reading && !m_bSwitchState && m_nEqualReadings >= kSwitchDebounceCount) {
        m_bSwitchState = true;
        PublishHardwareEvent(eRemoteLoggingOn);
        m_nEqualReadings = 0;
    } else if (!reading && m_bSwitchState && m_nEqualReadings >= kSwitchDebounceCount) {
        m_bSwitchState = false;
        PublishHardwareEvent(eRemoteLoggingOff);
        m_nEqualReadings = 0;
    }
}

// The hook, where set, decides alone and the board is not asked. Otherwise bit 0 of the power
// status is the request, and a failed call counts as none, so a read error cannot shut the thread
// down.
bool CDeviceThread::PowerDownRequested()
{
    if (m_hooks.isPowerDownRequested)
        return m_hooks.isPowerDownRequested();
    int status = 0;
    const int code = ox_kestro_power_status(&status);
    if (code != 0) {
        if (code != m_nLastPowerError) {
            CProgramLog::Log(eLogWarning, "ox_kestro_power_status() returned %d with param %d", code, status);
            m_nLastPowerError = code;
        }
        return false;
    }
    return (status & 1) != 0;
}
