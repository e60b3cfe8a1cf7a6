// Process data with the working-set master: queueing, sending, echo
// matching, resends and give-ups, reception, heartbeat and machine speed.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/MessagingProtocol.h"
#include "libs/can/CanPort.h"
#include "plugins/PDControl/SpeedSources.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKelto", text);
}

// DDIs whose set values are packed words: a byte (or 16-bit half) of 0xFF
// in them leaves that field of the master's setting unchanged, so the echo
// check ignores those bytes. For every other DDI the value is one number and
// is compared whole (a set of 255 is not confirmed by a report of 3).
bool IsPackedDDI(int ddi)
{
    switch (ddi) {
    case 0xE21F: // channel commands
    case 0xE217: // calibration ground speed (0xFFFF in the high half)
    case 0xF005: // speed source and manual speed
    case 0xF006: // shut-off and minimum override speeds
    case 0xF00A: // pre-charge and flush speeds
    case 0xF00B: // system test speed and row
    case 0xE406: case 0xE407: case 0xE408: case 0xE40A: case 0xE40B: case 0xE40C: case 0xE40D:
    case 0xE40E: case 0xE40F: // module capability counts
        return true;
    default:
        return false;
    }
}

// Positive values truncated toward zero, with a margin for the binary
// fraction of a decimal input (1234.567 m is 1234567 mm, not 1234566).
std::uint32_t TruncatePositive(double value)
{
    // The negated test also sends NaN to 0, which a plain "value <= 0" would let through to the
    // cast.
    if (!(value > 0.0))
        return 0;
    return static_cast<std::uint32_t>(std::floor(value + 1e-6));
}

} // namespace

// ----- Queueing -----------------------------------------------------------

bool CKelto::AcquireIfNotHeld()
{
    // The result tells the caller whether this call took the lock, so that it unlocks only what
    // was locked here and leaves an outer hold alone.
    if (m_mutex.IsHeldByCaller())
        return false;
    // The caller broke the lock rule: report it and queue under the lock,
    // waiting for it when another thread holds it.
    PelvanAssertFailed("!acquiredLock", __FILE__, __LINE__);
    m_mutex.lock();
    return true;
}

// Packs command, element, sub-element and DDI into 48 bits: command 4, element 1, sub-element 2
// and DDI 0xE217 give 0x04010002E217. The value is left out on purpose, so two requests that
// differ only in value share a key and QueueRequest merges them.
std::uint64_t CKelto::RequestKey(const SProcessDataMessage& m)
{
    return (static_cast<std::uint64_t>(m.m_command & 0xFF) << 40)
           | (static_cast<std::uint64_t>(m.m_element & 0xFF) << 32)
           | (static_cast<std::uint64_t>(m.m_subElement & 0xFFFF) << 16)
           | static_cast<std::uint64_t>(m.m_ddi & 0xFFFF);
}

// Queue and index must change together, because each index entry points at its message in the
// queue. A merged request keeps its place in the sending order.
void CKelto::QueueRequest(const SProcessDataMessage& message)
{
    const std::uint64_t key = RequestKey(message);
    auto found = m_requestIndex.find(key);
    if (found != m_requestIndex.end()) {
        // The same request is already waiting: an interval or threshold takes
        // the newer value in its place; a value request needs nothing more.
        found->second->m_value = message.m_value;
        return;
    }
    // One old request makes room for the new one, so the queue does not grow past its limit. The
    // log line comes once per overflow period; the flag is reset when the queue has run empty or
    // is cleared.
    if (m_requestQueue.size() >= kRequestQueueLimit) {
        if (!m_queueFullLogged)
            CProgramLog::Log(eLogError, "WSMT request queue full (%d): oldest requests dropped",
                             static_cast<int>(kRequestQueueLimit));
        m_queueFullLogged = true;
        DropFrontRequest();
    }
    m_requestQueue.push_back(message);
    m_requestQueue.back().m_sentTime = m_clock();
    m_requestIndex.emplace(key, std::prev(m_requestQueue.end()));
}

void CKelto::ClearRequestQueue()
{
    m_requestQueue.clear();
    m_requestIndex.clear();
    m_queueFullLogged = false;
}

void CKelto::DropFrontRequest()
{
    if (m_requestQueue.empty())
        return;
    // The index entry goes first because its key is computed from the front message, which is gone
    // after the pop.
    m_requestIndex.erase(RequestKey(m_requestQueue.front()));
    m_requestQueue.pop_front();
    if (m_requestQueue.empty())
        m_queueFullLogged = false;
}

