#ifndef TESTS_PLUGINS_PDCONTROL_KELTOBOXRECORDER_H
#define TESTS_PLUGINS_PDCONTROL_KELTOBOXRECORDER_H

// A window's record of the message boxes the product-control manager shows
// and closes on the bus (delivered on the test's own thread).

#include "core/Bus/MessagingProtocol.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace keltoboxes {

struct SShownBox
{
    int id;
    int icon;
    QString heading;
    QString text;
};

// A window's record of the message boxes shown and closed on the bus.
class CBoxRecorder : public QObject
{
public:
    CBoxRecorder()
    {
        g_Dispatcher.AddThreadUser();
        m_record.m_pReceiver = this;
        g_Dispatcher.Subscribe(14, &m_record, true);
    }
    ~CBoxRecorder() override
    {
        g_Dispatcher.UnSubAll(&m_record);
        g_Dispatcher.RemoveThreadUser(5000);
    }
    // Delivers what the bus has posted until done (or 5 s).
    bool WaitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        return done();
    }
    // Publishes a marker close and waits for it: everything published
    // before it has arrived.
    void Drain()
    {
        g_Dispatcher.Publish(SMessageBoxDataMessage::Close("drain", -1));
        WaitUntil([this] { return !m_closed.empty() && m_closed.back() == "drain"; });
        m_closed.pop_back();
    }

    std::vector<SShownBox> m_shown;
    std::vector<QString> m_closed;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != QEvent::Type(QEvent::User + 14))
            return;
        auto box = std::static_pointer_cast<SMessageBoxDataMessage>(
            static_cast<CThreadedMessageEvent*>(event)->Message());
        if (box->m_pRequest)
            m_shown.push_back({box->m_pRequest->m_nRequestId, box->m_pRequest->m_IconKind,
                               box->m_pRequest->m_Heading, box->m_pRequest->m_Text});
        else if (box->m_pCloseRequest)
            m_closed.push_back(box->m_pCloseRequest->m_IdText);
    }

private:
    SSubscriberRecord m_record;
};

} // namespace keltoboxes

#endif
