/*
 * Builds one controller's nudge and aggressiveness page and turns its button clicks into operation
 * events on the bus. A nudge click publishes an event and changes nothing here; the total on
 * screen moves when the owner calls SetNudgeTotal. An aggressiveness click goes through
 * ChangeAggressiveness, which clamps the value, stores it, publishes the event and redraws, in
 * that order. The nudge buttons and the text for a zero increment share one place on the page, so
 * UpdateNudgeControls shows either the one set or the other.
 */
#include "plugins/Steerline/SteerlineControlPanel.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// The setting change (type 17) published after the steering settings changed.
const int kSteeringSettingsChanged = 0;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                        const QFont& font)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFont(font);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(kFontHelvetica16);
    label->setAlignment(alignment);
    return label;
}

// Hands out the address of an entry inside the preferences object, so the pointer is valid no
// longer than that object. It is null while no preferences exist, and both callers test for that:
// reading falls back to the middle value, storing does nothing.
CPreferencesEntry<double>* AggressivenessEntry(bool vehicle)
{
    if (!g_pPreferences)
        return nullptr;
    return vehicle ? &g_pPreferences->m_steerlineControllerSteeringAggressiveness
                   : &g_pPreferences->m_implementControllerSteeringAggressiveness;
}

} // namespace

CSteerlineControlPanel::CSteerlineControlPanel(QWidget* parent, bool vehicle)
    : QWidget(parent), m_bVehicle(vehicle), m_subscription(this)
{
    setObjectName(vehicle ? QStringLiteral("steerlineControlPanel") : QStringLiteral("implementControlPanel"));
    m_pNudgeLeft = MakeButton(this, "nudgeLeftButton", "<", QRect(20, 16, 48, 48), kFontHelvetica16);
    m_pNudgeLeft->setFocusPolicy(Qt::NoFocus);
    m_pNudgeRight = MakeButton(this, "nudgeRightButton", ">", QRect(148, 16, 48, 48), kFontHelvetica16);
    m_pNudgeRight->setFocusPolicy(Qt::NoFocus);
    m_pNudgeCaption = MakeLabel(this, "nudgeCaption", QRect(80, 18, 64, 24), Qt::AlignLeft | Qt::AlignVCenter);
    // This label lies across the nudge caption and reaches over both nudge buttons (x from 20 to
    // 216), so it may be visible only while they are hidden.
    m_pNoIncrement = MakeLabel(this, "noIncrementLabel", QRect(20, 18, 196, 24), Qt::AlignLeft | Qt::AlignVCenter);
    m_pNudgeTotal = MakeLabel(this, "nudgeTotalLabel", QRect(70, 45, 70, 16), Qt::AlignCenter);
    m_pAggrDecrement = MakeButton(this, "aggrDecrementButton", "-", QRect(20, 80, 48, 48), kFontHelvetica24Bold);
    m_pAggrIncrement = MakeButton(this, "aggrIncrementButton", "+", QRect(148, 80, 48, 48), kFontHelvetica24Bold);
    m_pAggrCaption = MakeLabel(this, "aggrCaption", QRect(90, 80, 64, 24), Qt::AlignLeft | Qt::AlignVCenter);
    m_pAggrCaption->setText(tr("Aggr"));
    m_pAggressiveness = MakeLabel(this, "aggressivenessLabel", QRect(70, 110, 76, 16), Qt::AlignCenter);

    connect(m_pNudgeLeft, &QPushButton::clicked, this, &CSteerlineControlPanel::onNudgeLeftClick);
    connect(m_pNudgeRight, &QPushButton::clicked, this, &CSteerlineControlPanel::onNudgeRightClick);
    connect(m_pAggrDecrement, &QPushButton::clicked, this, &CSteerlineControlPanel::onAggrDecrementClick);
    connect(m_pAggrIncrement, &QPushButton::clicked, this, &CSteerlineControlPanel::onAggrIncrementClick);

    // These calls write into the labels made above, so they must follow them. The subscription
    // comes last, when a bus event finds every control in place.
    SetNudgeTotal(0.0);
    ReloadAggressiveness();
    SetTrimMode(false);
    m_subscription.Subscribe(kSettingChangeMessage);
}

// Maps the stored 0..1 to 50..150 and snaps the result to a step. A missing preference or a value
// that is not finite counts as 0.5, which shows as 100.
int CSteerlineControlPanel::ReadAggressiveness(bool vehicle)
{
    const CPreferencesEntry<double>* entry = AggressivenessEntry(vehicle);
    double p = entry ? entry->Get() : 0.5;
    if (!std::isfinite(p))
        p = 0.5;
    p = std::clamp(p, 0.0, 1.0);
    // The preference keeps single precision: 0.53 comes back as 0.52999997,
    // whose integer part would be 102 where the driver set 103. A thousandth
    // of a step absorbs that and changes no value the panel could store.
    const int value = static_cast<int>(p * 100.0 + 50.0 + 1e-3);
    // Adding half a step (5 / 2 = 2) before the integer division rounds to the nearest step: 103
    // gives 105 / 5 = 21 and so 105, while 102 gives 104 / 5 = 20 and so 100. Losing one unit to
    // truncation above would therefore move the display a whole step.
    const int rounded = (value + kAggressivenessStep / 2) / kAggressivenessStep * kAggressivenessStep;
    return std::clamp(rounded, kMinimumAggressiveness, kMaximumAggressiveness);
}

