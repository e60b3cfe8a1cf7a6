// Time limits of the tests' waits. A wait returns as soon as its condition
// holds, so its limit only bounds a failing test; under a sanitizer on a
// loaded machine every thread runs several times slower, and the limits are
// stretched by PELVAN_TEST_TIME_SCALE (a whole factor, 1 to 20; scripts/test
// sets it for sanitizer runs).
#ifndef PELVAN_TESTS_COMMON_TEST_TIME_H
#define PELVAN_TESTS_COMMON_TEST_TIME_H

#include <cstdlib>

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

#endif