bool CKelto::PopRequest(SProcessDataMessage& out)
{
    if (m_requestQueue.empty())
        return false;
    out = m_requestQueue.front();
    DropFrontRequest();
    return true;
}

std::vector<SProcessDataMessage> CKelto::GetQueuedRequests() const
{
    return std::vector<SProcessDataMessage>(m_requestQueue.begin(), m_requestQueue.end());
}

// Gives each waiting set a full period from now before UpdateCheckList acts on it again. The
// attempt counts stay as they are.
void CKelto::RestartCheckListTimers()
{
    const std::int64_t now = m_clock();
    for (SProcessDataMessage& m : m_checkList)
        m.m_sentTime = now;
}

// Puts a set on the check list, where it stays until UpdateCheckList sees it answered or gives up
// on it. There is one entry per target. It takes no lock itself; the callers in this file hold the
// mutex.
void CKelto::SetDDI(int element, int subElement, int ddi, std::uint32_t value)
{
    PELVAN_ASSERT((subElement >= 0) && (subElement <= 0xFF));
    PELVAN_ASSERT((ddi >= 0) && (ddi <= 0xFFFF));
    SProcessDataMessage m(SProcessDataMessage::eValue, element, subElement, ddi, value);
    // A set of a listed target replaces the earlier one, whose value is no
    // longer wanted: it leaves the list before the new value goes out (an
    // echo that comes at once must find the new set only), and its node
    // comes back at the end with the new set.
    CheckList earlier;
    auto entry = m_checkIndex.extract(TargetOf(m));
    if (!entry.empty())
        earlier.splice(earlier.end(), m_checkList, entry.mapped());
    // A set that is not sent here, because the connection is not that far yet or because it is a
    // 0xF008 command, gets its first send from UpdateCheckList. An attempt count of 1 records that
    // the first send is done, so the next step is a read back and not a second send.
    if (m_commsState > eStateFinish && ddi != 0xF008) {
        SendMessage(m);
        m.m_attempts = 1;
    }
    m.m_sentTime = m_clock();
    if (earlier.empty()) {
        m_checkList.push_back(m);
        m_checkIndex.emplace(TargetOf(m), std::prev(m_checkList.end()));
        return;
    }
    // The list node and index node taken out above are used again. The key still fits because the
    // target is the same; only the message and its place in the list are new.
    earlier.front() = m;
    m_checkList.splice(m_checkList.end(), earlier);
    entry.mapped() = std::prev(m_checkList.end());
    m_checkIndex.insert(std::move(entry));
}

// The index entry is erased first since its key is read from the list node. The result is the
// entry after the erased one, and the passed iterator is dead afterwards.
CKelto::CheckList::iterator CKelto::EraseCheck(CheckList::iterator it)
{
    m_checkIndex.erase(TargetOf(*it));
    return m_checkList.erase(it);
}

void CKelto::ClearCheckList()
{
    m_checkList.clear();
    m_checkIndex.clear();
}

// Only queues the read. ReceiveMessages sends the queued requests, at most one per call.
void CKelto::RequestDDI(int element, int subElement, int ddi)
{
    const bool acquired = AcquireIfNotHeld();
    QueueRequest(SProcessDataMessage(SProcessDataMessage::eRequestValue, element, subElement, ddi, 0xFFFFFFFFu));
    if (acquired)
        m_mutex.unlock();
}

void CKelto::SetTimeInterval(int element, int subElement, int ddi, int rateMs)
{
    PELVAN_ASSERT(rateMs > 0);
    const bool acquired = AcquireIfNotHeld();
    QueueRequest(SProcessDataMessage(SProcessDataMessage::eTimeInterval, element, subElement, ddi,
                                     static_cast<std::uint32_t>(rateMs)));
    if (acquired)
        m_mutex.unlock();
}

// An interval of 0 has the same key as the request of SetTimeInterval, so a start still waiting in
// the queue is overwritten by this stop and does not go out.
void CKelto::ClearTimeInterval(int element, int subElement, int ddi)
{
    PELVAN_ASSERT(subElement > 0);
    const bool acquired = AcquireIfNotHeld();
    QueueRequest(SProcessDataMessage(SProcessDataMessage::eTimeInterval, element, subElement, ddi, 0));
    if (acquired)
        m_mutex.unlock();
}

