// The steering manager's decoders of the controller's status traffic: the
// heartbeat reply, the error-diagnostics page (warning, UI message and
// diagnostic item texts, diagnostic reports that end in the fault log), the
// vehicle database page and the IMU page; the warning action senders.
//
// Every decoder checks that the fields it reads lie inside the packet's data
// first; a short packet is dropped with a log line and changes nothing.

#include "steering/SteerlineManager.h"

#include "core/Preferences/PreferencesEntry.h"
#include "steering/EndianStorage.h"
#include "libs/records/SteeringPacket.h"
#include "steering/SteerlineFaultLog.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

using EndianStorage::HasData;
using EndianStorage::ReadBigEndianFloat;
using EndianStorage::ReadBigEndianInt32;
using EndianStorage::ReadBigEndianUInt16;
using EndianStorage::ReadByte;

// Being static, this is one value for all managers, so the last manager to set it wins. It is
// atomic because readers may be on another thread.
std::atomic<int> CSteerlineManager::s_nCurrentFaultNumber{0};

namespace {

// The page number travels in byte 3 of a packet and the page's command in byte 4; the command's
// own fields start at byte 5.
const std::uint8_t kPageDiagnostics = 0x05;
const std::uint8_t kPageVehicleDatabase = 0x14;
const std::uint8_t kPageIMU = 0x1E;

// These values are the command bytes on the wire and also the indexes into kDiagCommandNames, so
// neither the numbers nor the order of the names can change alone.
enum EDiagCommand {
    eDiagReportSummary = 0,
    eDiagClearSummary = 1,
    eDiagReportItem = 2,
    eDiagClearItem = 3,
    eDiagReportComponent = 4,
    eDiagReportMaxItems = 5,
    eDiagReportItemText = 6,
    eDiagAckCurrentWarning = 7,
    eDiagReportMaxWarning = 8,
    eDiagReportWarningText = 9,
    eDiagReportMaxMessage = 10,
    eDiagReportMessageText = 11,
};

const char* const kDiagCommandNames[] = {
    "CMD_ID_REPORT_SUMMARY",      "CMD_ID_CLEAR_SUMMARY",          "CMD_ID_REPORT_DIAG_ITEM",
    "CMD_ID_CLEAR_DIAG_ITEM",     "CMD_ID_REPORT_DIAG_COMPONENT",  "CMD_ID_REPORT_MAX_DIAG_ITEMS",
    "CMD_ID_REPORT_DIAG_ITEM_STR", "CMD_ID_ACK_CURRENT_WARNING",   "CMD_ID_REPORT_MAX_WARNING",
    "CMD_ID_REPORT_WARNING_STR",  "CMD_ID_REPORT_MAX_MESSAGE",     "CMD_ID_REPORT_MESSAGE_STR",
};
// Works out to 12 and follows the table, so the range checks before each lookup stay right when a
// name is added.
const int kDiagCommandCount = static_cast<int>(sizeof kDiagCommandNames / sizeof kDiagCommandNames[0]);

// The heartbeat's fields run to byte 14.
const std::size_t kHeartbeatFieldsEnd = 15;
// A diagnostic report's fields run to byte 36.
const std::size_t kDiagReportEnd = 37;
// A held implement engage goes out once the cross-track error is inside
// 100 m (less a tolerance).
const double kHeldEngageXTE = 100.0 - 0.005;
// A vehicle model packet holds both texts (bytes 7 .. 38) in this many bytes.
const std::size_t kModelPacketSize = 44;

void LogShort(int purpose, const char* what, std::size_t size)
{
    CProgramLog::Log(eLogWarning, "%d Steerline %s packet too short (%d bytes): dropped", purpose, what,
                     static_cast<int>(size));
}

// Letters and digits end a model text; what follows them goes.
QString TrimModelText(const QByteArray& text)
{
    // Only the tail is cut: "AB-10 --" becomes "AB-10", with the inner dash kept, and a text
    // without a letter or digit becomes empty. The cast is needed because isalnum is undefined for
    // negative char values.
    int end = text.size();
    while (end > 0 && !std::isalnum(static_cast<unsigned char>(text[end - 1])))
        --end;
    return QString::fromLatin1(text.left(end));
}

} // namespace

