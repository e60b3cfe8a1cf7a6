#include "core/FWUpload/EcuUploadThread.h"

#include "core/FWUpload/SRecordFile.h"
#include "utilities/ProgramLog.h"
#include "utilities/CrossThreadEvent.h"

#include <QCoreApplication>
#include <QEvent>

#include <ctime>

CEcuUploadThread::CEcuUploadThread(QObject* eventReceiver, CanRemoteDevice* device, CSRecordFile* file,
                                   EcuKeyRule keyRule)
    : m_file(file), m_eventReceiver(eventReceiver)
{
    m_uploader = std::make_unique<CKeltoUploader>(eventReceiver, std::move(keyRule));
    m_link = std::make_unique<CUploadFrameLink>(device, m_uploader.get());
    m_nodes = std::make_unique<CTargetNodeManager>(eventReceiver, m_link.get());
}

CEcuUploadThread::CEcuUploadThread(QObject* eventReceiver, int bus, CSRecordFile* file, EcuKeyRule keyRule)
    : m_file(file), m_eventReceiver(eventReceiver)
{
    m_uploader = std::make_unique<CKeltoUploader>(eventReceiver, std::move(keyRule));
    m_link = std::make_unique<CUploadFrameLink>(bus, m_uploader.get());
    m_nodes = std::make_unique<CTargetNodeManager>(eventReceiver, m_link.get());
}

CEcuUploadThread::~CEcuUploadThread()
{
    m_cancel = true;
    if (wait())
        m_endMark.Joined();
}

void CEcuUploadThread::Start()
{
    m_started = true;
    m_successful = true;
    m_done = false;
    m_nodes->SetHardwareId(m_file ? m_file->GetHardwareId() : 0);
    m_lastMoveMs = EcuUploadNowMs();
}

bool CEcuUploadThread::Turn()
{
    if (!m_started)
        Start();
    if (m_done)
        return true;
    if (!m_file) {
        m_errorText = QCoreApplication::translate("CEcuUploadThread", "No firmware file");
        m_successful = false;
        m_done = true;
        return true;
    }
    m_nodes->Step();
    m_done = m_uploader->Step(m_nodes.get(), m_link.get(), m_file);

    const std::uint64_t now = EcuUploadNowMs();
    if (m_uploader->GetState() != m_lastUploaderState || m_nodes->GetState() != m_lastNodeState ||
        m_uploader->GetBlockIndex() != m_lastBlock) {
        m_lastUploaderState = m_uploader->GetState();
        m_lastNodeState = m_nodes->GetState();
        m_lastBlock = m_uploader->GetBlockIndex();
        m_lastMoveMs = now;
    } else if (!m_uploader->HasError() && now - m_lastMoveMs > static_cast<std::uint64_t>(kStallLimitMs)) {
        m_uploader->Cancel(QString("Upload stopped: no progress for %1 s in step %2")
                               .arg(kStallLimitMs / 1000)
                               .arg(m_uploader->GetState()),
                           QCoreApplication::translate("CEcuUploadThread", "Upload stopped: the unit does not answer"));
    }
    if (m_cancel && !m_uploader->HasError() && !m_nodes->HasError() && !m_done)
        m_uploader->Cancel("Upload canceled", QCoreApplication::translate("CEcuUploadThread", "Upload canceled"));

    if (m_uploader->HasError() || m_nodes->HasError()) {
        m_errorText = m_nodes->HasError() ? m_nodes->GetErrorText() : m_uploader->GetErrorText();
        m_done = true;
        m_successful = false;
    }
    if (!m_done)
        m_framesReceived += m_link->Poll();
    return m_done;
}

void CEcuUploadThread::run()
{
    CThreadEndMark::EndScope end(m_endMark);
    Start();
    while (!Turn()) {
        // Back-to-back only while packets are allowed; otherwise wait for
        // the unit's answer without spinning.
        if (!m_uploader->IsSending())
            QThread::usleep(1000);
    }
    timespec cpu{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        m_cpuMs = cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6;
    CProgramLog::Log(eLogDetail, "ECU upload ended: %s", m_successful ? "successful" : "failed");
    if (m_eventReceiver)
        PostCrossThreadEvent(m_eventReceiver, new QEvent(static_cast<QEvent::Type>(eUploadFinishedEvent)));
}
