/*
 * Shows a number in a label and lets the user change it through one keypad shared by the fields. A
 * field is in integer or decimal mode, set by whichever of SetInt and SetValue ran last, and each
 * mode has its own stored value and limits. The units are mapped to an entry kind, which steers
 * both the formatting of decimal values and the keypad. A release of the mouse loads the keypad
 * from the field, runs it, and stores an accepted result through the same setters.
 */
#include "core/GUI/NumberEdit.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

#include <cmath>
#include <cstring>

// Made by the first field constructed and then used by the others, so mouseReleaseEvent has to
// load it with its own field's settings on each opening.
NumberKeyboard* CNumberEdit::s_pKeypad = nullptr;

namespace {

bool Is(const CUnit& units, const CUnit& standard)
{
    return units == standard;
}

// Compares exponents only and ignores the scale, so a length in another unit matches kUnitMetres
// as well.
bool HasDimensionOf(const CUnit& units, const CUnit& standard)
{
    return units.LengthExponent() == standard.LengthExponent() && units.MassExponent() == standard.MassExponent()
           && units.TimeExponent() == standard.TimeExponent();
}

int Clamp(long long v, int lo, int hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

// Converting a double outside the int range is undefined, so such values end at the limits: 1e12
// gives INT_MAX. The negated tests also catch NaN, which gives INT_MIN.
int ToInt(double v)
{
    if (!(v > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(v < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(v);
}

} // namespace

CNumberEdit::CNumberEdit(QWidget* parent, const char* name, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (!s_pKeypad)
        s_pKeypad = new NumberKeyboard(nullptr, "CNumberEditKeypad");
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(18);
    setFont(font);
    setLineWidth(2);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setEnabled(true);
}

// QWidget::setEnabled is not virtual, so a call through a base class pointer switches the field
// without changing its background.
void CNumberEdit::setEnabled(bool enabled)
{
    QLabel::setEnabled(enabled);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     QApplication::palette().color(QPalette::Active, enabled ? QPalette::Base : QPalette::Window));
    setPalette(palette);
}

// The order matters: exact units are tested before mere dimensions. Volume per area reduces to a
// length, so litres per hectare would otherwise read as a distance, and hertz shares the dimension
// 1/time with revolutions per minute.
int CNumberEdit::EntryKind() const
{
    const CUnit& u = m_units;
    if (Is(u, kUnitDegrees))
        return eDegrees;
    if (Is(u, kUnitPercent))
        return ePercent;
    // Integer mode changes the kind only for a field without units; with other units the unit
    // decides.
    if (Is(u, kUnitNone))
        return m_integerMode ? eIntegerOnly : eDecimal;
    if (Is(u, kUnitSeconds))
        return eSeconds;
    if (Is(u, kUnitMinutes))
        return eMinutes;
    if (Is(u, kUnitMilliseconds))
        return eMilliseconds;
    if (Is(u, kUnitLitresPerHectare) || Is(u, kUnitGallonsPerAcre))
        return eVolumePerArea;
    if (Is(u, kUnitHertz))
        return eFrequency;
    if (Is(u, kUnitThousandSeeds))
        return eThousandSeeds;
    // Temperatures are dimensionless: named before the dimensionless
    // catch-all below, or they would read as pulses per revolution.
    if (Is(u, kUnitCelsius) || Is(u, kUnitFahrenheit))
        return eTemperature;
    if (HasDimensionOf(u, kUnitSquareMetres))
        return eArea;
    if (HasDimensionOf(u, kUnitMetres))
        return eDistance;
    if (HasDimensionOf(u, kUnitMetresPerSecond))
        return eSpeed;
    if (HasDimensionOf(u, kUnitCubicMetres))
        return eVolume;
    if (HasDimensionOf(u, kUnitPascals))
        return ePressure;
    if (HasDimensionOf(u, kUnitCubicMetresPerSecond))
        return eVolumePerMinute;
    if (HasDimensionOf(u, kUnitPerCubicMetre))
        return ePulsesPerVolume;
    if (HasDimensionOf(u, kUnitSeedsPerHectare))
        return eSeedRate;
    if (HasDimensionOf(u, kUnitKilogramsPerHectare))
        return eMassPerArea;
    if (HasDimensionOf(u, kUnitRevolutionsPerMinute))
        return eRpm;
    if (Is(u, kUnitPulsesPer100Metres) || Is(u, kUnitPulsesPer400Feet))
        return ePulsesPerDistance;
    if (HasDimensionOf(u, kUnitPulsesPerRevolution))
        return ePulsesPerRevolution;
    if (HasDimensionOf(u, kUnitKilograms))
        return eMass;
    if (HasDimensionOf(u, kUnitKilogramsPerHour))
        return eMassPerHour;
    if (HasDimensionOf(u, kUnitKilogramsPerLitre))
        return eDensity;
    return eDecimal;
}

void CNumberEdit::ShowValue()
{
    // Integer mode shows the bare number, without the unit name.
    if (m_integerMode)
        setText(QString::number(m_intValue));
    else if (m_unitName.isEmpty())
        setText(CUnitsTranslation().FormatValue(m_value, EntryKind(), m_decimals));
    else
        setText(CUnitsTranslation().FormatValue(m_value, EntryKind(), m_decimals) + QLatin1Char(' ') + m_unitName);
}

void CNumberEdit::SetInt(int value)
{
    if (value < m_intLower)
        value = m_intLower;
    else if (value > m_intUpper)
        value = m_intUpper;
    // Only the integer value is stored; m_value keeps the last decimal one.
    m_intValue = value;
    m_integerMode = true;
    ShowValue();
}

void CNumberEdit::SetValue(double value)
{
    SetValue(value, m_units, m_decimals);
}

void CNumberEdit::SetValue(double value, const CUnit& units)
{
    SetValue(value, units, m_decimals);
}

void CNumberEdit::SetValue(double value, const CUnit& units, int decimals)
{
    // Once SetUnits has fixed the units, the ones passed here are dropped, but the number is taken
    // as it is, without conversion.
    if (!m_unitsFixed)
        m_units = units;
    m_decimals = decimals;
    if (value < m_lower)
        value = m_lower;
    else if (value > m_upper)
        value = m_upper;
    m_value = value;
    m_integerMode = false;
    ShowValue();
}

// Does not redraw the text; the new units show with the next ShowValue.
void CNumberEdit::SetUnits(const CUnit& units)
{
    m_units = units;
    m_unitsFixed = true;
}

void CNumberEdit::SetUnitName(const QString& name)
{
    m_unitName = name;
    ShowValue();
}

// Sets the limits of both modes, so it also overwrites an earlier SetIntRange. A value already
// stored is not adjusted here; the getters limit it when it is read.
void CNumberEdit::SetRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    // Rounded inwards so that the integer limits stay within the decimal ones: 0.5 to 9.7 becomes
    // 1 to 9.
    m_intLower = ToInt(std::ceil(lower));
    m_intUpper = ToInt(std::floor(upper));
    if (m_intLower == INT_MIN)
        m_intLower = INT_MIN + 1;
}

void CNumberEdit::SetIntRange(int lower, int upper)
{
    // INT_MIN is kept out of the lower limit, as in SetRange.
    m_intLower = lower == INT_MIN ? INT_MIN + 1 : lower;
    m_intUpper = upper;
}

void CNumberEdit::SetSignTexts(const QString& minusText, const QString& plusText)
{
    if (!s_pKeypad)
        return;
    m_minusText = minusText;
    m_plusText = plusText;
}

int CNumberEdit::GetInt() const
{
    if (m_integerMode)
        return Clamp(m_intValue, m_intLower, m_intUpper);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested on the
    // double, so the cast below sees only values that fit an int.
    const double rounded = std::round(m_value);
    if (!(rounded > static_cast<double>(m_intLower)))
        return m_intLower;
    if (!(rounded < static_cast<double>(m_intUpper)))
        return m_intUpper;
    return static_cast<int>(rounded);
}

double CNumberEdit::GetValue() const
{
    double v = m_integerMode ? static_cast<double>(m_intValue) : m_value;
    if (v < m_lower)
        v = m_lower;
    if (v > m_upper)
        v = m_upper;
    return v;
}

void CNumberEdit::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    NumberKeyboard* keypad = s_pKeypad;
    if (!keypad || !isEnabled())
        return;
    const int kind = EntryKind();
    keypad->setEnabled(true);
    // The keypad is shared: a field without a title of its own must not
    // show the last field's.
    if (m_keypadTitle.isEmpty())
        CProgramLog::Log(eLogWarning, "Number field %s has no keypad title", qPrintable(objectName()));
    keypad->SetTitle(m_keypadTitle.isEmpty() ? tr("Enter Value") : m_keypadTitle);
    // The field's signage reaches the keypad only if the range of the current mode goes below
    // zero; otherwise 0 is passed.
    const bool negativeAllowed = m_integerMode ? m_intLower < 0 : m_lower < 0.0;
    const int signage = negativeAllowed ? m_signage : 0;
    // The value plus one first, so that the second opening changes the text
    // and the range check runs on the value itself.
    if (m_integerMode) {
        // At INT_MAX adding one would overflow, so the different first value is one lower instead.
        keypad->SetInt(m_intValue == INT_MAX ? m_intValue - 1 : m_intValue + 1, kind, signage);
        keypad->SetRange(m_intLower, m_intUpper);
        keypad->SetInt(m_intValue, kind, signage);
    } else {
        keypad->SetDecimals(m_decimals);
        keypad->SetDouble(m_value + 1.0, kind, signage);
        keypad->SetRange(m_lower, m_upper);
        keypad->SetDouble(m_value, kind, signage);
    }
    // A null text leaves the key alone, while one that is empty but not null is still applied.
    if (!m_minusText.isNull())
        keypad->GetMinusKey()->setText(m_minusText);
    if (!m_plusText.isNull())
        keypad->GetPlusKey()->setText(m_plusText);
    if (keypad->exec() != QDialog::Accepted)
        return;
    if (m_integerMode) {
        const int v = keypad->GetInt();
        // INT_MAX from the keypad leaves the field's value as it was; the decimal branch treats
        // 1e308 the same way.
        if (v != INT_MAX)
            SetInt(v);
    } else {
        const double v = keypad->GetDouble();
        if (v != 1e308)
            SetValue(v, m_units, m_decimals);
    }
    // The signal comes after the new value is stored, so a connected slot reads it through the
    // getters. SetInt and SetValue do not emit it themselves, so changes made by the program stay
    // silent.
    if (keypad->IsChanged()) {
        m_changed = true;
        emit valueChanged();
    }
}