// ---- heartbeat reply -------------------------------------------------------------

void CSteerlineManager::processHeartbeatReply(const std::vector<std::uint8_t>& packet)
{
    // Covers bytes 5 to 14, ten in all, the last two being the 16-bit no-auto reason.
    if (!HasData(packet, 5, kHeartbeatFieldsEnd - 5)) {
        LogShort(m_purpose, "heartbeat", packet.size());
        return;
    }
    const int S = packet[6];
    // Not const, unlike its neighbours, because a held implement engage replaces the reported
    // state below.
    int Y = packet[8];
    const int W = packet[9];
    const int F = packet[10];
    const int L = packet[11];
    const int Q = packet[12];
    const int N = ReadBigEndianUInt16(packet, 13);

    // Both versions come as tenths, so a byte of 23 is logged as 2.3.
    if (!m_bControllerHeard.load())
        CProgramLog::Log(eLogDebug, "%d First Heartbeat: SX v%2.1f, API v%2.1f", m_purpose, packet[5] * 0.1,
                         packet[7] * 0.1);

    // Asks again for the fault list while fault warning 11 stands at level 4 and no report has
    // arrived. processDiagnosticReport clears m_bDiagRequest, which ends the repeats; the timer
    // keeps heartbeats from restarting the walk each time.
    if (m_bDiagRequest && L == 4 && W == 11 && F > 0 && m_DiagRequestTimer.Elapsed() > kDiagRequestRepeatMs) {
        CProgramLog::Log(eLogDetail, "Request diagnostic information for SX Fault %d", F);
        RestartActiveFaultList();
        m_DiagRequestTimer.Restart();
    }

    SSX_StatusInfo& st = m_ControllerStatus;
    // A held implement engage shows as system state 5 until it goes out.
    const bool held = m_purpose == eSteeringPurposeImplement && m_bImplementEngageDelayed;
    // Both the stored and the new state become 5, so the comparisons below see no state change
    // while the engage is held, whatever state the controller reports.
    if (held) {
        st.m_StatusWord1 = 5;
        Y = 5;
    }
    // Compared with the stored record before it is overwritten below. A different no-auto reason
    // alone does not count as a change while the stored state is 3.
    const bool changed = st.m_StatusWord1 != Y || st.m_WarningNumber != W || st.m_FaultNumber != F ||
                         st.m_StatusWord0 != S || st.m_WarningLevel != L || st.m_FixQuality != Q ||
                         (st.m_NoAutoReason != N && st.m_StatusWord1 != 3);
    // The step from warning 2 to warning 8 in this state is kept out of the log, but the posted
    // message still reports it as a change.
    const bool quiet = W == 8 && Y == 2 && st.m_WarningNumber == 2 && F == 0 && S == 3;
    if ((changed && !quiet) || m_bLogNextHeartbeat) {
        CProgramLog::Log(eLogDebug,
                         "%d Heartbeat: Steerline %1d, System %1d, Warning %2d (Lvl %2d), Fault %2d, FixQual %d, NoAuto %d",
                         m_purpose, S, Y, W, L, F, Q, N);
        m_bLogNextHeartbeat = false;
    }

    // Has to be worked out before the new values are stored, as do the previous state and warning
    // below; afterwards old and new would be equal.
    const bool warningChanged = st.m_WarningNumber != W || st.m_FaultNumber != F;
    // The flag holds for the rest of this heartbeat and is cleared at the end, so code called in
    // between can tell that the state has just moved.
    if (st.m_StatusWord1 != Y)
        m_bControlStateChanged = true;
    const int previousState = st.m_StatusWord1;
    const int previousWarning = st.m_WarningNumber;
    st.m_StatusWord0 = S;
    st.m_StatusWord1 = Y;
    st.m_WarningNumber = W;
    st.m_FaultNumber = F;
    st.m_WarningLevel = L;
    st.m_FixQuality = Q;
    st.m_NoAutoReason = N;

    // The old warning is closed before the new one is set up. A new fault number under the same
    // warning number also comes through here, so fault 5 followed by fault 7 under warning 11
    // closes and opens the warning again.
    if (warningChanged) {
        if (previousWarning != 0)
            CloseWarning(previousWarning);
        SetWarningFromHeartbeat(W, L, previousState);
        // While the diagnostics are on show the warning is not posted; control then goes to the
        // acknowledge branch below if an acknowledgement is due.
        if (DiagnosticsShown())
            m_WarningTracker.m_bShow = false;
        const int maxItems = m_Software.m_MaxDiagItems;
        const bool fault = W == 11;
        // Warnings 3 and 24 work as a pair: 3 switches the simulation preference on, 24 switches
        // it off and starts the initialisation over.
        switch (W) {
        case 3:
            m_bControllerSimulation = 1;
            if (g_pPreferences)
                g_pPreferences->m_simulationMode.Set(true);
            break;
        case 11:
            m_WarningTracker.m_nIcon = 3;
            m_WarningTracker.m_bLevelHandled = false;
            // Fault numbers are valid below the count the controller gave in its item-count reply.
            // Setting m_bDiagRequest arms the repeat near the top of this method in case no report
            // follows.
            if (F < maxItems) {
                RestartActiveFaultList();
                m_DiagRequestTimer.Restart();
                m_bDiagRequest = true;
            }
            break;
        case 18:
            ForgetWarningText(18);
            break;
        case 24:
            RestartInitialisation();
            m_bFreeFormWarningShown = false;
            if (g_pPreferences)
                g_pPreferences->m_simulationMode.Set(false);
            break;
        default:
            break;
        }
        // With a count of 50, faults 1 to 49 are posted. Fault 0 names no item and is not posted,
        // and fault 50 is out of range, so it is stored as 0 before the status goes out. Warnings
        // other than 11 are posted without this test.
        if (m_WarningTracker.m_bShow) {
            if (!fault) {
                PostWarning(W);
            } else {
                if (F > 0 && F < maxItems)
                    PostWarning(W);
                if (F >= maxItems)
                    st.m_FaultNumber = 0;
            }
        } else if (m_WarningTracker.m_bAckDue) {
            if (st.m_WarningNumber > 0)
                SendKOLPWarningActionPacket(eDiagAckCurrentWarning);
            // Cleared even when there was no warning number to acknowledge, so one warning change
            // leads to at most one acknowledgement.
            m_WarningTracker.m_bAckDue = false;
        }
    }

    // The limit works out to 99.995 m on either side: an error of -99.99 engages now, 100.0 keeps
    // waiting for a later heartbeat. A held engage is tested on each heartbeat, not just when
    // something has changed.
    if (held) {
        if (std::fabs(m_Guidance.ROXTE) < kHeldEngageXTE) {
            CProgramLog::Log(eLogTrace, "Implement Heartbeat Delayed engagement XTE %4.3f engage controller",
                             m_Guidance.ROXTE);
            m_bImplementEngageDelayed = false;
            Engage(true);
        } else {
            st.m_StatusWord1 = 5;
        }
    }

    // Sent for each complete heartbeat, with the message type telling listeners whether anything
    // changed. It has to follow the fault range check and the held state above, since both can
    // still alter the record.
    Post(std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, changed ? int(eSX_StatusInfoChanged) : int(eSX_StatusInfo),
                                                 m_purpose, st));
    SetCurrentFaultNumber(st.m_FaultNumber);

    // When enough radio requests have gone by without a network id and one is configured, the
    // configured id is written to the controller and the radio is asked again. Zero and the
    // negative state codes count as no id. Resetting the counter gives the new request its full
    // number of tries.
    if (m_nRadioRequests > kRadioRepeats && m_GPS.m_NetworkId < 1 && m_nConfiguredNetworkId > 0) {
        QueueSet("rnie", static_cast<float>(m_nConfiguredNetworkId), nullptr, false);
        m_nRadioRequests = 0;
        RequestRadioInfo();
    }
    m_bControlStateChanged = false;
    // Comes last so that the status page's copy includes all that this heartbeat changed.
    RefreshStatusSnapshot();
}

