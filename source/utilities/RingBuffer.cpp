/*
 * Queues bytes in one fixed array, with m_read and m_write running round it under m_lock. When
 * room is short, Write gives up the oldest bytes while TryWrite refuses the whole block. One slot
 * stays unused, so equal indexes mean empty and a capacity of N holds N - 1 bytes. The helpers
 * ending in Locked take no lock themselves; their callers hold it.
 */
#include "utilities/RingBuffer.h"

#include "utilities/ProgramLog.h"

#include <cstring>

CRingBuffer::CRingBuffer(int capacity) : m_capacity(capacity < 1 ? 1 : capacity)
{
    PELVAN_ASSERT(capacity >= 1);
    m_storage = new char[static_cast<unsigned>(m_capacity)];
}

CRingBuffer::~CRingBuffer()
{
    delete[] m_storage;
}

int CRingBuffer::CountLocked() const
{
    // Negative once the write index has wrapped: capacity 8, read 6, write 1 gives -5 + 8 = 3.
    int count = m_write - m_read;
    if (count < 0)
        count += m_capacity;
    return count;
}

// Copies in at most two runs; the caller has made room or accepts that the
// read index is pushed past the oldest bytes.
void CRingBuffer::StoreLocked(const char* data, int count)
{
    const int limit = m_capacity - 1;
    if (count > limit) {
        // Only the newest bytes survive.
        data += count - limit;
        count = limit;
    }
    // Worked out before m_write moves, because CountLocked depends on it. With capacity 8 and 5
    // bytes held, storing 4 gives 4 - (7 - 5) = 2 bytes to drop.
    const int dropped = count - (limit - CountLocked());
    int first = m_capacity - m_write;
    if (first > count)
        first = count;
    std::memcpy(m_storage + m_write, data, static_cast<std::size_t>(first));
    if (count > first)
        std::memcpy(m_storage, data + first, static_cast<std::size_t>(count - first));
    m_write = (m_write + count) % m_capacity;
    if (dropped > 0)
        m_read = (m_read + dropped) % m_capacity;
}

void CRingBuffer::Write(const char* data, int count)
{
    if (!data || count <= 0 || m_capacity < 2)
        return;
    QMutexLocker guard(&m_lock);
    StoreLocked(data, count);
}

bool CRingBuffer::TryWrite(const char* data, int count)
{
    if (count <= 0)
        return true;
    if (!data)
        return false;
    QMutexLocker guard(&m_lock);
    // Check and store share one lock, so no other writer can take the room in between.
    if (count > m_capacity - 1 - CountLocked())
        return false;
    StoreLocked(data, count);
    return true;
}

int CRingBuffer::Read(char* destination, int maximum)
{
    if (!destination || maximum <= 0)
        return 0;
    QMutexLocker guard(&m_lock);
    int count = CountLocked();
    if (count > maximum)
        count = maximum;
    // The first run ends at the array's end: capacity 8, read 6, count 3 copies 2 bytes, then 1
    // from the start.
    int first = m_capacity - m_read;
    if (first > count)
        first = count;
    std::memcpy(destination, m_storage + m_read, static_cast<std::size_t>(first));
    if (count > first)
        std::memcpy(destination + first, m_storage, static_cast<std::size_t>(count - first));
    m_read = (m_read + count) % m_capacity;
    return count;
}

void CRingBuffer::Clear()
{
    QMutexLocker guard(&m_lock);
    m_write = 0;
    m_read = 0;
}

int CRingBuffer::GetCount() const
{
    QMutexLocker guard(&m_lock);
    return CountLocked();
}

int CRingBuffer::GetFree() const
{
    QMutexLocker guard(&m_lock);
    return m_capacity - 1 - CountLocked();
}
