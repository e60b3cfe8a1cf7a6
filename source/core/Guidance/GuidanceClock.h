#ifndef CORE_GUIDANCE_GUIDANCECLOCK_H
#define CORE_GUIDANCE_GUIDANCECLOCK_H

// The clock of the guidance thread's time-outs (fix gaps, the no-GPS
// record, the steering re-sync): a monotonic millisecond count that a test
// may replace with one it moves on itself.

#include <QtGlobal>

class IGuidanceClock
{
public:
    virtual ~IGuidanceClock() = default;
    virtual qint64 NowMs() = 0;
};

// The system's monotonic clock unless a test installed its own.
qint64 GuidanceNowMs();
// Test seam: null restores the system's clock. Install before the guidance
// thread starts, remove after it ended.
void SetGuidanceClock(IGuidanceClock* clock);

#endif
