/*
 * Turns a sensor's kind and raw reading into a picture, a short text and a background colour.
 * SetKind picks the picture and the resting colour, and SetValue then formats each reading by the
 * stored kind, so the kind has to be set first. For a hopper the no-value flag must be set before
 * SetValue, which reads it there. Colour and text changes pass through two setters that skip work
 * when nothing differs.
 */
#include "plugins/PDControl/AccessorySensorTile.h"

#include "core/GUI/Pictures.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace {

// Used just to pick the number of decimals: 5 psi is about 34.5 kPa.
constexpr double kKpaPerPsi = 6.894757;
constexpr double kFewPsi = 5.0;
// Flow limits are percentages; a reading equal to either limit is still normal.
constexpr int kFlowHigh = 105;
constexpr int kFlowLow = 50;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CAccessorySensorTile", text);
}

} // namespace

CAccessorySensorTile::CAccessorySensorTile(QWidget* parent) : QFrame(parent)
{
    setObjectName("CAccessorySensorTile");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    SetBackground(kBlankColour);
    resize(kWidth, kHeight);

    m_pText = new QLabel(this);
    m_pText->setObjectName("tileText");
    m_pText->setGeometry(28, 1, 58, 22);
    m_pText->setFont(kFontHelvetica12Bold);

    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName("tileIcon");
    m_pIcon->setGeometry(0, 0, 24, 24);
    m_pIcon->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pIcon->hide();
}

// An empty result is what tells SetKind to blank the tile, so a new kind needs a picture here as
// well as a case in SetValue.
QString CAccessorySensorTile::PictureOf(int kind)
{
    switch (kind) {
    case eHopper: return "hopper_sensor_icon.png";
    case eShaftRpm: return "shaft_rpm_icon.png";
    case eFanRpm: return "fan_rpm_icon.png";
    case ePressure: return "pressure_sensor_icon.png";
    case eFlowRate: return "flow_rate_sensor_icon.png";
    case eLiquidPressure: return "liquid_pressure_sensor_icon.png";
    default: return QString();
    }
}

QRgb CAccessorySensorTile::GetBackground() const
{
    return palette().color(QPalette::Window).rgb();
}

// An unchanged colour returns early, so repeated readings do not set the palette again.
void CAccessorySensorTile::SetBackground(QRgb rgb)
{
    if (GetBackground() == rgb)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(rgb));
    setPalette(palette);
}

void CAccessorySensorTile::SetText(const QString& text)
{
    if (m_pText->text() != text)
        m_pText->setText(text);
}

// The text is left alone here; the next SetValue replaces it.
void CAccessorySensorTile::SetKind(int kind)
{
    m_kind = kind;
    const QString picture = PictureOf(kind);
    if (picture.isEmpty()) {
        SetBackground(kBlankColour);
        m_pIcon->hide();
        return;
    }
    SetBackground(kNormalColour);
    m_pIcon->setPixmap(Pictures::Load(picture));
    m_pIcon->show();
}

void CAccessorySensorTile::SetValue(double value, int number)
{
    switch (m_kind) {
    case eHopper:
        if (m_noValue == 1) {
            SetBackground(kAlarmColour);
            SetText(QString());
        } else {
            SetBackground(kNormalColour);
            SetText(QString::number(number) + " - " + (value > 0.0 ? Tr("OK") : Tr("Empty")));
        }
        break;
    // The rpm and pressure kinds never touch the background, so they keep the colour SetKind gave.
    case eShaftRpm:
    case eFanRpm: {
        static const CDecimalFormat format(0, 2, 4);
        SetText(WithUnitName(format.Format(value), Tr("rpm")));
        break;
    }
    case ePressure:
    case eLiquidPressure: {
        // 20000 becomes 20 kPa, about 2.9 psi, and gets three decimals; 200000 becomes 200 kPa,
        // about 29 psi, and gets one.
        const double kpa = value / 1000.0;
        const int decimals = std::fabs(kpa) / kKpaPerPsi < kFewPsi ? 3 : 1;
        SetText(CUnitsTranslation::Units().FormatPressure(kpa, decimals));
        break;
    }
    case eFlowRate: {
        // A reading out of any int's range is clamped rather than overflowed.
        const double clamped = std::max(-1e9, std::min(1e9, std::isfinite(value) ? value : 0.0));
        // The cast drops the fraction before the limits are tested: 105.9 counts as 105 and stays
        // normal, 49.9 counts as 49 and is low.
        const int percent = static_cast<int>(clamped);
        SetText(CUnitsTranslation().FormatValue(percent, ePercent, 0));
        // Zero and negative flow take the normal colour, since the low band starts at 1.
        if (percent > kFlowHigh)
            SetBackground(kAlarmColour);
        else if (percent >= 1 && percent < kFlowLow)
            SetBackground(kLowFlowColour);
        else
            SetBackground(kNormalColour);
        break;
    }
    default:
        SetBackground(kBlankColour);
        m_pIcon->hide();
        SetText(QString());
        break;
    }
}