// ---- warning actions ---------------------------------------------------------------

void CSteerlineManager::SendKOLPWarningActionPacket(int command)
{
    // The commands listed here carry no item number; those that do belong to the overload below.
    // 0x09 is in both lists.
    const bool expected = command == 0x00 || command == 0x01 || command == 0x05 || command == 0x07 ||
                          command == 0x08 || command == 0x09 || command == 0x0A;
    if (!expected)
        CProgramLog(__LINE__, __FILE__)
            .LogAndAssert("%s", "nCommand == 0x00 || nCommand == 0x01 || nCommand == 0x05 || nCommand == 0x07 || "
                                "nCommand == 0x08 || nCommand == 0x09 || nCommand == 0x0A");
    const int warning = m_WarningTracker.m_nNumber;
    // Guards the name table: an unlisted command is logged by its number and never used as an
    // index.
    const bool named = expected && command < kDiagCommandCount;
    // Acknowledging warning 8 is left out of the log; the packet itself still goes out.
    if (!(command == eDiagAckCurrentWarning && warning == 8)) {
        if (named)
            CProgramLog::Log(eLogDebug, "%d SendKOLPWarningActionPacket(%s) warning = %d", m_purpose,
                             kDiagCommandNames[command], warning);
        else
            CProgramLog::Log(eLogDebug, "%d SendKOLPWarningActionPacket(UNKNOWN VALUE %d) warning = %d", m_purpose,
                             command, warning);
    }
    SendCommand(Steering::kSubDebug, kPageDiagnostics, static_cast<std::uint8_t>(command));
}

