// Time limits of the tests' waits. A wait returns as soon as its condition
// holds, so its limit only bounds a failing test; under a sanitizer on a
// loaded machine every thread runs several times slower, and the limits are
// stretched by PELVAN_TEST_TIME_SCALE (a whole factor, 1 to 20; scripts/test
// sets it for sanitizer runs).
#ifndef PELVAN_TESTS_COMMON_TEST_TIME_H
#define PELVAN_TESTS_COMMON_TEST_TIME_H

#include <chrono>
#include <cstdlib>
#include <thread>

inline int TestTimeScale()
{
    static const int scale = [] {
        const char* text = std::getenv("PELVAN_TEST_TIME_SCALE");
        const int value = text ? std::atoi(text) : 1;
        return value >= 1 && value <= 20 ? value : 1;
    }();
    return scale;
}

inline int ScaledTimeoutMs(int timeoutMs)
{
    return timeoutMs * TestTimeScale();
}

// Polls the condition every 2 ms until it holds (true) or the scaled limit
// has passed (false).
template <class Condition>
bool WaitUntil(Condition condition, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(limitMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#endif
