/*
 * Drives a CNalveFile from a subscriber thread and republishes its status events as messages. Each
 * DoTask pass steps the file, then feeds it replies; the file reports through the callback set in
 * the constructor, which leads to OnFileStatus and Send. The file is not owned and must outlive
 * the helper.
 */
#include "core/Forms/UploadNalveHelper.h"

#include "utilities/ProgramLog.h"

CUploadNalveHelper::CUploadNalveHelper(CanRemoteDevice* device, CNalveFile* file, int eventPeriodMs)
    : CSubscriberThread(eventPeriodMs, 10), m_device(device), m_file(file)
{
    CProgramLog::Log(eLogInfo, "CUploadNalveHelper::CUploadNalveHelper()");
    if (m_file)
        m_file->SetStatusCallback([this](const SNalveStatusEvent& e) { OnFileStatus(e); });
}

CUploadNalveHelper::~CUploadNalveHelper()
{
    // Stop comes first so that the callback is not replaced under a running pass; it is then
    // cleared because it captures this.
    Stop();
    if (m_file)
        m_file->SetStatusCallback(nullptr);
}

void CUploadNalveHelper::Start()
{
    CSubscriberThread::Start(QThread::NormalPriority);
}

bool CUploadNalveHelper::Stop()
{
    return CSubscriberThread::Stop(5000);
}

void CUploadNalveHelper::DoTask()
{
    if (!m_file)
        return;
    m_file->Step();
    // The replies of this pass, after its step (the file takes them from
    // the controller's device and stops at the one that ends the upload).
    if (m_file->GetState() != CNalveFile::eEnded)
        m_file->TakeReplies();
}

void CUploadNalveHelper::Send(int kind, const SUploadNalveMessageData& data)
{
    // The data is copied into a shared const object, so the caller's local may go away.
    auto message = MakeThreadedMessage<SUploadNalveMessage>(kind, std::make_shared<const SUploadNalveMessageData>(data));
    if (m_publisher)
        m_publisher(message);
    else
        g_Dispatcher.Publish(message);
}

void CUploadNalveHelper::OnFileStatus(const SNalveStatusEvent& event)
{
    SUploadNalveMessageData data;
    switch (event.kind) {
    case 8:
        CProgramLog::Log(eLogTrace4, "File Read OK");
        m_lastTotal = static_cast<std::uint16_t>(event.value);
        data.total = m_lastTotal;
        Send(8, data);
        break;
    case 10:
        // Repeated counts are dropped: 0, 1, 1, 2 publishes 1 and 2, as m_lastPublished starts at
        // 0.
        if (event.value == m_lastPublished)
            return;
        m_lastPublished = event.value;
        data.total = m_lastTotal;
        data.current = static_cast<std::uint16_t>(event.value);
        Send(10, data);
        break;
    case 11:
        data.aborted = static_cast<std::uint8_t>(event.value != 0);
        Send(11, data);
        break;
    case 1:
    case 3:
    case 4:
    case 13:
    case 14:
        Send(event.kind, data);
        break;
    default:
        break;
    }
}
