#ifndef CORE_GUI_MESSAGEMAP_H
#define CORE_GUI_MESSAGEMAP_H

// How a window hands the bus messages it receives to its handlers: a fixed,
// ordered table of (message type, member handler) per window, searched from
// the first entry; the first entry of the message's type is called with the
// message, later ones of that type never. A window's customEvent passes the
// event to DispatchMessageEvent with its table:
//
//   const TMessageMapEntry<CHomeWindow> CHomeWindow::kMessageMap[] = {
//       {kNoticeMessage, &CHomeWindow::OnNoticeMessage},
//       {kButtonStateMessage, &CHomeWindow::OnButtonStateMessage},
//   };
//   void CHomeWindow::customEvent(QEvent* event) { DispatchMessageEvent(this, event, kMessageMap); }

#include "core/Bus/MessagingProtocol.h"

#include <QEvent>

#include <cstddef>

template <class TWindow>
struct TMessageMapEntry
{
    typedef void (TWindow::*Handler)(SThreadedMessagePtr);

    int m_Type;
    Handler m_pHandler;
};

// True when an entry took the event. Events of types outside 1000 to 1127,
// events that carry no bus message and types without an entry are left alone.
template <class TWindow, std::size_t N>
bool DispatchMessageEvent(TWindow* window, QEvent* event, const TMessageMapEntry<TWindow> (&map)[N])
{
    const int id = static_cast<int>(event->type()) - static_cast<int>(QEvent::User);
    if (id < 0 || id >= MAX_THREADED_MESSAGES)
        return false;
    const TMessageMapEntry<TWindow>* entry = nullptr;
    for (const TMessageMapEntry<TWindow>& candidate : map) {
        if (candidate.m_Type == id) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return false;
    // Other custom events share the numbers (the calibration dialogs' own).
    const auto* carried = dynamic_cast<const CThreadedMessageEvent*>(event);
    if (!carried || !carried->Message())
        return false;
    (window->*(entry->m_pHandler))(carried->Message());
    return true;
}

#endif
