/*
 * Moves the operator's offset on a button press and hands it to the rate driver, then shows it
 * beside the target rate. The button slots and UpdatePanel meet in updateRate, which also enables
 * or disables the buttons against the driver's limits. The texts are written only by the timer, so
 * a press shows at the next tick. The offset lives in the panel and is not read back from the
 * driver. Until SetVRController supplies a driver, updateRate and timerTick return at once.
 */
#include "plugins/VRControl/VRLegacyControlPanel.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/VRControl/LegacyRateDriver.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

// Closer than this to a limit (or to 0) counts as at it.
const double kLimitMargin = 0.01;
// The unset rate.
const double kNullRate = 1e308;

// Magnitudes from 1e38 up count as unset, so a kNullRate that has been through arithmetic is still
// recognised: 1e308 less a step of 5 still fails the test.
bool IsSet(double value)
{
    return std::fabs(value) < 1e38;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CVRLegacyControlPanel", text);
}

template <class T> T* Make(QWidget* parent, const char* name, const QRect& geometry, const QFont& font)
{
    T* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(font);
    return widget;
}

} // namespace

CVRLegacyControlPanel::CVRLegacyControlPanel(QWidget* parent)
    : CControllerPanel(parent, Tr("VRate"), nullptr)
{
    m_pPlusButton = Make<QPushButton>(this, "m_pPlusButton", QRect(168, 50, 48, 48), kFontHelvetica16Bold);
    m_pMinusButton = Make<QPushButton>(this, "m_pMinusButton", QRect(168, 110, 48, 48), kFontHelvetica16Bold);
    m_pOffsetValue = Make<QLabel>(this, "m_pOffsetValue", QRect(18, 105, 100, 18), kFontHelvetica16);
    m_pOffsetLabel = Make<QLabel>(this, "m_pOffsetLabel", QRect(18, 80, 70, 16), kFontHelvetica16);
    m_pRateLabel = Make<QLabel>(this, "m_pRateLabel", QRect(18, 25, 128, 16), font());
    m_pRateValue = Make<QLabel>(this, "m_pRateValue", QRect(60, 25, 100, 18), font());
    m_pRateValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {m_pOffsetValue, m_pOffsetLabel, m_pRateLabel, m_pRateValue})
        FormWidgets::TallEnough(label);
    // Needs the buttons and labels already made, since it writes their texts.
    languageChange();
    // Nothing to show until a controller reports its rate.
    m_pRateValue->setText(Tr("n/a"));
    m_pOffsetValue->setText(Tr("n/a"));

    connect(m_pPlusButton, &QPushButton::clicked, this, &CVRLegacyControlPanel::onRateIncrement);
    connect(m_pMinusButton, &QPushButton::clicked, this, &CVRLegacyControlPanel::onRateDecrement);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CVRLegacyControlPanel::timerTick);
    m_pTimer->start(kRefreshMs);
}

CVRLegacyControlPanel::~CVRLegacyControlPanel() = default;

void CVRLegacyControlPanel::languageChange()
{
    m_pPlusButton->setText(QStringLiteral("+"));
    m_pMinusButton->setText(QStringLiteral("-"));
    m_pOffsetLabel->setText(Tr("Offset"));
    m_pRateLabel->setText(Tr("Rate"));
}

// A change of driver does not clear the offset: UpdatePanel passes the kept one to the new driver,
// unless that driver's target is about 0.
void CVRLegacyControlPanel::SetVRController(ILegacyRateDriver* controller)
{
    m_pVRController = controller;
    CControllerPanel::SetController(controller ? controller->AsController() : nullptr);
    ReloadSettings();
    UpdatePanel();
}

// Both values are cached for timerTick, so a changed preference shows only once this has run
// again. g_pPreferences must exist by then.
void CVRLegacyControlPanel::ReloadSettings()
{
    m_isDickeyJohn = g_pPreferences->m_auxController.ToQString() == QLatin1String(CLegacyVRPlugin::kDickeyJohn);
    m_applicationType = g_pPreferences->m_vrDickeyJohnApplicationType.Get();
}

// The label follows at the next timer tick; the buttons are not checked again here.
void CVRLegacyControlPanel::ResetOffset()
{
    m_offset = 0.0;
    if (m_pVRController)
        m_pVRController->SetRateOffset(0.0);
}

void CVRLegacyControlPanel::updateRate(int action)
{
    if (!m_pVRController)
        return;
    double target = m_pVRController->GetTargetRate();
    double maximum = kNullRate;
    double minimum = kNullRate;
    const double step = m_pVRController->GetRateLimits(&maximum, &minimum);
    // The local target moves with the offset so that the buttons are judged by the rate this press
    // leads to. With a target of 10, a step of 1 and a maximum of 11, an increment gives 11, which
    // is not below 10.99, so "+" is disabled. eRefresh moves neither value.
    if (action == eIncrement) {
        target += step;
        m_offset += step;
    } else if (action == eDecrement) {
        target -= step;
        m_offset -= step;
    }
    // A limit still at kNullRate after GetRateLimits bounds nothing, and its button stays enabled
    // on that account.
    const bool atMax = IsSet(maximum) && target >= maximum - kLimitMargin;
    bool atMin = IsSet(minimum) && target <= minimum + kLimitMargin;
    if (IsSet(target) && std::fabs(target) <= kLimitMargin)
        atMin = true; // nothing to offset from: kept here, not sent
    else
        m_pVRController->SetRateOffset(m_offset);
    m_pPlusButton->setEnabled(!atMax);
    m_pMinusButton->setEnabled(!atMin);
}

void CVRLegacyControlPanel::timerTick()
{
    if (!m_pVRController)
        return;
    const double target = m_pVRController->GetTargetRate();
    QString rate;
    QString offset;
    // Only DICKEY-john figures are formatted through the units translation, by application type;
    // other controllers' figures are shown as the driver gives them.
    if (m_isDickeyJohn) {
        CUnitsTranslation units;
        switch (m_applicationType) {
        case 0:
            rate = units.FormatValue(target, eVolumePerArea, 1);
            offset = units.FormatValue(m_offset, eVolumePerArea, 1);
            break;
        case 1:
        case 2:
            rate = units.FormatValue(target, eMassPerArea, 1);
            offset = units.FormatValue(m_offset, eMassPerArea, 1);
            break;
        default:
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "valid application type");
            break;
        }
    } else {
        // An unset target (no rate sent yet) reads "n/a", not a 300-digit number.
        rate = IsSet(target) ? QStringLiteral("%1 ").arg(target, 6, 'f', 1) : Tr("n/a");
        offset = QString::asprintf("%.2f", m_offset);
    }
    m_pRateValue->setText(rate);
    m_pOffsetValue->setText(offset);
}
