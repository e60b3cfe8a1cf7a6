#ifndef CORE_FWUPLOAD_ECUUPLOADTHREAD_H
#define CORE_FWUPLOAD_ECUUPLOADTHREAD_H

// One firmware upload to a product-control ECU on its own thread. The
// window loads the file in image mode, suspends the system (the CAN manager
// then leaves the buses to this thread), starts the thread and hears of it
// by posted events: 2002 target connected, 2004 target verified, 2000
// progress, and 2001 finished, always last. The result is read after 2001.
//
// The loop paces itself on the ECU: it sleeps a millisecond whenever it has
// no packet to send. It can be cancelled (RequestCancel, from any thread),
// and a watchdog ends an upload whose machine has not moved for
// kStallLimitMs, so the system's suspension is always lifted.

#include "core/FWUpload/EcuUpload.h"
#include "utilities/ThreadEndMark.h"

#include <QThread>

#include <atomic>
#include <memory>

class CEcuUploadThread : public QThread
{
public:
    static constexpr int kStallLimitMs = 20000;

    CEcuUploadThread(QObject* eventReceiver, CanRemoteDevice* device, CSRecordFile* file,
                     EcuKeyRule keyRule = GetEcuKeyRule());
    CEcuUploadThread(QObject* eventReceiver, int bus, CSRecordFile* file, EcuKeyRule keyRule = GetEcuKeyRule());
    ~CEcuUploadThread() override;

    bool IsSuccessful() const { return m_successful; }
    QString GetErrorText() const { return m_errorText; }
    void RequestCancel() { m_cancel = true; }

    // One turn of the loop (the thread's body runs these until true).
    bool Turn();
    // Frames polled from the bus so far.
    long long FramesReceived() const { return m_framesReceived; }
    // Processor time the thread's body used, in ms (after it ended).
    double CpuMs() const { return m_cpuMs; }
    const CKeltoUploader& Uploader() const { return *m_uploader; }
    const CTargetNodeManager& Nodes() const { return *m_nodes; }

protected:
    void run() override;

private:
    void Start();

    CSRecordFile* m_file = nullptr;
    std::unique_ptr<CKeltoUploader> m_uploader;
    std::unique_ptr<CUploadFrameLink> m_link;
    std::unique_ptr<CTargetNodeManager> m_nodes;
    QObject* m_eventReceiver = nullptr;
    bool m_done = false;
    std::atomic<bool> m_successful{true};
    QString m_errorText;
    std::atomic<bool> m_cancel{false};
    bool m_started = false;
    int m_lastUploaderState = -1;
    int m_lastNodeState = -1;
    std::uint16_t m_lastBlock = 0;
    std::uint64_t m_lastMoveMs = 0;
    long long m_framesReceived = 0;
    std::atomic<double> m_cpuMs{0};
    CThreadEndMark m_endMark;
};

#endif
