// The steering manager's parameter requests: the queue, sending, time-outs
// and replies.

#include "steering/SteerlineManager.h"

#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cstring>

void CSteerlineManager::QueueItem(const char* label, int mode, int dataType, void* storage, bool immediate)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label != nullptr ? label : "";
    request->m_nMode = mode;
    request->m_nDataType = dataType;
    request->m_pStorage = storage;
    request->m_nSequential = immediate ? 0 : 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::QueueCommand(const char* label, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPNone, nullptr, immediate);
}

void CSteerlineManager::QueueGet(const char* label, std::uint8_t* storage, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPUInt8, storage, immediate);
}

void CSteerlineManager::QueueGet(const char* label, std::uint16_t* storage, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPUInt16, storage, immediate);
}

void CSteerlineManager::QueueGet(const char* label, std::uint32_t* storage, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPUInt32, storage, immediate);
}

void CSteerlineManager::QueueGet(const char* label, std::int32_t* storage, bool immediate)
{
    // Signed fields take the unsigned conversion's bits.
    QueueItem(label, eTAPGet, eTAPUInt32, storage, immediate);
}

void CSteerlineManager::QueueGet(const char* label, float* storage, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPFloat, storage, immediate);
}

void CSteerlineManager::QueueGet(const char* label, double* storage, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPDouble, storage, immediate);
}

void CSteerlineManager::QueueGet(const char* label, QString* storage, bool immediate)
{
    QueueItem(label, eTAPGet, eTAPString, storage, immediate);
}

void CSteerlineManager::QueueSet(const char* label, int dataType, std::uint32_t value, void* storage, bool immediate)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label;
    request->m_nMode = eTAPSet;
    request->m_nDataType = dataType;
    request->m_uValue = value;
    request->m_pStorage = storage;
    request->m_nSequential = immediate ? 0 : 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::QueueSet(const char* label, float value, float* storage, bool immediate)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label;
    request->m_nMode = eTAPSet;
    request->m_nDataType = eTAPFloat;
    request->m_fValue = value;
    request->m_pStorage = storage;
    request->m_nSequential = immediate ? 0 : 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::QueueSet(const char* label, double value, bool immediate)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label;
    request->m_nMode = eTAPSet;
    request->m_nDataType = eTAPDouble;
    request->m_dValue = value;
    request->m_nSequential = immediate ? 0 : 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::QueueSet(const char* label, const std::string& value, bool immediate)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label;
    request->m_nMode = eTAPSet;
    request->m_nDataType = eTAPString;
    request->m_sValue = value;
    request->m_nSequential = immediate ? 0 : 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::QueueFormGet(const QString& label)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label.toStdString();
    request->m_nReply = eTAPReplyPublish;
    request->m_nSequential = 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::QueueFormSet(const QString& label, const QString& value)
{
    auto request = std::make_unique<CTAPRequest>();
    request->m_Label = label.toStdString();
    request->m_nReply = eTAPReplyPublish;
    request->m_nMode = eTAPSet;
    request->m_nDataType = eTAPString;
    request->m_sValue = value.toStdString();
    request->m_nSequential = 1;
    EnqueueRequest(std::move(request));
}

void CSteerlineManager::EnqueueRequest(std::unique_ptr<CTAPRequest> request)
{
    // Stamped on the port clock, which runs from the start: a request of
    // the parameter form queued before the controller was heard times out
    // like any other.
    request->m_Stamp = PortClock().NowMs();
    CTAPRequest& item = *request;
    m_RequestQueue.push_back(std::move(request));
    PublishQueueLength();
    // Requests go out in the order they were queued: behind one that waits
    // for room, this one waits too.
    if (m_bRequestsHeld)
        return;
    if (item.m_nSequential && m_bSequentialPending)
        return;
    if (!HasRoomFor(item)) {
        m_bRequestsHeld = true;
        return;
    }
    SendRequest(item);
    if (item.m_nSequential)
        m_bSequentialPending = true;
}

int CSteerlineManager::PacketBytes(const CTAPRequest& request)
{
    // The packet as built (framing adds a byte for each DLE in it).
    std::size_t text = request.m_Label.size();
    if (request.m_nMode != eTAPGet)
        text += 2 + TAPText::FormatValue(request).size();
    return static_cast<int>(text) + 10;
}

bool CSteerlineManager::HasRoomFor(const CTAPRequest& request) const
{
    return m_nTAPBytesInFlight == 0 || m_nTAPBytesInFlight + PacketBytes(request) <= kTAPWindowBytes;
}

void CSteerlineManager::SendRequest(CTAPRequest& request)
{
    // The reply time runs from each send: a request that waited in the
    // queue gets its whole time, and one sent again waits a whole reply
    // time for its answer before it goes once more (kTAPMaxSends sends in
    // all), never twice in a row.
    request.m_Stamp = PortClock().NowMs();
    if (request.m_nAttempts == 0) {
        request.m_nWireBytes = PacketBytes(request);
        m_nTAPBytesInFlight += request.m_nWireBytes;
    }
    ++request.m_nAttempts;
    if (request.m_nMode == eTAPGet) {
        SendTAPGet(request.m_Label);
    } else if (request.m_nDataType != eTAPNone) {
        SendTAPSetText(request.m_Label, TAPText::FormatValue(request));
    }
    if (m_RequestQueue.size() >= 2)
        m_RequestQueue[1]->m_Stamp = PortClock().NowMs();
}

