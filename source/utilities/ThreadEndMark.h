#ifndef UTILITIES_THREADENDMARK_H
#define UTILITIES_THREADENDMARK_H

// Qt waits for the end of a QThread inside its own library, with locks the
// thread checker cannot see, so what a thread did before it ended would look
// unordered against the owner that deletes it after wait(). The thread marks
// its end with a release (an EndScope at the top of run()), and the owner
// reads the mark once wait() has returned: a real ordering that costs nothing
// and that the checker sees.

#include <atomic>

class CThreadEndMark
{
public:
    class EndScope
    {
    public:
        explicit EndScope(CThreadEndMark& mark) : m_mark(mark) {}
        ~EndScope() { m_mark.m_ends.fetch_add(1, std::memory_order_release); }
        EndScope(const EndScope&) = delete;
        EndScope& operator=(const EndScope&) = delete;

    private:
        CThreadEndMark& m_mark;
    };

    // After QThread::wait returned true.
    void Joined() const { (void)m_ends.load(std::memory_order_acquire); }

private:
    std::atomic<unsigned> m_ends{0};
};

#endif
