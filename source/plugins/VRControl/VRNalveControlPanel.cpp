/*
 * Polls the driver and turns what has changed into label texts, button states and message-box
 * requests. UpdatePanel does the work: it compares each reading with the m_last... value of an
 * earlier pass, so labels are rewritten and notices sent on a change and not at every call.
 * ResetDisplayState puts that memory back to its starting point when another driver is set.
 * Notices leave through Show and Close, which share Publish, and the waiting times are measured
 * with Now, so both can be replaced from outside.
 */
#include "plugins/VRControl/VRNalveControlPanel.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/VRControl/NalveDriver.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace {

// The context is spelled out because the class has no Q_OBJECT, so an inherited tr() would look
// the texts up under another class.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CVRNalveControlPanel", text);
}

constexpr double kNull = 1e308;

// The lamp of a rate: lit, and dimmed in the off phase of its blinking.
const char* const kLampLit = "rate_icon_1.png";
const char* const kLampDim = "rate_icon_2.png";

// Counts from the first call, which starts the timer, so only differences between two readings
// mean anything.
std::int64_t MonotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Plain text format keeps Qt from reading a text with angle brackets as markup.
QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, const QString& text, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, w, 24);
    label->setFont(bold ? kFontHelvetica16Bold : kFontHelvetica16);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CVRNalveControlPanel::CVRNalveControlPanel(QWidget* parent, INalveDriver* driver) : QWidget(parent), m_driver(driver)
{
    setObjectName(QStringLiteral("VRate"));
    // The rates not in force are disabled: written in the display's grey of
    // disabled captions, which stands out from the side page's teal (the
    // pale grey of other disabled texts does not).
    QPalette shaded = palette();
    shaded.setColor(QPalette::Disabled, QPalette::WindowText, QColor(64, 64, 64));
    setPalette(shaded);
    const char* const iconNames[] = {"rate1Icon", "rate2Icon", "manualIcon"};
    const char* const captionNames[] = {"rate1Caption", "rate2Caption", "manualCaption"};
    const QString captions[] = {Tr("Rate 1"), Tr("Rate 2"), Tr("Manual")};
    // Rows are 32 pixels apart: the lamps and captions sit at y 20, 52 and 84.
    for (int i = 0; i < 3; ++i) {
        m_icons[i] = MakeLabel(this, iconNames[i], 8, 20 + 32 * i, 24, QString(), false);
        m_icons[i]->setPixmap(Pictures::Load(QString::fromLatin1(kLampLit)));
        m_captions[i] = MakeLabel(this, captionNames[i], 36, 20 + 32 * i, 128, captions[i], false);
    }
    // The rates with their units ("5000.0 L/ha") between the captions and
    // the buttons, all within the 238-pixel side tab page. They end at the
    // buttons, so that a rate stands well clear of its caption ("Rate 1",
    // then a gap, then the figure) and the two rates line up on the right.
    for (int i = 0; i < 2; ++i) {
        m_values[i] = MakeLabel(this, i == 0 ? "rate1Value" : "rate2Value", 88, 20 + 32 * i, 92, QString(), true);
        m_values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QFont big = kFontHelvetica24Bold;
    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("ratePlus"));
    m_plus->setGeometry(186, 20, 48, 48);
    m_plus->setFont(big);
    m_plus->setEnabled(false);
    m_minus = new QPushButton(QStringLiteral("-"), this);
    m_minus->setObjectName(QStringLiteral("rateMinus"));
    m_minus->setGeometry(186, 76, 48, 48);
    m_minus->setFont(big);
    m_minus->setEnabled(false);
    m_info = MakeLabel(this, "rateInfo", 8, 130, 226, QString(), false);
    connect(m_plus, &QPushButton::clicked, this, [this] { onRateIncrement(); });
    connect(m_minus, &QPushButton::clicked, this, [this] { onRateDecrement(); });
    ResetDisplayState();
}

std::int64_t CVRNalveControlPanel::Now() const
{
    return m_clock ? m_clock() : MonotonicMs();
}

// Nothing is redrawn here: a new rate appears when UpdatePanel next reads the target from the
// driver.
void CVRNalveControlPanel::onRateIncrement()
{
    if (m_driver)
        m_driver->IncrementRate();
}

void CVRNalveControlPanel::onRateDecrement()
{
    if (m_driver)
        m_driver->DecrementRate();
}

// Setting the same driver again keeps the display memory, so notices already given are not
// repeated. The comparison must come before the assignment. With null, UpdatePanel returns early,
// so "n/a" has to be written here.
void CVRNalveControlPanel::SetVRController(INalveDriver* driver)
{
    if (driver != m_driver)
        ResetDisplayState();
    m_driver = driver;
    if (!driver) {
        m_values[0]->setText(QStringLiteral("n/a"));
        m_values[1]->setText(QStringLiteral("n/a"));
    }
}

// Resets only what the panel remembers; labels, lamps and open boxes are left alone.
// m_lastErrorTime needs no reset, as it is read only while m_lastError is set, and the two are set
// together.
void CVRNalveControlPanel::ResetDisplayState()
{
    m_lastError = 0;
    m_lastMode = 0;
    m_lastState = 0;
    m_lastRate1 = -1.0;
    m_lastRate2 = 0.0;
    m_tankLowShown = false;
    m_noCommsShown = false;
    m_firmwareTested = false;
    m_blinkCount = 0;
    m_blinkOn = true;
    // Read only here, so a changed warning level counts from the next reset. At 0 the tank notice
    // is off.
    m_tankWarning = g_pPreferences ? g_pPreferences->m_warningLevel.Get() : 0.0;
    // Starts the lost-comms wait afresh, giving a new driver kNoCommsMs to connect before the
    // notice.
    m_lastConnected = Now();
}

