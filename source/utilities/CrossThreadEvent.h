#ifndef UTILITIES_CROSSTHREADEVENT_H
#define UTILITIES_CROSSTHREADEVENT_H

// Posts a Qt event from a worker thread to a receiver on another thread.
//
// Qt's event queue is built without the thread checker, which therefore
// cannot see that posting an event happens before its delivery, and reports
// the receiver's first read of the event as a race with its construction.
// Under the checker this call tells it: a release when the event is posted,
// an acquire when Qt hands any event to its receiver. Elsewhere it is
// QCoreApplication::postEvent.

class QEvent;
class QObject;

void PostCrossThreadEvent(QObject* receiver, QEvent* event);

#endif
