#ifndef CORE_OPERATIONS_CHANNELRATEEVENT_H
#define CORE_OPERATIONS_CHANNELRATEEVENT_H

// The Qt event (type 1003) with which a controller tells the GUI thread the
// rate one of its product channels applies and its flow. Made on the
// controller thread, posted to the plugin that owns the controller, freed by
// Qt after delivery.

#include <QEvent>

class CChannelRateEvent : public QEvent
{
public:
    static constexpr int kEventType = 1003;

    CChannelRateEvent(int channel, int kind, double appliedRate, double flow, double value1, double value2,
                      double value3, int flags)
        : QEvent(static_cast<QEvent::Type>(kEventType)), m_channel(channel), m_kind(kind),
          m_appliedRate(appliedRate), m_flow(flow), m_values{value1, value2, value3}, m_flags(flags)
    {
    }

    int GetChannel() const { return m_channel; }
    int GetKind() const { return m_kind; }
    double GetAppliedRate() const { return m_appliedRate; }
    double GetFlow() const { return m_flow; }
    double GetValue(int i) const { return i >= 0 && i < 3 ? m_values[i] : 0.0; }
    int GetFlags() const { return m_flags; }

private:
    int m_channel;
    int m_kind;
    double m_appliedRate;
    double m_flow;
    double m_values[3];
    int m_flags;
};

#endif
