#ifndef CORE_GUI_MAP_DRAWTHREAD_H
#define CORE_GUI_MAP_DRAWTHREAD_H

// The thread that draws the map pictures. Map widgets do not draw in their
// paint handler: they queue themselves here, and this thread calls their
// Paint, which renders into the widget's 8-bit picture and posts it back to
// the GUI thread. At most three requests wait, one per widget, so repaint
// storms collapse. It runs while a field is defined.

#include <QMutex>
#include <QThread>

#include <condition_variable>

class CMapWidget;

class CDrawThread : public QThread
{
public:
    static constexpr int kMaxPending = 3;

    // The one drawing thread of the program.
    static CDrawThread* Instance();

    // Adds a request for the widget: false when three are waiting or the
    // widget already waits. Wakes the thread in every case.
    bool Queue(CMapWidget* widget);
    // Starts the thread loop (the application does when a field becomes
    // defined); nothing when it runs already.
    void Start();
    // Ends the thread loop and waits for it to finish; at once when idle.
    void Stop();
    // Drops every request for the widget and waits while the thread is
    // painting it, so a widget being destroyed is never painted after.
    void Forget(CMapWidget* widget);
    int PendingCount() const;
    // Sleeps 1 ms on the calling thread, so a long drawing leaves the
    // processor to the others.
    static void Pause();

    ~CDrawThread() override;

protected:
    void run() override;

private:
    CDrawThread() = default;

    mutable QMutex m_mutex;
    // Waited on with m_mutex. Standard conditions, so the thread checker
    // sees every unlock and relock of the mutex (Qt's waits do them inside
    // the uninstrumented library).
    std::condition_variable_any m_wake;
    std::condition_variable_any m_paintDone;
    int m_count = 0;
    int m_head = 0;
    CMapWidget* m_ring[kMaxPending] = {nullptr, nullptr, nullptr};
    CMapWidget* m_painting = nullptr;
    bool m_stop = false;
};

#endif