// The read is queued ahead of the threshold, so the current value is asked for without waiting for
// a change of delta. The two differ in command and so do not merge in the queue.
void CKelto::SetChangeThreshold(int element, int subElement, int ddi, int delta)
{
    PELVAN_ASSERT(delta > 0);
    const bool acquired = AcquireIfNotHeld();
    QueueRequest(SProcessDataMessage(SProcessDataMessage::eRequestValue, element, subElement, ddi, 0xFFFFFFFFu));
    QueueRequest(SProcessDataMessage(SProcessDataMessage::eChangeThreshold, element, subElement, ddi,
                                     static_cast<std::uint32_t>(delta)));
    if (acquired)
        m_mutex.unlock();
}

void CKelto::ClearChangeThreshold(int element, int subElement, int ddi)
{
    const bool acquired = AcquireIfNotHeld();
    QueueRequest(SProcessDataMessage(SProcessDataMessage::eChangeThreshold, element, subElement, ddi, 0));
    if (acquired)
        m_mutex.unlock();
}

// ----- Sending ----------------------------------------------------------------

void CKelto::SendMessage(const SProcessDataMessage& message)
{
    // With no master the message is dropped without a word; a set is still on the check list and
    // is counted there as an attempt.
    if (!m_pWSMT)
        return;
    std::uint8_t data[8];
    message.Encode(data);
    CanMessage frame(8);
    // Process Data, PGN 0xCB00, goes with priority field 7: identifier
    // 0x1CCB0000 + destination x 256 + source.
    frame.SetPgn(kProcessDataPgn);
    frame.SetPriority(7);
    frame.SetDestination(m_pWSMT->GetAddress());
    frame.SetData(data);
    m_pWSMT->Send(frame);
    // While this flag is set, ReceiveMessages holds back the queued requests and UpdateCheckList
    // waits 850 ms instead of 100 ms between steps. An answer to the command or its give-up clears
    // it.
    if (message.m_ddi == 0xF008 && (message.m_value == 1003 || message.m_value == 1000))
        m_longCommandPending = true;
}

void CKelto::SendMachineSpeed(std::uint16_t speed, std::uint32_t distance)
{
    if (!m_pWSMT)
        return;
    // Both numbers go low byte first: a speed of 0x1234 is sent as 34 12.
    const std::uint8_t data[8] = {static_cast<std::uint8_t>(speed & 0xFF), static_cast<std::uint8_t>(speed >> 8),
                                  static_cast<std::uint8_t>(distance & 0xFF),
                                  static_cast<std::uint8_t>((distance >> 8) & 0xFF),
                                  static_cast<std::uint8_t>((distance >> 16) & 0xFF),
                                  static_cast<std::uint8_t>((distance >> 24) & 0xFF), 0x00, 0xEB};
    CanMessage frame(8);
    frame.SetPgn(kMachineSpeedPgn);
    frame.SetPriority(6);
    frame.SetDestination(m_pWSMT->GetAddress());
    frame.SetData(data);
    m_pWSMT->Send(frame);
}

// Converts km/h to whole mm/s, cutting the fraction: 36 km/h gives 10000. The limit of 99.9 km/h
// is 27750 mm/s, which fits the 16 bits. Zero, negative, too large and NaN input all give 0.
std::uint16_t CKelto::SpeedToWire(double speedKmh)
{
    if (!(speedKmh > 0.0 && speedKmh < 99.9))
        return 0;
    return static_cast<std::uint16_t>(TruncatePositive(speedKmh * 1000.0 / 3.6));
}

// Converts metres to millimetres. The upper bound is the largest 32-bit count of millimetres, so
// the conversion cannot overflow; anything at or above it gives 0.
std::uint32_t CKelto::DistanceToWire(double distanceMetres)
{
    if (!(distanceMetres > 0.0) || distanceMetres >= 4294967.295)
        return 0;
    std::uint32_t mm = TruncatePositive(distanceMetres * 1000.0);
    // J1939 reserves 32-bit values from 0xFB000000 up for special meanings, so the distance wraps
    // to 0 there: 4211082.216 m is 4211082216 mm and goes out as 1000.
    if (mm >= 0xFB000000u)
        mm -= 0xFB000000u;
    return mm;
}

