// The guidance path swath by swath: the guidance side's records become the
// field-computer path packets, one section in flight at a time, paced by
// the controller's own packets and repeated until acknowledged.

#include "steering/SteerlineManager.h"

#include "core/Guidance/PatternGeometry.h"
#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <cmath>

namespace {

constexpr int kMaxSwathNumber = 1024;
constexpr std::uint32_t kMaskGGA = 1;
constexpr int kHeadlandPattern = 3;

// A usable position: finite and on the globe, and not the library's null
// marker. The equator and the prime meridian are ordinary positions.
bool PointUsable(const LLAPoint& point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::isfinite(point.altitude)
           && std::fabs(point.latitude) <= 90.0 && std::fabs(point.longitude) <= 180.0
           && point.latitude != kFPLNullDouble && point.longitude != kFPLNullDouble;
}

bool SectionUsable(const SSwathSectionDefinition& section)
{
    if (std::abs(section.swathNumber) > kMaxSwathNumber || section.sectionCount < 1
        || section.sectionCount > kFPLSectionPoints)
        return false;
    for (int i = 0; i < section.sectionCount; ++i)
        if (!PointUsable(section.points[i]))
            return false;
    return true;
}

} // namespace

bool CSteerlineManager::IsPathFreeForm() const
{
    return LockedPattern() == ePTRN_FREEFORM;
}

void CSteerlineManager::TransmitPath(const std::uint8_t* packet, std::size_t size)
{
    Transmit(packet, size);
}

// ---- the records from the guidance side --------------------------------------

void CSteerlineManager::OnSbySData(const SThreadedMessagePtr& message)
{
    if (!message || message->m_Type != kSteeringCommandMessage)
        return;
    auto* data = static_cast<const SSbySDataMessage*>(message.get());
    switch (data->m_SubType) {
    case eSbyS_NewSwath:
        if (data->m_pNewSwath)
            OnNewSwathRecord(*data->m_pNewSwath);
        return;
    case eSbyS_SwathSection:
        if (data->m_pSection)
            OnSectionRecord(*data->m_pSection);
        return;
    case eSbyS_NewPivot:
    case eSbyS_RepostPivot:
        if (data->m_pPivot)
            OnPivotRecord(*data->m_pPivot);
        return;
    default:
        return;
    }
}

bool CSteerlineManager::IsSwathAllowed(const SSwathBySwathInit* swath) const
{
    return swath != nullptr && (swath->swathNumber == kLocalLineSwath || m_bFieldOpen);
}

bool CSteerlineManager::IsSectionAllowed(const SQueuedSwathSection& entry) const
{
    if (m_bFieldClosedNoJump)
        return false;
    return entry.sectionDef.swathNumber == kLocalLineSwath || m_bFieldOpen;
}

void CSteerlineManager::OnNewSwathRecord(const SSwathBySwathInit& swath)
{
    if (!IsSwathAllowed(&swath)) {
        CProgramLog::Log(eLogTrace4, "Attempting to send eSbyS_NewSwath with NO FIELD OPEN!!!!");
        return;
    }
    if (swath.shape == eTransferShapeNone)
        m_bPathAccepted = true;
    // A repeat of the swath in flight waits for its acknowledgement.
    if (!m_bPathAccepted && swath.swathNumber == m_nCurrentSwath)
        return;
    if (m_nPathMode == kPathModePivot || m_nPathMode == kPathModeReset)
        closeFieldWithoutPositionJump();
    m_nPathMode = kPathModeSwath;
    CPelvanApplication* app = CPelvanApplication::Instance();
    if (CImplement* implement = app != nullptr ? app->GetCurrentImplement() : nullptr)
        SendImplementGeometry(implement->getWidth(), implement->getAntennaLeftRightOffset());
    SendNewSwath(swath);
    m_nCurrentSwath = swath.swathNumber;
    if (g_pPreferences && g_pPreferences->m_pattern.Get() == kHeadlandPattern)
        QueueSet("erc", eTAPUInt8, swath.pointCount == 2 ? 1u : 0u, nullptr, false);
    m_bFieldClosedNoJump = false;
}

void CSteerlineManager::SendNewSwath(const SSwathBySwathInit& swath)
{
    if (m_nControlState < 2)
        return;
    const bool freeForm = IsPathFreeForm();
    CProgramLog::Log(eLogInfo, "%d SbyS: >>SX NewSwath %3d (%3d)", m_purpose, swath.swathNumber, swath.pointCount);
    if (m_bEngaged && !freeForm)
        CProgramLog::Log(eLogError, "%d SbyS: >>>SX NewSwath whilst ENGAGED!", m_purpose);
    PELVAN_ASSERT(swath.pointCount > 1);
    const std::size_t n = Steering::MakeNewSwath(m_pathTx, swath, freeForm);
    TransmitPath(m_pathTx, n);
    m_nLastSentSwath = m_nCurrentSwath;
    m_SectionQueue.clear();
    m_nSectionSends = 0;
    m_NewSwathTime = PortClock().NowMs();
    m_LastNewSwathPacket.assign(m_pathTx, m_pathTx + n);
    m_bEngagePending = false;
    // The controller holds a path it has not taken yet: no engage on it
    // until a section of it is acknowledged.
    m_bPathAccepted = false;
}

