#include "core/Receiver/GPSDateTime.h"

#include <QMutexLocker>

CGPSDateTime g_GPSDateTime;

QDateTime CGPSDateTime::Get() const
{
    QMutexLocker guard(&m_lock);
    return m_value;
}

bool CGPSDateTime::IsValid() const
{
    QMutexLocker guard(&m_lock);
    return m_value.isValid();
}

void CGPSDateTime::Set(const QDate& date, const QTime& time)
{
    QMutexLocker guard(&m_lock);
    m_value = QDateTime(date, time, Qt::UTC);
}

void CGPSDateTime::SetTime(const QTime& time)
{
    QMutexLocker guard(&m_lock);
    if (m_value.isValid() && time.isValid())
        m_value.setTime(time);
}

void CGPSDateTime::Clear()
{
    QMutexLocker guard(&m_lock);
    m_value = QDateTime();
}
