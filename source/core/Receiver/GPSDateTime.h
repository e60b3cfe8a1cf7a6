#ifndef CORE_RECEIVER_GPSDATETIME_H
#define CORE_RECEIVER_GPSDATETIME_H

// The UTC date and time of the last ZDA sentence, shared by every receiver:
// written by the NMEA parsers, read by the time setup form ("Sync to GPS").

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QTime>

class CGPSDateTime
{
public:
    QDateTime Get() const;
    // Invalid until a ZDA has set it.
    bool IsValid() const;
    void Set(const QDate& date, const QTime& time);
    // Replaces the time only while a date is held.
    void SetTime(const QTime& time);
    void Clear();

private:
    mutable QMutex m_lock;
    QDateTime m_value;
};

extern CGPSDateTime g_GPSDateTime;

#endif
