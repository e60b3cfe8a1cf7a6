#ifndef TESTS_PLUGINS_VRCONTROL_RATETESTSUPPORT_H
#define TESTS_PLUGINS_VRCONTROL_RATETESTSUPPORT_H

// What the rate-controller tests share: counting a text in the log, and the
// bus messages a serial driver published, taken through its publisher.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "ratecontrol/LegacyVRProcessor.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace RateTest {

inline int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Collects what a driver publishes (from any thread).
class CPublished
{
public:
    void Attach(CLegacyVRProcessor& driver)
    {
        driver.SetPublisher([this](const std::shared_ptr<SThreadedMessage>& m) {
            std::lock_guard<std::mutex> g(m_lock);
            m_messages.push_back(m);
        });
    }
    // The headings of the error boxes shown, checking each box's id and icon.
    std::vector<QString> Boxes()
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<QString> out;
        for (const auto& m : m_messages) {
            if (m->m_Type != kMessageBoxMessage || m->m_SubType != SMessageBoxDataMessage::eShow)
                continue;
            auto box = std::static_pointer_cast<SMessageBoxDataMessage>(m);
            if (box->m_pRequest->m_nRequestId != CLegacyVRProcessor::kErrorBoxId || box->m_pRequest->m_IconKind != 3)
                out.push_back("(wrong id or icon) " + box->m_pRequest->m_Heading);
            else
                out.push_back(box->m_pRequest->m_Heading);
        }
        return out;
    }
    // The status notices published (the home screen's status row is
    // rebuilt on each).
    int StatusNotices()
    {
        std::lock_guard<std::mutex> g(m_lock);
        int n = 0;
        for (const auto& m : m_messages)
            n += m->m_Type == kNoticeMessage && m->m_SubType == eReceiverStatusNotice ? 1 : 0;
        return n;
    }
    // The hardware events published, by value.
    std::vector<int> HardwareEvents()
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<int> out;
        for (const auto& m : m_messages) {
            if (m->m_Type == kHardwareEventMessage)
                out.push_back(m->m_SubType);
        }
        return out;
    }

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<SThreadedMessage>> m_messages;
};

} // namespace RateTest

#endif