void CKelto::SendHeartbeat()
{
    CKeltoLocker guard(m_mutex);
    // The display's switch state is set again on each call. SetDDI replaces an unconfirmed earlier
    // one, so the repeats do not pile up on the check list.
    if (!m_masterSwitch.m_connected && m_useDisplayMasterSwitch)
        SetDDI(SProcessDataMessage::eSystemElement, 28, 141, m_masterSwitchCommand ? 1u : 0u);
    const std::int64_t now = m_clock();
    const std::int64_t elapsed = now - m_heartbeatTime;
    // The test is strict: a call after exactly 2000 ms sends nothing and one after 2001 ms does. A
    // gap above 3000 ms is logged too, before the heartbeat goes out.
    if (elapsed > 2000) {
        if (elapsed > 3000)
            CProgramLog::Log(eLogError, "Long Kelto Heartbeat: %dms", static_cast<int>(elapsed));
        // Goes out directly and not through the check list, so no echo is awaited and nothing is
        // resent.
        SendMessage(SProcessDataMessage(SProcessDataMessage::eHeartbeat, 255, 0, 0, 1));
        m_heartbeatTime = now;
    }
}

void CKelto::SendGPSSpeed(double speedKmh, double distanceMetres)
{
    const std::int64_t now = m_clock();
    bool newFix = false;
    int primarySource = 255;
    bool fallBack = false;
    {
        CKeltoLocker guard(m_mutex);
        if (m_seedTestRunning)
            return;
        // The state is copied and the lock released, because the fallback below calls
        // SendGroundSpeedSettings, which takes the lock itself.
        newFix = m_newFix;
        primarySource = m_groundSpeedSources.primary.speedSource;
        fallBack = m_activeSpeedSource != 2 && !m_speedSourceIsLocked;
    }
    if (newFix) {
        const std::uint16_t speed = SpeedToWire(speedKmh);
        const std::uint32_t distance = DistanceToWire(distanceMetres);
        const std::int64_t elapsed = now - m_gpsCycleTime;
        // In effect this logs gaps above 400 ms: 450 gives 250 and is logged, while 100 gives 100
        // and is not.
        if (std::llabs(200 - elapsed) > 200)
            CProgramLog::Log(eLogDebug, "Poor GPS->WSMT cycle time = %dms", static_cast<int>(elapsed));
        m_gpsCycleTime = now;
        CKeltoLocker guard(m_mutex);
        m_newFix = false;
        SendMachineSpeed(speed, distance);
    } else if (now - m_gpsCycleTime > 3500 && primarySource == 5 && fallBack) {
        // The GPS fixes stopped: the master falls back to the second source.
        {
            // With source 2 marked active, fallBack is false on the next call, so the settings are
            // sent once and not again on each call while the fixes stay away.
            CKeltoLocker guard(m_mutex);
            m_activeSpeedSource = 2;
        }
        SendGroundSpeedSettings(2);
    }
}

// Source 1 picks the primary settings and any other number the secondary ones. The words are
// worked out from a copy without the lock, which is taken again just for the sets.
void CKelto::SendGroundSpeedSettings(int source)
{
    SGroundSpeedSettings g;
    {
        CKeltoLocker guard(m_mutex);
        g = m_groundSpeedSources;
    }
    const SSpeedSensorSettings& s = source == 1 ? g.primary : g.secondary;
    auto inRange = [](double v) { return v >= 0.0 && v < 99.9; };
    const int code = s.speedSource;
    // 0xFFFF leaves the master's manual speed as it is, and the echo check skips those two bytes.
    // A real speed is sent only for source code 4.
    std::uint32_t manual = 0xFFFF;
    if (code == 4 && g.manualSpeed > 0.0 && g.manualSpeed < 99.9)
        manual = SpeedToWire(g.manualSpeed);
    std::uint32_t shutOff = 0xFFFF;
    if (code != 4) {
        // The shut-off speed sent is at least 3 mm/s: 0.01 km/h converts to 2 and is raised to 3,
        // and an out-of-range setting gives 3 as well. With source code 4 the field stays at
        // 0xFFFF, unchanged.
        shutOff = inRange(g.shutOffSpeed) ? SpeedToWire(g.shutOffSpeed) : 3;
        if (shutOff <= 2)
            shutOff = 3;
    }
    const std::uint32_t minimumOverride = inRange(g.minimumOverrideSpeed) ? SpeedToWire(g.minimumOverrideSpeed) : 0;
    const std::uint32_t precharge = inRange(g.prechargeSpeed) ? SpeedToWire(g.prechargeSpeed) : 0;
    std::uint32_t flush = inRange(g.flushSpeed) ? SpeedToWire(g.flushSpeed) : 0;
    // A flush speed that is zero, out of range or under 1 mm/s goes out as 1, so this half of the
    // word is not 0.
    if (flush < 1)
        flush = 1;
    CKeltoLocker guard(m_mutex);
    // Manual speed is in the high half and the source code in the low byte; the 0xFF between them
    // leaves that byte unchanged. Code 4 at 10 km/h, which is 2777 mm/s, gives 0x0AD9FF04.
    SetDDI(SProcessDataMessage::eSystemElement, 10, 0xF005, (manual << 16) | 0xFF00u | (code & 0xFF));
    SetDDI(SProcessDataMessage::eSystemElement, 11, 0xF006, shutOff | (minimumOverride << 16));
    SetDDI(SProcessDataMessage::eSystemElement, 13, 0xE501, TruncatePositive(g.monitorAlarmDelay * 1000.0));
    SetDDI(SProcessDataMessage::eSystemElement, 18, 0xF00A, precharge | (flush << 16));
    // For other sources the constant is not sent, so this call leaves the master's value alone.
    if (IsSensorSpeedSource(code))
        SetDDI(SProcessDataMessage::eSystemElement, 20, 0xF00C, static_cast<std::uint32_t>(s.groundSpeedConstant));
}