void CSteerlineManager::Forget(const CTAPRequest& request)
{
    if (request.m_nAttempts > 0)
        m_nTAPBytesInFlight = std::max(0, m_nTAPBytesInFlight - request.m_nWireBytes);
}

bool CSteerlineManager::IsQueued(const char* label) const
{
    for (const auto& request : m_RequestQueue)
        if (request->m_Label == label)
            return true;
    return false;
}

void CSteerlineManager::SendTAPGet(const std::string& label)
{
    std::uint8_t packet[Steering::kTAPBufferSize];
    const std::size_t n = Steering::MakeTAPGet(packet, label.c_str());
    if (n == 0) {
        CProgramLog::Log(eLogWarning, "TAP get of \"%s\" not sent: the label is empty or too long", label.c_str());
        return;
    }
    Transmit(packet, n);
}

void CSteerlineManager::SendTAPSetText(const std::string& label, const std::string& text)
{
    std::uint8_t packet[Steering::kTAPBufferSize];
    const std::size_t n = Steering::MakeTAPSet(packet, label.c_str(), text.c_str());
    if (n == 0) {
        CProgramLog::Log(eLogWarning, "TAP set of \"%s\" not sent: the label or its value is too long", label.c_str());
        return;
    }
    Transmit(packet, n);
}

void CSteerlineManager::SendQueuedRequests()
{
    // A sequential request waits while another is answered; the rest go out
    // in order as long as the window has room.
    m_bSequentialPending = false;
    for (const auto& request : m_RequestQueue)
        if (request->m_nSequential && request->m_nAttempts > 0)
            m_bSequentialPending = true;
    m_bRequestsHeld = false;
    for (const auto& request : m_RequestQueue) {
        if (request->m_nAttempts > 0 || (request->m_nSequential && m_bSequentialPending))
            continue;
        if (!HasRoomFor(*request)) {
            m_bRequestsHeld = true;
            return;
        }
        SendRequest(*request);
        if (request->m_nSequential)
            m_bSequentialPending = true;
    }
}

void CSteerlineManager::ClearRequestQueue()
{
    m_RequestQueue.clear();
    PublishQueueLength();
    // Nothing is waiting for a reply any more.
    m_bSequentialPending = false;
    m_bRequestsHeld = false;
    m_nTAPBytesInFlight = 0;
}

void CSteerlineManager::CheckRequestTimeout()
{
    if (m_RequestQueue.empty())
        return;
    CTAPRequest& head = *m_RequestQueue.front();
    if (PortClock().NowMs() - head.m_Stamp < kTAPTimeoutMs)
        return;
    if (head.m_nAttempts < kTAPMaxSends) {
        if (head.m_nAttempts > 0)
            CProgramLog::Log(eLogTrace2, "%d TAP \"%s\" sent again (%d)", m_purpose, head.m_Label.c_str(),
                             head.m_nAttempts + 1);
        SendRequest(head);
        if (head.m_nSequential)
            m_bSequentialPending = true;
        return;
    }
    CProgramLog::Log(eLogDetail, "%d TAP \"%s\" dropped: no reply after %d sends", m_purpose, head.m_Label.c_str(),
                     head.m_nAttempts);
    std::unique_ptr<CTAPRequest> dropped = std::move(m_RequestQueue.front());
    m_RequestQueue.pop_front();
    PublishQueueLength();
    Forget(*dropped);
    // A dropped request no longer waits: the chain goes on with the next
    // one, and its room goes to those waiting.
    SendQueuedRequests();
}

void CSteerlineManager::ProcessTAPReply(const std::vector<std::uint8_t>& packet)
{
    Steering::STAPReply reply;
    if (!Steering::ParseTAPReply(packet.data(), packet.size(), reply)) {
        CProgramLog::Log(eLogWarning, "TAP Packet size %d is too small", static_cast<int>(packet.size()));
        return;
    }
    m_InitProgressTimer.Restart();
    bool error = reply.m_bMalformed;
    for (auto it = m_RequestQueue.begin(); it != m_RequestQueue.end(); ++it) {
        CTAPRequest& request = **it;
        // Only a request that went out can be answered.
        if (request.m_nAttempts == 0 || !TAPText::SameLabel(request.m_Label, reply.m_Label))
            continue;
        error = reply.m_Value.compare(0, 5, "ERROR") == 0;
        if (request.m_nReply == eTAPReplyPublish) {
            Post(std::make_shared<STAPValueRequestMessage>(
                STAPValueRequest(QString::fromLatin1(reply.m_Label.c_str()), QString::fromLatin1(reply.m_Value.c_str()),
                                 eTAPRequestReply),
                m_purpose));
        } else if (!error) {
            TAPText::StoreValue(request, reply.m_Value);
        }
        std::unique_ptr<CTAPRequest> done = std::move(*it);
        m_RequestQueue.erase(it);
        PublishQueueLength();
        Forget(*done);
        if (done->m_nSequential || m_bRequestsHeld)
            SendQueuedRequests();
        break;
    }
    if (!RunFollowUp(reply.m_Label, reply.m_Value, error) && error) {
        static const char* const kQuiet[] = {"DiagClearAll", "DiagClearItem", "DiagInitNextActiveItem",
                                             "DiagGetNextActiveItem"};
        for (const char* quiet : kQuiet)
            if (reply.m_Label == quiet)
                return;
        CProgramLog::Log(eLogError, "TAP Packet -  LABEL \"%s\" : VALUE \"%s\"", reply.m_Label.c_str(),
                         reply.m_Value.c_str());
    }
}
