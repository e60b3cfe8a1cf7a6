#ifndef CORE_OPERATIONS_COVERAGELAYER_H
#define CORE_OPERATIONS_COVERAGELAYER_H

// One coverage layer: the store of its closed polygons and the strips it is
// recording now. Layer n (0 to 3) also selects prescription channel n.

#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"

#include <QMutex>

#include <functional>
#include <memory>
#include <vector>

class CCoverageLayer
{
public:
    explicit CCoverageLayer(int index = 0);
    CCoverageLayer(const CCoverageLayer&) = delete;
    CCoverageLayer& operator=(const CCoverageLayer&) = delete;

    int GetIndex() const { return m_index; }
    CCoverageStore* GetCoverageStore() { return &m_store; }
    const CCoverageStore* GetCoverageStore() const { return &m_store; }

    // The strips being recorded. A strip grows while it is open, so readers
    // see them only through VisitOpenPolygons, under the layer's mutex.
    void SetOpenPolygons(std::vector<CCoveragePolygon> polygons);
    int GetNumOpenPolygons() const;
    void VisitOpenPolygons(const std::function<void(const CCoveragePolygon&)>& visit) const;

private:
    const int m_index;
    CCoverageStore m_store;
    mutable QMutex m_mutex;
    std::vector<CCoveragePolygon> m_open;
};

// The four coverage layers of the open field, as the coverage logging
// thread holds them. The instance registers itself while it lives, so the
// map renderers reach layer 0 without knowing who owns it.
class CCoverageLoggingThread
{
public:
    static constexpr int kNumLayers = 4;

    CCoverageLoggingThread();
    ~CCoverageLoggingThread();
    CCoverageLoggingThread(const CCoverageLoggingThread&) = delete;
    CCoverageLoggingThread& operator=(const CCoverageLoggingThread&) = delete;

    // The living instance, or null.
    static CCoverageLoggingThread* GetInstance();
    // Layer n (0 to 3), or null.
    CCoverageLayer* GetLayer(int n);

private:
    std::unique_ptr<CCoverageLayer> m_layers[kNumLayers];
};

#endif
