#include "core/GUI/Map/DrawThread.h"

#include "core/GUI/Map/MapWidget.h"
#include "utilities/ProgramLog.h"

#include <chrono>

#include <unistd.h>

namespace {
// Rest after each picture: keeps the drawing rate under 100 a second.
const unsigned long kRestAfterPictureMs = 10;
// Longest idle wait; the loop looks again after it.
const unsigned long kIdleWaitMs = 1000;
} // namespace

CDrawThread* CDrawThread::Instance()
{
    static CDrawThread instance;
    return &instance;
}

CDrawThread::~CDrawThread()
{
    Stop();
}

bool CDrawThread::Queue(CMapWidget* widget)
{
    QMutexLocker guard(&m_mutex);
    bool taken = false;
    if (widget && m_count < kMaxPending) {
        bool pending = false;
        for (int i = 0; i < m_count; ++i)
            pending = pending || m_ring[(m_head + i) % kMaxPending] == widget;
        if (!pending) {
            m_ring[(m_head + m_count) % kMaxPending] = widget;
            ++m_count;
            taken = true;
        }
    }
    m_wake.notify_one();
    return taken;
}

void CDrawThread::Start()
{
    QMutexLocker guard(&m_mutex);
    if (isRunning())
        return;
    m_stop = false;
    start();
}

void CDrawThread::Stop()
{
    {
        QMutexLocker guard(&m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    if (isRunning())
        wait();
    // The thread's end is signalled inside Qt, out of the race detector's
    // sight; taking the lock the thread last released shows its last
    // picture done before the caller goes on to free what it drew.
    QMutexLocker guard(&m_mutex);
}

void CDrawThread::Forget(CMapWidget* widget)
{
    QMutexLocker guard(&m_mutex);
    CMapWidget* kept[kMaxPending] = {nullptr, nullptr, nullptr};
    int keptCount = 0;
    for (int i = 0; i < m_count; ++i) {
        CMapWidget* entry = m_ring[(m_head + i) % kMaxPending];
        if (entry != widget)
            kept[keptCount++] = entry;
    }
    for (int i = 0; i < kMaxPending; ++i)
        m_ring[i] = kept[i];
    m_head = 0;
    m_count = keptCount;
    while (m_painting == widget && widget)
        m_paintDone.wait(m_mutex);
}

int CDrawThread::PendingCount() const
{
    QMutexLocker guard(&m_mutex);
    return m_count;
}

void CDrawThread::Pause()
{
    QThread::msleep(1);
}

void CDrawThread::run()
{
    CProgramLog::Log(eLogDebug, "CDrawThread thread %d starting", static_cast<int>(getpid()));
    for (;;) {
        CMapWidget* widget = nullptr;
        {
            QMutexLocker guard(&m_mutex);
            if (m_stop)
                break;
            if (m_count > 0) {
                widget = m_ring[m_head];
                m_ring[m_head] = nullptr;
                m_head = (m_head + 1) % kMaxPending;
                --m_count;
                m_painting = widget;
            }
        }
        if (widget) {
            widget->Paint();
            {
                QMutexLocker guard(&m_mutex);
                m_painting = nullptr;
                m_paintDone.notify_all();
            }
            QThread::msleep(kRestAfterPictureMs);
        }
        QMutexLocker guard(&m_mutex);
        // Looked at under the lock, so a request or a stop made since is
        // never slept through.
        if (m_count == 0 && !m_stop)
            m_wake.wait_for(m_mutex, std::chrono::milliseconds(kIdleWaitMs));
    }
}
