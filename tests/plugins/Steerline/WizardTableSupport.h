#ifndef TESTS_PLUGINS_STEERLINE_WIZARDTABLESUPPORT_H
#define TESTS_PLUGINS_STEERLINE_WIZARDTABLESUPPORT_H

// Driving one calibration wizard through a table of rows: each row acts on
// the form (a button, a poll, or a scripted controller record handed to the
// form the way the bus hands it one), then names the commands the form must
// have published since the row before, in order, and checks the screen.
// Commands are read from a steering responder on the real bus; a marker
// command published after the row tells when every command of the row has
// reached it, so "nothing sent" is checked as exactly as the rest.

#include "GuiHarness.h"
#include "SteeringResponder.h"

#include "core/Bus/SteerlineMessages.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace SteeringTest {

// One command as the form sent it: (8, id) with the value and the payload's
// code (-1 for a command without payload).
struct SSent
{
    int id = 0;
    int value = 0;
    int code = -1;
    bool operator==(const SSent& o) const { return id == o.id && value == o.value && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& out, const SSent& s)
{
    return out << "(8, " << s.id << ") value " << s.value << " code " << s.code;
}

// The marker (a command no manager knows) and the commands that carry a code.
constexpr int kMarkerId = eSX_LastCommand;
inline int CodeOf(const CSteeringResponder::SCommand& c)
{
    switch (c.id) {
    case eSX_CalibrationSteeringAngleCommand:
    case eSX_CalibrationAutoDeadzoneCommand:
    case eSX_CalibrationELCManualOverrideCommand:
    case eSX_CalibrationImplSteeringAngleCommand:
    case eSX_CalibrationJDxx30TInterfaceCommand:
        return static_cast<const SSX_CommandMessage<SSX_CalibrationCommand>*>(c.message.get())->m_pData->m_nCommand;
    case eSX_PostUIMessageRequest:
        return static_cast<const SSX_CommandMessage<SSX_PostUIMessageRequest>*>(c.message.get())->m_pData->m_nMessage;
    default:
        return -1;
    }
}

// The commands the responder saw before the marker that this call sends;
// forgets them.
inline std::vector<SSent> TakeSent(CSteeringResponder& responder)
{
    static int s_marker = 0;
    const int marker = ++s_marker;
    g_Dispatcher.Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, kMarkerId, marker));
    std::vector<SSent> out;
    const bool seen = GuiHarness::ProcessUntil([&] {
        for (const auto& c : responder.Commands(kSteeringCommandMessage, kMarkerId))
            if (c.value == marker)
                return true;
        return false;
    });
    EXPECT_TRUE(seen) << "the marker reached the responder";
    for (const auto& c : responder.Commands(kSteeringCommandMessage)) {
        if (c.id == kMarkerId) {
            if (c.value == marker)
                break;
            continue;
        }
        out.push_back({c.id, c.value, CodeOf(c)});
    }
    responder.Clear();
    return out;
}

// Hands the form a message as the bus does: a custom event of type 1000 +
// the message type, delivered now.
inline void Deliver(QWidget* form, const SThreadedMessagePtr& message)
{
    CThreadedMessageEvent event(message);
    QCoreApplication::sendEvent(form, &event);
}

template <class Record>
SThreadedMessagePtr Info(int id, int source, const Record& record, int type = kSteeringInfoMessage)
{
    return std::make_shared<SSteeringInfoMessage<Record>>(type, id, source, record);
}

inline SThreadedMessagePtr Status(int source, int noAuto)
{
    SSX_StatusInfo s;
    s.m_StatusWord0 = 2;
    s.m_StatusWord1 = 2;
    s.m_NoAutoReason = noAuto;
    return Info(eSX_StatusInfoChanged, source, s, kSteeringNoticeMessage);
}

// The form's poll timer: checked for its period, then stopped, so the test
// steps the polls itself.
inline void TakeOverPollTimer(QWidget* form, int periodMs)
{
    auto* timer = form->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), periodMs);
    timer->stop();
}

template <class Form>
struct TRow
{
    const char* what;
    std::function<void(Form&)> act;
    std::vector<SSent> sent;
    std::function<void(Form&)> check; // may be null
};

template <class Form>
void RunRows(Form& form, CSteeringResponder& responder, const std::vector<TRow<Form>>& rows)
{
    for (const TRow<Form>& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.act)
            row.act(form);
        EXPECT_EQ(TakeSent(responder), row.sent);
        if (row.check)
            row.check(form);
    }
}

} // namespace SteeringTest

#endif