// The item travels as a 16-bit word, so a larger number would wrap: 70000 would go out as 4464.
// ContinueActiveFaultList masks its item for this reason, and items taken from a reply already
// fit.
void CSteerlineManager::SendKOLPWarningActionPacket(int command, int item)
{
    const bool expected = command == 0x02 || command == 0x03 || command == 0x04 || command == 0x06 ||
                          command == 0x09 || command == 0x0B;
    if (!expected)
        CProgramLog(__LINE__, __FILE__)
            .LogAndAssert("%s", "nCommand == 0x02 || nCommand == 0x03 || nCommand == 0x04 || nCommand == 0x06 || "
                                "nCommand == 0x09 || nCommand == 0x0B");
    const int warning = m_WarningTracker.m_nNumber;
    if (command >= 0 && command < kDiagCommandCount)
        CProgramLog::Log(eLogDebug, "%d SendKOLPWarningActionPacket(%s) %d warning = %d", m_purpose,
                         kDiagCommandNames[command], item, warning);
    else
        CProgramLog::Log(eLogDebug, "%d SendKOLPWarningActionPacket(UNKNOWN VALUE %d) %d warning = %d", m_purpose,
                         command, item, warning);
    SendCommandWord(Steering::kSubDebug, kPageDiagnostics, static_cast<std::uint8_t>(command),
                    static_cast<std::uint16_t>(item));
}

// ---- error diagnostics page -----------------------------------------------------------