void CKelto::SendConfigCommand()
{
    CKeltoLocker guard(m_mutex);
    // SetDDI only lists a 0xF008 command. It goes out from UpdateCheckList once it has reached the
    // front of the list, after the sets made before it.
    SetDDI(SProcessDataMessage::eSystemElement, 14, 0xF008, 1003);
}

// ----- Receiving ----------------------------------------------------------------

void CKelto::ReceiveMessages()
{
    // The plugin asks for a pause while it rewrites the settings the
    // receive path reads; each answer replaces only the request it answers,
    // so a request made meanwhile is never lost.
    int mode = m_receiveMode.load();
    // In any other mode the call just answers the request and returns: no message is taken, no
    // resend timer is checked and no queued request is sent, even in the call that switches back
    // to running.
    if (mode != eReceiveRunning) {
        if (mode == eReceivePauseAsked)
            m_receiveMode.compare_exchange_strong(mode, eReceivePaused);
        else if (mode == eReceiveResumeAsked)
            m_receiveMode.compare_exchange_strong(mode, eReceiveRunning);
        return;
    }
    const std::int64_t start = m_clock();
    int taken = 0;
    int processData = 0;
    // The time is checked before each message, so a busy bus cannot hold this loop much beyond 29
    // ms. What is left waits for the next call.
    while (m_pWSMT && m_pWSMT->HasMessages() && m_clock() - start <= 29) {
        CanMessage* message = m_pWSMT->TakeMessage();
        if (!message)
            break;
        ++taken;
        // Any message from the master renews this time, while m_lastCommsTime moves with process
        // data alone. The two together tell a silent master from a dead connection.
        m_lastCanTime = m_clock();
        // The mask drops the low byte of the PGN, so 0xCB26 matches 0xCB00 too. The length test
        // comes before Decode because process data fills 8 bytes.
        if ((message->GetPgn() & 0x3FF00) == kProcessDataPgn && message->GetLength() >= 8) {
            const SProcessDataMessage received = SProcessDataMessage::Decode(message->GetData());
            ++processData;
            // Runs before the handler, so a report is matched against sets that were listed before
            // it and not against one the handler makes in response.
            UpdateCheckList(received);
            HandleProcessData(received);
            m_lastCommsTime = m_clock();
            // Posted only on the change from inactive to active, not for each message.
            if (!m_commsActive) {
                m_commsActive = true;
                PostEvent(new CCommsStateEvent(CCommsStateEvent::eConnected));
                PostEvent(new CKeltoEvent(eKeltoStateChanged));
            }
        } else if ((message->GetPgn() & 0x3FF00) == kProcessDataPgn) {
            CProgramLog::Log(eLogWarning, "WSMT process data of %d bytes ignored", message->GetLength());
        }
        delete message;
    }
    // Resend timers must advance even when no process data came. The message passed in the other
    // branch has sub-element and DDI -999, which no listed set has, so it confirms nothing, and
    // its negative DDI keeps it out of the trace.
    if (processData > 0)
        CProgramLog::Log(eLogTrace3, "WSMT msgs received %d, took %dms", taken,
                         static_cast<int>(m_clock() - start));
    else
        UpdateCheckList(SProcessDataMessage(SProcessDataMessage::eAcknowledge, 255, -999, -999, 0xFFFFFFFFu));

    // This queue is read only while the software identification is being asked for, for about 9 ms
    // per call. Messages with another PGN are deleted unread.
    if (m_softwareIdQuery && m_pTECU) {
        const std::int64_t tecuStart = m_clock();
        int tecuTaken = 0;
        while (m_pTECU->HasMessages() && m_clock() - tecuStart <= 9) {
            CanMessage* message = m_pTECU->TakeMessage();
            if (!message)
                break;
            ++tecuTaken;
            if (message->GetPgn() == 65242)
                ParseSoftwareIdentification(*message);
            delete message;
        }
        if (tecuTaken > 0)
            CProgramLog::Log(eLogTrace3, "TECU msgs received %d, took %dms", tecuTaken,
                             static_cast<int>(m_clock() - tecuStart));
    }

    CKeltoLocker guard(m_mutex);
    SProcessDataMessage next;
    // One request per call spreads a long queue over many calls. While a long command is pending
    // the queue stands still.
    if (!m_longCommandPending && PopRequest(next))
        SendMessage(next);
}