void CSteerlineManager::OnSectionRecord(const SSwathSectionDefinition& section)
{
    SQueuedSwathSection entry;
    entry.sectionDef = section;
    if (!IsSectionAllowed(entry)) {
        m_SectionQueue.clear();
        CProgramLog::Log(eLogTrace4, "Attempting to send eSbyS_SwathSection with NO FIELD OPEN!!!!");
        return;
    }
    if (section.swathNumber != m_nCurrentSwath || m_nControlState <= 1)
        return;
    entry.valid = SectionUsable(section);
    entry.timeStamp = PortClock().NowMs() - 5000; // due at once
    m_SectionQueue.push_back(entry);
    if (m_SectionQueue.size() == 1)
        SendSwathSection(m_SectionQueue.front());
}

// ---- pacing ---------------------------------------------------------------------

void CSteerlineManager::ServiceSectionQueue()
{
    if (m_nSectionSends >= kSectionMaxSends) {
        CProgramLog::Log(eLogWarning, "Swath Section exceeded retrial count , discarding");
        if (!m_SectionQueue.empty())
            m_SectionQueue.pop_front();
        m_nSectionSends = 0;
    }
    if (m_SectionQueue.empty())
        return;
    const SQueuedSwathSection& head = m_SectionQueue.front();
    if (PortClock().NowMs() - head.timeStamp < kSectionSpacingMs)
        return;
    if (IsSectionAllowed(head)) {
        SendSwathSection(head);
    } else {
        m_SectionQueue.clear();
        CProgramLog::Log(eLogTrace4, "Not attempting to send eSbyS_SwathSection because NO FIELD OPEN!!!!");
    }
}

void CSteerlineManager::SendSwathSection(const SQueuedSwathSection& entry)
{
    if (m_nControlState < 2)
        return;
    m_bPathAccepted = false;
    m_bEngagePending = false;
    const qint64 now = PortClock().NowMs();
    if (!m_LastNewSwathPacket.empty()) {
        // The controller has not taken the swath yet: it goes again first.
        if (now - m_NewSwathTime >= kSectionSpacingMs) {
            TransmitPath(m_LastNewSwathPacket.data(), m_LastNewSwathPacket.size());
            m_nLastSentSwath = m_nCurrentSwath;
            m_NewSwathTime = now;
        }
        return;
    }
    // The entry is the queue head (or a copy of it); it is replaced below.
    const SQueuedSwathSection head = entry;
    const SSwathSectionDefinition& s = head.sectionDef;
    CProgramLog::Log(eLogInfo, "%d SbyS: >>SX SwathSection %3d [%3d]->[%3d]", m_purpose, s.swathNumber, s.startIndex,
                     s.startIndex + s.sectionCount - 1);
    PELVAN_ASSERT(std::abs(s.swathNumber) <= kMaxSwathNumber);
    PELVAN_ASSERT(s.sectionCount > 0);
    PELVAN_ASSERT(s.pointCount > 1);
    PELVAN_ASSERT(s.startIndex >= 0);
    PELVAN_ASSERT(s.startIndex <= s.pointCount);
    const std::size_t n = head.valid ? Steering::MakeSwathSection(m_pathTx, s) : 0;
    if (n == 0) {
        CProgramLog::Log(eLogError, "INVALID SWATH SECTION will be discarded");
        if (!m_SectionQueue.empty())
            m_SectionQueue.pop_front();
        m_nSectionSends = 0;
        return;
    }
    TransmitPath(m_pathTx, n);
    m_nLastSentSwath = m_nCurrentSwath;
    if (m_nSectionSends > 0)
        CProgramLog::Log(eLogInfo, "Resend PTRN_SBYS_SECTION Packet");
    if (!m_SectionQueue.empty()) {
        m_SectionQueue.front().timeStamp = now;
        ++m_nSectionSends;
    }
}

// ---- acknowledgements -----------------------------------------------------------