void CSteerlineManager::processDiagnosticsPage(const std::vector<std::uint8_t>& packet)
{
    // Proves only that the command byte is there. Each command that reads further fields checks
    // its own length in its case.
    if (!HasData(packet, 4, 1)) {
        LogShort(m_purpose, "diagnostics", packet.size());
        return;
    }
    const int command = packet[4];
    const std::size_t dataEnd = EndianStorage::DataEnd(packet);
    switch (command) {
    case eDiagReportSummary: {
        if (!HasData(packet, 5, 4)) {
            LogShort(m_purpose, "diagnostic summary", packet.size());
            return;
        }
        const std::int32_t summary = ReadBigEndianInt32(packet, 5);
        // A zero summary has nothing to report and is passed over without a log line.
        if (summary != 0)
            CProgramLog::Log(eLogVerbose, "%d Debug Summary Report Error = 0x%08X (%d)", m_purpose,
                             static_cast<unsigned>(summary), summary);
        return;
    }
    case eDiagClearSummary:
        LogPacket(packet, "CMD_ID_REPORT_SUMMARY Packet");
        return;
    // Item and component reports have the same layout, so one decoder serves both and takes the
    // command just to word its log line.
    case eDiagReportItem:
    case eDiagReportComponent:
        processDiagnosticReport(packet, command);
        return;
    case eDiagClearItem:
        LogPacket(packet, "CMD_ID_CLEAR_DIAG_ITEM Packet");
        return;
    case eDiagReportMaxItems: {
        if (!HasData(packet, 5, 2)) {
            LogShort(m_purpose, "diagnostic item count", packet.size());
            return;
        }
        const int count = ReadBigEndianUInt16(packet, 5);
        CProgramLog::Log(eLogDebug, "Controller's Max Diag Items = %d", count);
        // processHeartbeatReply uses this as the upper bound for fault numbers, so until it is
        // known fault details may not be asked for.
        m_Software.m_MaxDiagItems = count;
        return;
    }
    case eDiagReportItemText:
    case eDiagReportWarningText:
    case eDiagReportMessageText: {
        // Only the number has to be present; the text after it may be empty.
        if (!HasData(packet, 5, 2)) {
            LogShort(m_purpose, "diagnostic text", packet.size());
            return;
        }
        const int number = ReadBigEndianUInt16(packet, 5);
        // A UI message text ends one byte before the length byte at the latest.
        const std::size_t end = command == eDiagReportMessageText && dataEnd > 7 ? dataEnd - 1 : dataEnd;
        // With the data ending at 20, a UI message is read from 7 to 19 and the other texts from 7
        // to 20. When the data ends at 7 nothing is taken off, so the end never falls before the
        // start.
        const QByteArray text = EndianStorage::ReadText(packet, 7, end);
        if (command == eDiagReportItemText) {
            CProgramLog::Log(eLogVerbose, "%d Debug Item %d String \"%s\"", m_purpose, number, text.constData());
            // "-1" is the answer for an item without a text of its own; the controller's text then
            // stands in.
            const QString own = GetDiagnosticItemText(number);
            m_DiagItemText = own == "-1" ? QString::fromLatin1(text) : own;
            // The text is stored before the report is requested, because processDiagnosticReport
            // writes m_DiagItemText beside the values. Without this request the walk would yield
            // names but no fault log entry.
            SendKOLPWarningActionPacket(eDiagReportItem, number);
        } else if (command == eDiagReportWarningText) {
            // With no warning being tracked, the log shows "None " in place of the controller's
            // text.
            const QByteArray shown = m_WarningTracker.m_nNumber == 0 ? QByteArray("None ") : text;
            CProgramLog::Log(eLogVerbose, "SX Warning %d String \"%s\"", number, shown.constData());
        } else {
            CProgramLog::Log(eLogVerbose, "%d SX Message %d String \"%s\"", m_purpose, number, text.constData());
            // Only the number is handed on; the controller's wording serves the log alone.
            PostUIMessage(number);
        }
        return;
    }
    case eDiagAckCurrentWarning:
        return;
    case eDiagReportMaxWarning:
    case eDiagReportMaxMessage:
        return; // the counts come with the text groups
    default:
        CProgramLog::Log(eLogWarning,
                         "Unknown or unexpected Error Diagnostic Sub ID Debug Packet Page-ID 0x%02X Command ID 0x%02X ",
                         packet[3], command);
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "false");
        return;
    }
}