void CVRNalveControlPanel::Publish(const std::shared_ptr<SThreadedMessage>& message)
{
    if (m_publisher)
        m_publisher(message);
    else
        g_Dispatcher.Publish(message);
}

void CVRNalveControlPanel::Show(int icon, const QString& text, int id)
{
    SMessageBoxRequest request(icon, text, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(id);
    Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

// May be sent when no such box is open, as UpdatePanel does before showing a new error.
void CVRNalveControlPanel::Close(int id)
{
    Publish(SMessageBoxDataMessage::Close(QString::number(id), -1));
}

QString CVRNalveControlPanel::RateText(double value) const
{
    const bool off = g_pPreferences && g_pPreferences->m_nalveValveType.Get() == 10;
    if (value >= kNull || off)
        return QStringLiteral("n/a");
    // In the application rate unit of the display's units system.
    return CUnitsTranslation::Units().FormatVolumePerArea(value, 1);
}

void CVRNalveControlPanel::UpdatePanel()
{
    if (!m_driver)
        return;
    const std::int64_t now = Now();
    int code = 0, reason = 0, data = 0;
    m_driver->TakeLastErrorParts(&code, &reason, &data);
    if (code != 0) {
        // A repeated code leaves its box up and only renews the time. An error seen at 0 and again
        // at 2000 ms is therefore closed by the first error-free pass from 8000 ms on. A different
        // code replaces the box.
        if (code != m_lastError) {
            Close(kErrorBoxId);
            Show(2, Tr("Swiftarm Error: ") + m_driver->ErrorTextOf(code, reason, data), kErrorBoxId);
        }
        m_lastError = code;
        m_lastErrorTime = now;
    } else if (m_lastError != 0 && now - m_lastErrorTime >= kErrorQuietMs) {
        m_lastError = 0;
        Close(kErrorBoxId);
    }

    const int mode = m_driver->GetRateMode();
    if (mode != m_lastMode || m_driver->GetFlowRate() > 0.0) {
        if (mode != m_lastMode) {
            m_captions[0]->setEnabled(mode == 1);
            m_values[0]->setEnabled(mode == 1);
            m_captions[1]->setEnabled(mode == 2);
            m_values[1]->setEnabled(mode == 2);
            m_captions[2]->setEnabled(mode == 3);
        }
        // The lamp changes on every third counted pass: the count goes 1, 2, 3, and 3 flips the
        // phase and starts again. The blinking speed thus depends on how often UpdatePanel is
        // called.
        if (++m_blinkCount > 2) {
            m_blinkCount = 0;
            m_blinkOn = !m_blinkOn;
            QLabel* icon = m_icons[mode == 1 ? 0 : (mode == 2 ? 1 : 2)];
            icon->setPixmap(Pictures::Load(QString::fromLatin1(m_blinkOn ? kLampLit : kLampDim)));
        }
    }

    const double rate1 = m_driver->GetRate1Target();
    if (rate1 != m_lastRate1) {
        m_lastRate1 = rate1;
        m_values[0]->setText(RateText(rate1));
    }
    const double rate2 = m_driver->GetRate2Target();
    if (rate2 != m_lastRate2) {
        m_lastRate2 = rate2;
        m_values[1]->setText(RateText(rate2));
    }

    const int state = m_driver->GetCommsState();
    const bool connected = state == 4;
    if (state != m_lastState) {
        if (m_plus->isEnabled() != connected)
            m_plus->setEnabled(connected);
        if (m_minus->isEnabled() != connected)
            m_minus->setEnabled(connected);
    }
    // m_lastState is still the state of the previous pass. The pass that first sees the link
    // closes the comms box, and the next one tests the firmware, once per reset. On a loss, the
    // first pass without the link still renews m_lastConnected: if that is at 10000 ms, the notice
    // comes from 41000 ms on.
    if (m_lastState == 4) {
        if (!m_firmwareTested) {
            m_firmwareTested = true;
            if (g_pPreferences && g_pPreferences->m_nalveValveType.Get() == 4 &&
                m_driver->GetFirmwareVersion() == QLatin1String("01.00.00.00"))
                Show(2,
                     Tr("The Swiftarm connected has an old firmware version that is not capable of using a PWM "
                        "Ground Pump, please upgrade."),
                     0);
        }
        m_lastConnected = now;
        m_noCommsShown = false;
    } else if (connected) {
        Close(kCommsBoxId);
    } else if (now - m_lastConnected >= kNoCommsMs && !m_noCommsShown) {
        m_noCommsShown = true;
        Show(1, Tr("No Swiftarm comms."), kCommsBoxId);
    }

    const double tank = m_driver->GetTankVolume();
    // Shown once per fall below the level. With a warning level of 100, a volume of 99 gives the
    // notice, 98 is silent, exactly 100 changes nothing, and 101 arms it again.
    if (!m_tankLowShown && m_tankWarning > 0.0 && tank < m_tankWarning) {
        Show(2, Tr("Tank level low"), kTankBoxId);
        m_tankLowShown = true;
    } else if (tank > m_tankWarning) {
        m_tankLowShown = false;
    }
    m_lastMode = mode;
    m_lastState = m_driver->GetCommsState();
}