// These commands are sent from the check list once, and only from its front. The value 4321 counts
// as long here but does not set the hold in SendMessage.
bool CKelto::IsLongCommand(const SProcessDataMessage& m)
{
    return m.m_ddi == 0xF008 && (m.m_value == 1003 || m.m_value == 1000 || m.m_value == 4321);
}

// Matches one received message against the waiting sets and moves their timers on. Without a
// matching answer a set alternates between send and read back, up to five of each, and is given up
// when its count reaches 10. Takes the mutex itself and keeps it through RequestDDI, SendMessage
// and GiveUp.
void CKelto::UpdateCheckList(const SProcessDataMessage& received)
{
    if (received.m_ddi >= 0)
        CProgramLog::Log(eLogTrace2, "Received DDI %d-%d/%d/%d = 0x%08x", received.m_command, received.m_element,
                         received.m_subElement, received.m_ddi, received.m_value);
    CKeltoLocker guard(m_mutex);
    const std::int64_t period = m_longCommandPending ? 850 : 100;
    const std::int64_t now = m_clock();
    int visited = 0;
    for (auto it = m_checkList.begin(); it != m_checkList.end();) {
        ++visited;
        SProcessDataMessage& m = *it;
        if (m.m_command == received.m_command && m.m_element == received.m_element && m.m_ddi == received.m_ddi
            && m.m_subElement == received.m_subElement) {
            std::uint32_t compared = received.m_value;
            // Bytes sent as 0xFF are forced to 0xFF in the report before comparing: a set of
            // 0xFFFF0010 is confirmed by a report of 0x0BB80010.
            if (IsPackedDDI(m.m_ddi)) {
                for (int b = 0; b < 4; ++b) {
                    const std::uint32_t mask = 0xFFu << (8 * b);
                    if ((m.m_value & mask) == mask)
                        compared |= mask;
                }
            }
            if (compared == m.m_value) {
                CProgramLog::Log(eLogTrace, "Set succeeded DDI: %d/%d/%d = 0x%08x", m.m_element, m.m_subElement,
                                 m.m_ddi, m.m_value);
                // A confirmed command ends the long-command hold as any
                // other answer to it does.
                if (m.m_ddi == 0xF008)
                    m_longCommandPending = false;
                EraseCheck(it);
                break;
            }
            // For 0xF000 the low 12 bits of the report are compared with the number that was set.
            // A different number means that alarm is gone: a set of 5 is done when 0x1007 comes
            // back, but not on 0x1005.
            if (received.m_ddi == 0xF000 && (received.m_value & 0xFFF) != m.m_value) {
                CProgramLog::Log(eLogTrace, "%d alarm cleared", static_cast<int>(m.m_value));
                EraseCheck(it);
                break;
            }
            switch (received.m_ddi) {
            // For these DDIs any report counts as the answer, even with another value, and the set
            // leaves the list without a notice.
            case 0xE20E: case 0xE21F: case 0xF008: case 0xE405: case 0xF001: case 0xE203: case 0xF206:
                if (received.m_ddi == 0xF008)
                    m_longCommandPending = false;
                EraseCheck(it);
                // The break below leaves only the switch. Moving the iterator to the end lets the
                // test after it leave the loop too, before the erased entry could be touched.
                it = m_checkList.end();
                break;
            default:
                // The set stays listed and its timer goes on. The last differing value is kept for
                // GiveUp, which picks its message by it.
                m.m_mismatch = true;
                m.m_receivedValue = received.m_value;
                break;
            }
            if (it == m_checkList.end())
                break;
        }
        bool stop = false;
        if (now - m.m_sentTime > period) {
            // Odd counts ask for the value, even counts send it: 0 send, 1 read, 2 resend, and so
            // on. For 0xF000 the read is left out, but the step still counts.
            if (m.m_attempts % 2 == 1) {
                if (m.m_ddi != 0xF000)
                    RequestDDI(m.m_element, m.m_subElement, m.m_ddi);
            } else {
                bool send = true;
                if (IsLongCommand(m)) {
                    if (it != m_checkList.begin())
                        break; // nothing behind a long command moves until it is answered
                    // On even counts this is true at 0 alone, so a long command is not run twice.
                    // The later steps still raise the count, so an unanswered one reaches the
                    // give-up.
                    send = m.m_attempts <= 1;
                }
                if (send) {
                    SendMessage(m);
                    if (m.m_attempts == 0)
                        CProgramLog::Log(eLogTrace, "Sending DDI: %d/%d/%d = 0x%08x", m.m_element, m.m_subElement,
                                         m.m_ddi, m.m_value);
                    else
                        CProgramLog::Log(eLogTrace, "Resending DDI (%d): %d/%d/%d = 0x%08x", m.m_attempts,
                                         m.m_element, m.m_subElement, m.m_ddi, m.m_value);
                }
            }
            ++m.m_attempts;
            m.m_sentTime = now;
        }
        // A call handles at most six entries and stops at a 0xF008 entry, which limits the frames
        // sent at once and keeps the sets listed behind a command waiting until it has left the
        // list.
        if (visited >= 6 || m.m_ddi == 0xF008)
            stop = true;
        if (stop)
            break;
        ++it;
    }
    // Gives up at most one set per call. It is copied first because erasing destroys the entry,
    // and GiveUp still needs its contents.
    for (auto it = m_checkList.begin(); it != m_checkList.end(); ++it) {
        if (it->m_attempts > 9) {
            const SProcessDataMessage dropped = *it;
            EraseCheck(it);
            GiveUp(dropped);
            break;
        }
    }
}

