#include "utilities/CrossThreadEvent.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace {

bool AcquireDeliveredEvent(void** data)
{
    __tsan_acquire(data[1]); // { receiver, event, result }
    return false;            // delivery goes on as usual
}

// Registered during static initialisation, on the main thread, before any
// event is delivered.
const bool g_watchingDelivery =
    QInternal::registerCallback(QInternal::EventNotifyCallback, AcquireDeliveredEvent);

} // namespace
#endif

void PostCrossThreadEvent(QObject* receiver, QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    (void)g_watchingDelivery;
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}
