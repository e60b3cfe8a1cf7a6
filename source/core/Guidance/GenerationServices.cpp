/*
 * Keeps the installed set of calls behind one lock and forwards each request to it. A forwarder
 * works on the copy that Current() returns, so the lock is free again while the installed call
 * runs, however long that takes. Where no call is installed the answer is false, or -1 for the
 * count.
 */
#include "core/Guidance/GenerationServices.h"

#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_servicesLock;
SGenerationServices g_services;

SGenerationServices Current()
{
    QMutexLocker guard(&g_servicesLock);
    return g_services;
}

} // namespace

namespace GenerationServices {

void Install(const SGenerationServices& services)
{
    QMutexLocker guard(&g_servicesLock);
    g_services = services;
}

void Uninstall()
{
    // An empty set brings back the default answers; a forwarder that already holds its copy still
    // finishes the old call.
    Install(SGenerationServices());
}

bool StoreSwath(const SSwathLine& swath)
{
    const SGenerationServices s = Current();
    if (!s.storeSwath) {
        CProgramLog::Log(eLogWarning, "New swath not stored: the field has no swath store");
        return false;
    }
    return s.storeSwath(swath);
}

bool StoreBoundary(const SSwathLine& swath)
{
    const SGenerationServices s = Current();
    return s.storeBoundary ? s.storeBoundary(swath) : false;
}

int LineFeatureCount()
{
    const SGenerationServices s = Current();
    return s.lineFeatureCount ? s.lineFeatureCount() : -1;
}

bool LineFeature(int index, SStoredLine& line)
{
    const SGenerationServices s = Current();
    return s.lineFeature ? s.lineFeature(index, line) : false;
}

bool FreeformSwaths(std::vector<SStoredLine>& swaths)
{
    const SGenerationServices s = Current();
    return s.freeformSwaths ? s.freeformSwaths(swaths) : false;
}

} // namespace GenerationServices