void CSteerlineManager::OnPatternAck(const std::vector<std::uint8_t>& packet)
{
    Steering::SPatternAck ack;
    switch (Steering::ParsePatternAck(packet.data(), packet.size(), ack)) {
    case Steering::ePatternAckShort:
        CProgramLog::Log(eLogWarning, "%d Steerline path acknowledgement of %d bytes too short; dropped", m_purpose,
                         static_cast<int>(packet.size()));
        return;
    case Steering::ePatternAckIgnored:
        return;
    case Steering::ePatternAckOK:
        break;
    }
    switch (ack.subCommand) {
    case Steering::kPatternPivot:
        CProgramLog::Log(eLogTrace4, "<<<< PTRN_PIVOT_ACB_AUTO");
        m_bPathAccepted = true;
        return;
    case Steering::kPatternNewSwath:
    case Steering::kPatternNewFreeFormSwath:
        if (ack.status != 0) {
            LogPacket(packet, "PTRN_SBYS_NEW_SWATH ERROR");
            ServiceSectionQueue();
            return;
        }
        CProgramLog::Log(eLogTrace4, "%d SbyS: Ack received for swath %d, expected %d", m_purpose, ack.swath,
                         m_nCurrentSwath);
        if (ack.swath == m_nCurrentSwath) {
            m_LastNewSwathPacket.clear();
            ServiceSectionQueue();
        }
        return;
    default:
        break;
    }
    // A section.
    const int last = ack.sectionIndex + ack.sectionPoints - 1;
    CProgramLog::Log(eLogTrace4, "%d SbyS: <<SX %3d [%3d]->[%3d] (Ack)", m_purpose, ack.swath, ack.sectionIndex, last);
    if (ack.status != 0 || ack.swath != m_nCurrentSwath) {
        if (ack.status != 0)
            LogPacket(packet, "PTRN_SBYS_SECTION ERROR");
        if (m_nLastSentSwath == m_nCurrentSwath)
            ServiceSectionQueue();
        return;
    }
    m_bPathAccepted = true;
    if (m_bEngagePending) {
        m_bEngagePending = false;
        Engage(true);
    }
    if (!m_SectionQueue.empty()) {
        const SSwathSectionDefinition& head = m_SectionQueue.front().sectionDef;
        const bool same = head.swathNumber == ack.swath && head.pointCount == ack.swathPoints
                          && head.sectionCount == ack.sectionPoints && head.startIndex == ack.sectionIndex;
        if (!same) {
            CProgramLog::Log(eLogInfo, "SbyS mis-sync: %d %d [%d]->[%d]", head.swathNumber, head.pointCount,
                             head.startIndex, head.startIndex + head.sectionCount - 1);
            CProgramLog::Log(eLogInfo, " Rudmar reply: %d %d [%d]->[%d] %d", ack.swath, ack.swathPoints,
                             ack.sectionIndex, last, ack.status);
        } else {
            m_SectionQueue.pop_front();
            m_nSectionSends = 0;
        }
    }
    ServiceSectionQueue();
}

// ---- pivots and path modes ------------------------------------------------------

void CSteerlineManager::OnPivotRecord(const SPivotPatternDefinition& pivot)
{
    m_PivotDefinition = pivot;
    if (!AcceptPivot(&m_PivotDefinition))
        return;
    m_bPivotPending = false;
    closeFieldWithoutPositionJump();
    m_nPathMode = kPathModePivot;
    if (m_actualSteerlineVersion >= 0.0f && m_actualSteerlineVersion < 2.6f)
        PelvanAssertFailed("(m_actualSteerlineVersion < 0) || (m_actualSteerlineVersion >= (2.6))", __FILE__,
                           __LINE__);
    if (m_actualSteerlineVersion >= 2.6f)
        SendNewPivot(m_PivotDefinition);
}

bool CSteerlineManager::AcceptPivot(const SPivotPatternDefinition* pivot)
{
    if (pivot == nullptr)
        return false;
    if (!m_bSimOriginSet) {
        m_bPivotPending = true;
        return false;
    }
    return m_nPathMode != kPathModePivot;
}

void CSteerlineManager::RepostPendingPivot(const SPivotPatternDefinition* pivot)
{
    if (pivot == nullptr || !m_bPivotPending)
        return;
    if (!AcceptPivot(pivot))
        return;
    auto message = std::make_shared<SSbySDataMessage>(std::make_shared<const SPivotPatternDefinition>(*pivot));
    message->m_SubType = eSbyS_RepostPivot;
    Post(message);
}

void CSteerlineManager::SendNewPivot(const SPivotPatternDefinition& pivot)
{
    if (m_nControlState != 2 && m_nControlState != 3)
        return;
    CProgramLog::Log(eLogDetail, ">>>> : NewPivot");
    const std::size_t n = Steering::MakeNewPivot(m_pathTx, pivot);
    TransmitPath(m_pathTx, n);
    m_bPathAccepted = false;
}

void CSteerlineManager::closeFieldWithoutPositionJump()
{
    SendNMEAOutput(kMaskGGA, 0);
    // The controller takes the stop before the close (the port clock, so
    // that tests do not wait).
    PortClock().SleepMs(100);
    CProgramLog::Log(eLogTrace4, "Sending FIELD_COMPUTER_CLOSE_FIELD in closeFieldWithoutPositionJump >>>> ");
    SendFCCommand(10);
    m_bFieldClosedNoJump = true;
    SendNMEAOutput(kMaskGGA, m_InternalNMEA.m_Interval[eNMEAGGA]);
}
