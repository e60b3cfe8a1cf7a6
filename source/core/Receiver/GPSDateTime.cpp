/*
 * Holds the last UTC date as a yyyymmdd number and the time as milliseconds of the day, in two
 * atomics, with date 0 meaning no value. Set, Get and Clear lock the pair, while a new time on the
 * same date is stored without the lock. Input out of range in Set empties both; in SetTimeOfDay it
 * is ignored.
 */
#include "core/Receiver/GPSDateTime.h"

#include <QMutexLocker>

namespace {

const int kDayMs = 86400000;

} // namespace

CGPSDateTime g_GPSDateTime;

QDateTime CGPSDateTime::Get() const
{
    QMutexLocker guard(&m_lock);
    const int date = m_date.load(std::memory_order_acquire);
    if (date == 0)
        return QDateTime();
    // For 20240315 the divisions give 2024, 202403 % 100 = 3 and 15.
    return QDateTime(QDate(date / 10000, date / 100 % 100, date % 100),
                     QTime::fromMSecsSinceStartOfDay(m_msOfDay.load(std::memory_order_relaxed)), Qt::UTC);
}

void CGPSDateTime::Set(int date, int msOfDay)
{
    // The same date (every ZDA of a day): the time of day alone moves.
    if (date != 0 && date == m_date.load(std::memory_order_acquire) && msOfDay >= 0 && msOfDay < kDayMs) {
        m_msOfDay.store(msOfDay, std::memory_order_relaxed);
        return;
    }
    QMutexLocker guard(&m_lock);
    const bool valid = date > 0 && QDate::isValid(date / 10000, date / 100 % 100, date % 100) && msOfDay >= 0 &&
                       msOfDay < kDayMs;
    m_msOfDay.store(valid ? msOfDay : 0, std::memory_order_relaxed);
    m_date.store(valid ? date : 0, std::memory_order_release);
}

void CGPSDateTime::SetTimeOfDay(int msOfDay)
{
    if (IsValid() && msOfDay >= 0 && msOfDay < kDayMs)
        m_msOfDay.store(msOfDay, std::memory_order_relaxed);
}

void CGPSDateTime::Clear()
{
    QMutexLocker guard(&m_lock);
    m_date.store(0, std::memory_order_release);
    m_msOfDay.store(0, std::memory_order_relaxed);
}
