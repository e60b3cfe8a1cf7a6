/*
 * Keeps one offset and its flag behind a single mutex, replacing or copying them as a whole.
 */
#include "core/Operations/BenchmarkOffset.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex s_lock;
SBenchmarkOffset s_offset;

} // namespace

SBenchmarkOffset CBenchmarkOffset::Get()
{
    QMutexLocker lock(&s_lock);
    return s_offset;
}

bool CBenchmarkOffset::IsSet()
{
    QMutexLocker lock(&s_lock);
    return s_offset.m_bSet;
}

void CBenchmarkOffset::Set(double east, double north, double up)
{
    QMutexLocker lock(&s_lock);
    s_offset = {true, east, north, up};
}

void CBenchmarkOffset::Add(double east, double north, double up)
{
    QMutexLocker lock(&s_lock);
    // With 1, 2, 0 set, adding 1, 0, 0 gives 2, 2, 0; with the flag clear, stored values are
    // ignored.
    if (s_offset.m_bSet)
        s_offset = {true, s_offset.m_East + east, s_offset.m_North + north, s_offset.m_Up + up};
    else
        s_offset = {true, east, north, up};
}

void CBenchmarkOffset::SetValues(double east, double north, double up)
{
    QMutexLocker lock(&s_lock);
    s_offset = {s_offset.m_bSet, east, north, up};
}

void CBenchmarkOffset::Zero()
{
    // Takes no lock here: SetValues does, and the mutex is not recursive.
    SetValues(0.0, 0.0, 0.0);
}

void CBenchmarkOffset::Clear()
{
    QMutexLocker lock(&s_lock);
    s_offset = SBenchmarkOffset();
}