// Sorts a failed set into three cases: the master reported another value, it reported all ones, or
// it gave no differing answer at all. The first and last are logged as errors and shown to the
// operator; the middle one is only traced.
void CKelto::GiveUp(const SProcessDataMessage& m)
{
    bool notice = true;
    if (m.m_mismatch && m.m_receivedValue != 0xFFFFFFFFu) {
        CProgramLog::Log(eLogError, "Set failed DDI: %d/%d/%d - sent 0x%08x vs received 0x%08x", m.m_element,
                         m.m_subElement, m.m_ddi, m.m_value, m.m_receivedValue);
    } else if (m.m_mismatch) {
        // The master does not keep this value: nothing was lost.
        CProgramLog::Log(eLogTrace, "DDI ignored: %d/%d/%d - sent 0x%08x vs received 0x%08x", m.m_element,
                         m.m_subElement, m.m_ddi, m.m_value, m.m_receivedValue);
        notice = false;
    } else {
        CProgramLog::Log(eLogError, "No response after 5 attempts, over 2 seconds  DDI: %d/%d/%d - 0x%08x",
                         m.m_element, m.m_subElement, m.m_ddi, m.m_value);
    }
    // This stands before the early return so that the hold ends in all three cases. Otherwise a
    // lost command would block the queued requests in ReceiveMessages.
    if (m.m_ddi == 0xF008)
        m_longCommandPending = false;
    if (!notice)
        return;
    // A lost rate or channel switch must not look like success: tell the
    // operator (one box, replaced by the next such notice).
    ++m_droppedSets;
    PublishBox(2, Tr("WSMT did not accept a setting"),
               Tr("The WSMT did not confirm setting %1 of element %2/%3 (value 0x%4). "
                  "Check the connection and the setting.")
                   .arg(m.m_ddi)
                   .arg(m.m_element)
                   .arg(m.m_subElement)
                   .arg(m.m_value, 8, 16, QChar('0')),
               eBoxDroppedSet);
}
