#include "core/Forms/FormWorker.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace FormWorker {

int Run(const std::function<int()>& work, const std::function<void()>& tick)
{
    std::atomic<bool> finished{false};
    int result = 0;
    std::thread worker([&work, &finished, &result] {
        result = work();
        finished.store(true, std::memory_order_release);
    });
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&wait, &finished, &tick] {
        if (tick)
            tick();
        if (finished.load(std::memory_order_acquire))
            wait.quit();
    });
    poll.start(kPollMs);
    if (!finished.load(std::memory_order_acquire))
        wait.exec();
    poll.stop();
    worker.join();
    if (tick)
        tick();
    return result;
}

} // namespace FormWorker