void CSteerlineControlPanel::StoreAggressiveness(bool vehicle, int value)
{
    CPreferencesEntry<double>* entry = AggressivenessEntry(vehicle);
    if (!entry)
        return;
    // The inverse of ReadAggressiveness: 105 is stored as 0.55, and the limits 50 and 150 as 0 and
    // 1.
    entry->Set(std::clamp((value - 50) / 100.0, 0.0, 1.0));
}

void CSteerlineControlPanel::ReloadAggressiveness()
{
    m_nAggressiveness = ReadAggressiveness(m_bVehicle);
    ShowAggressiveness();
}

void CSteerlineControlPanel::ShowAggressiveness()
{
    // A percentage, as the vehicle diagnostics write it.
    m_pAggressiveness->setText(QString::number(m_nAggressiveness) + " %");
}

void CSteerlineControlPanel::SetTrimMode(bool trim)
{
    m_bTrimMode = trim;
    m_pNudgeCaption->setText(trim ? tr("Trim") : tr("Nudge"));
    m_pNoIncrement->setText(trim ? tr("No trim increment") : tr("No nudge increment"));
}

void CSteerlineControlPanel::SetNudgeTotal(double metres)
{
    m_dNudgeTotal = metres;
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    m_pNudgeTotal->setText(units ? units->FormatDistance(metres, 2) : QString::number(metres, 'f', 2));
}

void CSteerlineControlPanel::UpdateNudgeControls()
{
    const double increment = g_pPreferences ? g_pPreferences->m_nudgeIncrement.Get() : 0.0;
    // Writes the unchanged total again so that its text follows the display units now in force.
    SetNudgeTotal(m_dNudgeTotal);
    const bool nudging = increment != 0.0;
    m_pNudgeLeft->setVisible(nudging);
    m_pNudgeRight->setVisible(nudging);
    m_pNudgeTotal->setVisible(nudging);
    m_pNudgeCaption->setVisible(nudging);
    m_pNoIncrement->setVisible(!nudging);
}

void CSteerlineControlPanel::showEvent(QShowEvent* event)
{
    // The constructor leaves the visibility of the nudge controls alone and customEvent skips a
    // hidden panel, so changes made in the meantime are caught up here.
    UpdateNudgeControls();
    QWidget::showEvent(event);
}

void CSteerlineControlPanel::customEvent(QEvent* event)
{
    // Bus messages arrive as Qt events numbered from QEvent::User by message type. The cast turns
    // away an event of that number that carries no bus message.
    const int type = static_cast<int>(event->type()) - static_cast<int>(QEvent::User);
    const auto* carried = dynamic_cast<const CThreadedMessageEvent*>(event);
    if (type != kSettingChangeMessage || !carried || !carried->Message())
        return;
    // The increment is the same for both controllers: any purpose counts.
    if (carried->Message()->m_SubType == kSteeringSettingsChanged && isVisible())
        UpdateNudgeControls();
}

void CSteerlineControlPanel::Publish(int event)
{
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, event));
}

void CSteerlineControlPanel::onNudgeLeftClick()
{
    CProgramLog::Log(eLogDebug, "CSteerlineControlPanel::onNudgeLeftClick()");
    Publish(m_bVehicle ? kVehicleNudgeLeftEvent : kImplementNudgeLeftEvent);
}

void CSteerlineControlPanel::onNudgeRightClick()
{
    CProgramLog::Log(eLogDebug, "CSteerlineControlPanel::onNudgeRightClick()");
    Publish(m_bVehicle ? kVehicleNudgeRightEvent : kImplementNudgeRightEvent);
}

void CSteerlineControlPanel::ChangeAggressiveness(int step)
{
    m_nAggressiveness = std::clamp(m_nAggressiveness + step, kMinimumAggressiveness, kMaximumAggressiveness);
    // Stored before the event goes out, because a listener may answer by reading the preference:
    // CSteerlinePlugin does so for event 33 and would otherwise load the old value back into this
    // panel. From 105 a plus click stores 0.6; at 150 the value stays, but the event is still
    // published.
    StoreAggressiveness(m_bVehicle, m_nAggressiveness);
    Publish(m_bVehicle ? kVehicleAggressivenessEvent : kImplementAggressivenessEvent);
    ShowAggressiveness();
}

void CSteerlineControlPanel::onAggrIncrementClick()
{
    ChangeAggressiveness(kAggressivenessStep);
}

void CSteerlineControlPanel::onAggrDecrementClick()
{
    ChangeAggressiveness(-kAggressivenessStep);
}
