#ifndef UTILITIES_INPUTDEBOUNCER_H
#define UTILITIES_INPUTDEBOUNCER_H

// Turns up to ten raw on/off inputs (bit i for input i) into stable states
// with separate on and off delays: a raw change must persist for longer than
// its delay, counted from the last update at which raw and stable agreed.
// Not locked: one thread at a time.

#include <QElapsedTimer>

class CInputDebouncer
{
public:
    static constexpr int kInputCount = 10;
    static constexpr int kElapsedCap = 100000; // ms

    CInputDebouncer(int onDelayMs, int offDelayMs);
    virtual ~CInputDebouncer() = default;

    void SetDelays(int onDelayMs, int offDelayMs);
    // Stable states all off; every input counts as long settled, so the first
    // update adopts the raw states at once.
    void Reset();
    // Measures the time since the previous Update or Reset; true when any
    // stable state changed.
    bool Update(int rawBits);
    // The same with the elapsed time given (ms): for callers with a clock of
    // their own.
    bool UpdateElapsed(int rawBits, long long elapsedMs);
    int GetState() const { return m_state; }

private:
    QElapsedTimer m_timer;
    int m_onDelay = 0;
    int m_offDelay = 0;
    int m_elapsed[kInputCount];
    int m_state = 0;
};

#endif