void CSteerlineManager::processDiagnosticReport(const std::vector<std::uint8_t>& packet, int command)
{
    // The fields take 32 bytes, 5 to 36: the item, three 32-bit words, two 16-bit counts, three
    // floats and the language id. All are checked at once, so a short report leaves no partial
    // entry in the fault log.
    if (!HasData(packet, 5, kDiagReportEnd - 5)) {
        CProgramLog::Log(eLogVerbose, "CMD_ID_REPORT_DIAG_ITEM or CMD_ID_REPORT_DIAG_COMPONENT packet too small (%d)",
                         static_cast<int>(packet.size()));
        return;
    }
    const int item = ReadBigEndianUInt16(packet, 5);
    const std::int32_t errorType = ReadBigEndianInt32(packet, 7);
    const std::int32_t errorLevel = ReadBigEndianInt32(packet, 11);
    const std::int32_t component = ReadBigEndianInt32(packet, 15);
    const int count = ReadBigEndianUInt16(packet, 19);
    const int timeout = ReadBigEndianUInt16(packet, 21);
    const float v0 = ReadBigEndianFloat(packet, 23);
    const float v1 = ReadBigEndianFloat(packet, 27);
    const float v2 = ReadBigEndianFloat(packet, 31);
    const int language = ReadBigEndianUInt16(packet, 35);

    CProgramLog::Log(eLogError, "SX Fault Info: Value[0]= %f, [1]= %f, [2]= %f", v0, v1, v2);
    const char* kind = m_purpose == eSteeringPurposeVehicle     ? "Vehicle"
                       : m_purpose == eSteeringPurposeImplement ? "Implement"
                                                                : "Unknown";
    // Kept in a variable so that its bytes outlive the statement. The toUtf8() temporaries in the
    // call below last until that call returns, which is long enough for their constData()
    // pointers.
    const QByteArray name = QCoreApplication::translate("QObject", kind).toUtf8();
    // An entry reads like "Vehicle 1234 F#17, text, 1.000000, 2.000000, 3.000000". The text is the
    // one from the latest item text reply, so it fits the item only when text and report are
    // requested in turn.
    CSXFaultLog::Log("%s %s %s%d, %s, %f, %f, %f", name.constData(), m_SerialNumber.toUtf8().constData(), "F#", item,
                     m_DiagItemText.toUtf8().constData(), v0, v1, v2);
    // A report has arrived, so the heartbeat stops asking for the fault list again.
    m_bDiagRequest = false;
    CProgramLog::Log(eLogDebug, "Report Diagnostic %s %d 0x%02X", command == eDiagReportItem ? "Item" : "Component",
                     item, item);
    CProgramLog::Log(eLogDebug, "Error Type %3d Error Level %3d Component ID %3d", errorType, errorLevel, component);
    CProgramLog::Log(eLogDebug, "Count %4d Timeout %4d Language String ID %4d", count, timeout, language);
    CProgramLog::Log(eLogDebug, "Values %10.5f %10.5f %10.5f", v0, v1, v2);
}

// ---- vehicle database page ---------------------------------------------------------

void CSteerlineManager::RequestVehicleModelStringTable()
{
    // A list already held is posted again instead of being downloaded twice. While a download is
    // still running nothing is posted here, since its end posts the list anyway.
    if (!m_VehicleModels.isEmpty()) {
        if (!m_bModelListLoading)
            Post(std::make_shared<SSX_VehicleModelStringTableMessage>(kSteeringInfoMessage, eSX_VehicleModelStringTable,
                                                                      m_purpose, m_VehicleModels));
        return;
    }
    // Nothing is sent or posted during initialisation, so a caller that still wants the list has
    // to ask again later.
    if (m_bInitialisationEnabled.load())
        return;
    m_VehicleModels.clear();
    // Starts the chain that processVehicleDatabasePage carries on: the size reply asks for model
    // 0, and each whole model asks for the next until the size is reached.
    SendCommand(Steering::kSubDebug, kPageVehicleDatabase, 0);
}

