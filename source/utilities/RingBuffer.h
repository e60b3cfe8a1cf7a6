#ifndef UTILITIES_RINGBUFFER_H
#define UTILITIES_RINGBUFFER_H

// A byte ring with its own lock: one thread may write while another reads.
// A ring of capacity N holds at most N - 1 bytes.
//
// Write keeps the newest bytes (each byte written into a full ring drops the
// oldest), which suits displays of recent traffic. TryWrite is for queues
// whose bytes must not be spliced, such as protocol frames waiting to be
// sent: it stores all of the bytes or none.

#include <QMutex>

class CRingBuffer
{
public:
    explicit CRingBuffer(int capacity);
    virtual ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // Appends every byte; when the ring is full the oldest bytes go.
    void Write(const char* data, int count);
    // Appends all count bytes when they fit, else nothing; true when stored.
    bool TryWrite(const char* data, int count);
    // Moves up to maximum of the oldest bytes out; returns how many.
    int Read(char* destination, int maximum);
    void Clear();
    int GetCount() const;
    // Bytes that can still be stored without dropping any.
    int GetFree() const;
    int GetCapacity() const { return m_capacity; }

private:
    int CountLocked() const;
    void StoreLocked(const char* data, int count);

    int m_capacity;
    mutable QMutex m_lock;
    int m_write = 0;
    int m_read = 0;
    char* m_storage;
};

#endif
