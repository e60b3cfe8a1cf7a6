/*
 * Holds four layers for a registered instance that other code looks up through an atomic pointer.
 * Each layer's mutex guards its open strips, and replacing them swaps the whole list at once.
 */
#include "core/Operations/CoverageLayer.h"

#include <atomic>

CCoverageLayer::CCoverageLayer(int index) : m_index(index) {}

void CCoverageLayer::SetOpenPolygons(std::vector<CCoveragePolygon> polygons)
{
    QMutexLocker guard(&m_mutex);
    m_open = std::move(polygons);
}

int CCoverageLayer::GetNumOpenPolygons() const
{
    QMutexLocker guard(&m_mutex);
    return static_cast<int>(m_open.size());
}

// The mutex is held while visit runs and a default QMutex is not recursive, so a visitor that
// calls this layer's open-strip methods deadlocks.
void CCoverageLayer::VisitOpenPolygons(const std::function<void(const CCoveragePolygon&)>& visit) const
{
    QMutexLocker guard(&m_mutex);
    for (const CCoveragePolygon& polygon : m_open)
        visit(polygon);
}

namespace {
std::atomic<CCoverageLoggingThread*> s_instance{nullptr};
}

CCoverageLoggingThread::CCoverageLoggingThread()
{
    for (int n = 0; n < kNumLayers; ++n)
        m_layers[n] = std::make_unique<CCoverageLayer>(n);
    s_instance.store(this);
}

CCoverageLoggingThread::~CCoverageLoggingThread()
{
    CCoverageLoggingThread* self = this;
    // Clears the pointer only if it still names this object.
    s_instance.compare_exchange_strong(self, nullptr);
}

CCoverageLoggingThread* CCoverageLoggingThread::GetInstance()
{
    return s_instance.load();
}

CCoverageLayer* CCoverageLoggingThread::GetLayer(int n)
{
    return (n >= 0 && n < kNumLayers) ? m_layers[n].get() : nullptr;
}
