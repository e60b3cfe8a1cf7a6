#include "utilities/InputDebouncer.h"

CInputDebouncer::CInputDebouncer(int onDelayMs, int offDelayMs)
{
    SetDelays(onDelayMs, offDelayMs);
}

void CInputDebouncer::SetDelays(int onDelayMs, int offDelayMs)
{
    m_onDelay = onDelayMs;
    m_offDelay = offDelayMs;
    Reset();
}

void CInputDebouncer::Reset()
{
    m_timer.start();
    m_state = 0;
    for (int& elapsed : m_elapsed)
        elapsed = kElapsedCap;
}

bool CInputDebouncer::Update(int rawBits)
{
    const long long dt = m_timer.restart();
    return UpdateElapsed(rawBits, dt);
}

bool CInputDebouncer::UpdateElapsed(int rawBits, long long elapsedMs)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    if (elapsedMs > kElapsedCap)
        elapsedMs = kElapsedCap;
    bool changed = false;
    for (int i = 0; i < kInputCount; ++i) {
        long long elapsed = m_elapsed[i] + elapsedMs;
        m_elapsed[i] = static_cast<int>(elapsed > kElapsedCap ? kElapsedCap : elapsed);

        const int mask = 1 << i;
        const bool raw = (rawBits & mask) != 0;
        const bool stable = (m_state & mask) != 0;
        if (raw == stable) {
            m_elapsed[i] = 0;
        } else if (raw) {
            if (m_elapsed[i] > m_onDelay) {
                m_state |= mask;
                m_elapsed[i] = 0;
                changed = true;
            }
        } else if (m_elapsed[i] > m_offDelay) {
            m_state &= ~mask;
            m_elapsed[i] = 0;
            changed = true;
        }
    }
    return changed;
}
