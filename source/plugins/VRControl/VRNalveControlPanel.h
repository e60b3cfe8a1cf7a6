#ifndef PLUGINS_VRCONTROL_VRNALVECONTROLPANEL_H
#define PLUGINS_VRCONTROL_VRNALVECONTROLPANEL_H

// The Swiftarm's run-screen page ("VRate"): which rate is in force (Rate 1,
// Rate 2, Manual; the icon of the one in force blinks while product flows),
// the two rate values, "+" and "-" for the selected rate, and the notices
// for controller errors (57415, closed after 6 s without one), lost comms
// (57413, after more than 30 s without a link) and a low tank (57414).
// GUI thread only; the plugin calls UpdatePanel with its run-screen items.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class INalveDriver;
class QLabel;
class QPushButton;
struct SThreadedMessage;

class CVRNalveControlPanel : public QWidget
{
public:
    static constexpr int kCommsBoxId = 57413;
    static constexpr int kTankBoxId = 57414;
    static constexpr int kErrorBoxId = 57415;
    static constexpr std::int64_t kErrorQuietMs = 6000;
    static constexpr std::int64_t kNoCommsMs = 31000;

    CVRNalveControlPanel(QWidget* parent, INalveDriver* driver);

    void UpdatePanel();
    void SetVRController(INalveDriver* driver);
    void ResetDisplayState();

    // Tests: the clock (ms, monotonic) and where notices go.
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    void SetPublisher(std::function<void(const std::shared_ptr<SThreadedMessage>&)> publisher)
    {
        m_publisher = std::move(publisher);
    }
    // The icon phase of the rate in force (true: the first picture).
    bool GetBlinkPhase() const { return m_blinkOn; }

private:
    void onRateIncrement();
    void onRateDecrement();
    void Show(int icon, const QString& text, int id);
    void Close(int id);
    void Publish(const std::shared_ptr<SThreadedMessage>& message);
    std::int64_t Now() const;
    QString RateText(double value) const;

    INalveDriver* m_driver = nullptr;
    std::function<std::int64_t()> m_clock;
    std::function<void(const std::shared_ptr<SThreadedMessage>&)> m_publisher;
    QLabel* m_icons[3];
    QLabel* m_captions[3];
    QLabel* m_values[2];
    QPushButton* m_plus;
    QPushButton* m_minus;
    QLabel* m_info;

    int m_lastError = 0;
    std::int64_t m_lastErrorTime = 0;
    int m_lastMode = 0;
    int m_lastState = 0;
    double m_lastRate1 = -1.0;
    double m_lastRate2 = 0.0;
    int m_blinkCount = 0;
    bool m_blinkOn = true;
    double m_tankWarning = 0.0;
    bool m_tankLowShown = false;
    std::int64_t m_lastConnected = 0;
    bool m_noCommsShown = false;
    bool m_firmwareTested = false;
};

#endif