void CSteerlineManager::processVehicleDatabasePage(const std::vector<std::uint8_t>& packet)
{
    if (!HasData(packet, 4, 1)) {
        LogShort(m_purpose, "vehicle database", packet.size());
        return;
    }
    const int command = packet[4];
    switch (command) {
    case 0:
        if (!HasData(packet, 5, 4)) {
            LogShort(m_purpose, "vehicle database size", packet.size());
            return;
        }
        m_Software.m_VehicleDatabaseSize = ReadBigEndianInt32(packet, 5);
        CProgramLog::Log(eLogDebug, "Steerline Vehicle Database Size = %d", m_Software.m_VehicleDatabaseSize);
        m_nModelRepeats = 0;
        // Later models are requested one at a time from the reply to the one before, so this
        // single request sets the whole download going.
        SendCommandWord(Steering::kSubDebug, kPageVehicleDatabase, 1, 0);
        m_bModelListLoading = true;
        return;
    case 1: {
        // Drops models that arrive when no download is running, such as a late repeat after the
        // list was closed; appending them would spoil the order.
        if (!m_bModelListLoading)
            return;
        if (!HasData(packet, 5, 2)) {
            LogShort(m_purpose, "vehicle model", packet.size());
            return;
        }
        const std::uint16_t index = ReadBigEndianUInt16(packet, 5);
        // This tests the size of the whole packet, framing included, and so covers the text reads
        // up to byte 38 below.
        if (packet.size() < kModelPacketSize) {
            // Asked again a few times; a controller that never sends the
            // whole model ends the download with what came so far.
            if (++m_nModelRepeats > kMaxModelRepeats) {
                // The limit is passed only after kMaxModelRepeats repeats of the same model have
                // failed. The shortened list is still posted, so whoever asked for it gets an
                // answer.
                CProgramLog::Log(eLogWarning, "%d Steerline vehicle model %d never came whole: list ends at %d models",
                                 m_purpose, index, static_cast<int>(m_VehicleModels.size()));
                m_bModelListLoading = false;
                Post(std::make_shared<SSX_VehicleModelStringTableMessage>(
                    kSteeringInfoMessage, eSX_VehicleModelStringTable, m_purpose, m_VehicleModels));
                return;
            }
            SendCommandWord(Steering::kSubDebug, kPageVehicleDatabase, 1, index);
            return;
        }
        // The repeats are counted per model, so a slow start does not use up the tries of later
        // models.
        m_nModelRepeats = 0;
        TrimModelText(EndianStorage::ReadText(packet, 7, 23)); // the first text is not shown
        // Models are appended in the order they are requested, from 0 upwards, which makes a
        // model's place in the list its index in the controller's database.
        m_VehicleModels.append(TrimModelText(EndianStorage::ReadText(packet, 23, 39)));
        const std::uint16_t next = static_cast<std::uint16_t>(index + 1);
        // With a size of 3, the reply for index 2 gives next = 3, which ends the download; indexes
        // 0 and 1 ask for one more.
        if (next < static_cast<std::uint16_t>(m_Software.m_VehicleDatabaseSize)) {
            SendCommandWord(Steering::kSubDebug, kPageVehicleDatabase, 1, next);
        } else {
            Post(std::make_shared<SSX_VehicleModelStringTableMessage>(kSteeringInfoMessage, eSX_VehicleModelStringTable,
                                                                      m_purpose, m_VehicleModels));
            m_bModelListLoading = false;
        }
        return;
    }
    case 2:
        return;
    default:
        CProgramLog::Log(eLogWarning, "Unknown or unexpected Sub ID Debug Packet Page-ID 0x%02X Command ID 0x%02X ",
                         packet[3], command);
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "false");
        return;
    }
}

// ---- IMU page --------------------------------------------------------------------

void CSteerlineManager::processIMUDataPage(const std::vector<std::uint8_t>& packet)
{
    // 80 bytes are two blocks of two 32-bit words and eight floats, 40 bytes each.
    if (!HasData(packet, 4, 80)) {
        LogShort(m_purpose, "IMU", packet.size());
        return;
    }
    // Runs on through both blocks without being reset: the raw block takes bytes 4 to 43 and the
    // scaled block 44 to 83. Changing a loop count therefore moves every field after it and the
    // length check above.
    std::size_t at = 4;
    for (int block = 0; block < 2; ++block) {
        std::int32_t* words = block == 0 ? m_IMU.m_RawWord : m_IMU.m_ScaledWord;
        float* values = block == 0 ? m_IMU.m_Raw : m_IMU.m_Scaled;
        for (int i = 0; i < 2; ++i, at += 4)
            words[i] = ReadBigEndianInt32(packet, at);
        for (int i = 0; i < 8; ++i, at += 4)
            values[i] = ReadBigEndianFloat(packet, at);
    }
    // Posted once both blocks are filled, so raw and scaled values in a message come from the same
    // packet.
    Post(std::make_shared<SSX_IMUDataInfoMessage>(kSteeringInfoMessage, eSX_IMUDataInfo, m_purpose, m_IMU));
}
