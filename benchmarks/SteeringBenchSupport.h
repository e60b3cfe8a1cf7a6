// What the steering benchmarks share: running the Qt event loop until a
// condition holds, and the GGA sentences a controller relays.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <string>

namespace SteeringBench {

// Runs the event loop until the condition holds; false at the time-out.
inline bool RunUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Runs the event loop for the time given.
inline void RunFor(int ms)
{
    RunUntil([] { return false; }, ms);
}

// The n-th GGA sentence of a 5 Hz receiver, with its checksum and line end.
inline std::string GGA(int n)
{
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,1235%02d.%d0,4807.038,N,01131.000,E,4,12,0.9,545.4,M,46.9,M,1.0,0001",
                  (n / 5) % 60, (n % 5) * 2);
    unsigned sum = 0;
    for (const char* c = body; *c; ++c)
        sum ^= static_cast<unsigned char>(*c);
    char out[160];
    std::snprintf(out, sizeof out, "$%s*%02X\r\n", body, sum);
    return out;
}

} // namespace SteeringBench
