#ifndef CORE_RECEIVER_GPSDATETIME_H
#define CORE_RECEIVER_GPSDATETIME_H

// The UTC date and time of the last ZDA sentence, shared by every receiver:
// written by the NMEA parsers, read by the time setup form ("Sync to GPS").
// The parsers hand it plain numbers; the date and time are made of them only
// when read. Every GGA moves the time of day on without a lock.

#include <QDateTime>
#include <QMutex>

#include <atomic>

class CGPSDateTime
{
public:
    QDateTime Get() const;
    // Invalid until a ZDA has set it.
    bool IsValid() const { return m_date.load(std::memory_order_acquire) != 0; }
    // The date as yyyymmdd (0, or a date that is none, makes the value
    // invalid) and the time of day in milliseconds.
    void Set(int date, int msOfDay);
    // Replaces the time of day only while a date is held.
    void SetTimeOfDay(int msOfDay);
    void Clear();

private:
    mutable QMutex m_lock; // Set, Get and Clear: the date and time as a pair
    std::atomic<int> m_date{0};
    std::atomic<int> m_msOfDay{0};
};

extern CGPSDateTime g_GPSDateTime;

#endif
