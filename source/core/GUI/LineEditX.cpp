/*
 * Implements a label that acts as an input field: it keeps a typed value beside the text it shows
 * and opens a modal keyboard or keypad when pressed. Attach sets the entry kind, a first SetInt,
 * SetDouble or SetString fixes the value type, and showEvent expects that type to be set before it
 * lays the field over its placeholder. Setters and keypad input both pass through the same limits
 * before the value is stored and formatted. Only edits by the user set the changed flag and emit
 * ValueChanged.
 */
#include "core/GUI/LineEditX.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/NumberKeyboard.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/UnitsTranslation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

#include <cmath>
#include <climits>

namespace {

QFont FieldFont()
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(18);
    return font;
}

// Converts a limit for use with int values. Limits beyond the int range are pinned to its ends,
// since casting such a double would be undefined; the negated comparisons send a NaN to INT_MIN.
int ToIntLimit(double limit)
{
    if (!(limit > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(limit < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(limit); // toward zero
}

bool IsTextKind(int kind)
{
    return kind == eText || kind == ePassword || kind == eTextWithBackslash;
}

// A name that is an identifier in the code, not words for the driver: one
// word of letters, digits and underscores with a capital after a small
// letter or an underscore ("pathWidthField", "rtk_id").
bool IsIdentifier(const QString& name)
{
    // Set once a joint between words is seen. "pathWidthField" has one at "hW"; a plain "Width"
    // has none, so it still counts as words and may serve as a title.
    bool inner = false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
        if (c == QLatin1Char('_') || (i > 0 && c.isUpper() && name.at(i - 1).isLower()))
            inner = true;
    }
    return inner;
}

} // namespace

CLineEditX::CLineEditX(QWidget* parentForm, const char* name)
    : QLabel(parentForm), m_pParentForm(parentForm)
{
    if (name) {
        setObjectName(QString::fromLatin1(name));
        const QString words = QString::fromUtf8(name);
        if (!IsIdentifier(words))
            m_prompt = words;
    }
    setFont(FieldFont());
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    // Called for its palette work: it gives the new field its editable background.
    setEnabled(true);
}

CLineEditX::CLineEditX(QWidget* parentForm, const char* name, const QString& prompt) : CLineEditX(parentForm, name)
{
    // Replaces whatever the delegated constructor took from the name, even with an empty prompt.
    m_prompt = prompt;
}

QString CLineEditX::Title(const QString& plain) const
{
    if (!m_prompt.isEmpty())
        return m_prompt;
    // Only the first line of a hint such as "Width\n0 to 50" becomes the title; the keypad still
    // gets the whole hint.
    if (!m_hint.trimmed().isEmpty())
        return m_hint.section(QLatin1Char('\n'), 0, 0).trimmed();
    CProgramLog::Log(eLogWarning, "Value field %s has no prompt: its keypad is titled \"%s\"",
                     qPrintable(objectName()), qPrintable(plain));
    return plain;
}

// Hides QWidget's setEnabled, which is not virtual: a call through a QWidget pointer changes the
// state but not the background set here.
void CLineEditX::setEnabled(bool enabled)
{
    QLabel::setEnabled(enabled);
    QPalette palette = this->palette();
    const QPalette& app = QApplication::palette();
    palette.setColor(QPalette::Window, app.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Window));
    setPalette(palette);
}

bool CLineEditX::Attach(QWidget* placeholder, int dialogEntryUnits, int signage, int decimals)
{
    m_pPlaceholder = placeholder;
    m_DialogEntryUnits = dialogEntryUnits;
    m_signage = signage;
    m_decimals = decimals;
    // No value type is needed yet: with eNone, SetRange just stores the limits and the first value
    // set is held to them.
    if (dialogEntryUnits == eDegrees)
        SetRange(0.0, 360.0);
    m_changed = false;
    if (placeholder)
        placeholder->hide();
    return false;
}

void CLineEditX::SetInt(int value)
{
    PELVAN_ASSERT(m_DialogEntryUnits == eIntegerOnly);
    m_WidgetType = eInt;
    // Without a range m_upper is below m_lower (the defaults are 9999 and -9999) and values pass
    // unlimited.
    if (HasClampRange()) {
        const int lo = ToIntLimit(m_lower);
        const int hi = ToIntLimit(m_upper);
        if (value < lo)
            value = lo;
        if (value > hi)
            value = hi;
    }
    m_intValue = value;
    m_decimals = 0;
    setText(CUnitsTranslation().FormatValue(value, m_DialogEntryUnits, 0));
}

void CLineEditX::SetDouble(double value, int decimals)
{
    m_WidgetType = eDouble;
    // Converted before the limits are applied, because these are in the shown unit: 90 seconds
    // become 1.5 and are compared with limits in minutes. GetDouble converts back.
    if (m_DialogEntryUnits == eMinutes)
        value /= 60.0;
    else if (m_DialogEntryUnits == eMilliseconds)
        value *= 1000.0;
    if (HasClampRange()) {
        if (value < m_lower)
            value = m_lower;
        if (value > m_upper)
            value = m_upper;
    }
    m_doubleValue = value;
    m_decimals = decimals;
    setText(CUnitsTranslation().FormatValue(value, m_DialogEntryUnits, decimals));
}

QString CLineEditX::Stars(const QString& text) const
{
    return QString(text.size(), QLatin1Char('*'));
}

void CLineEditX::SetString(const QString& text)
{
    m_WidgetType = eString;
    m_textValue = text;
    // The label gets only asterisks for a password; the real text stays in m_textValue, which
    // GetString and the keyboard use.
    setText(m_DialogEntryUnits == ePassword ? Stars(text) : text);
}

void CLineEditX::SetRange(double lower, double upper)
{
    switch (m_WidgetType) {
    case eNone:
        m_lower = lower;
        m_upper = upper;
        break;
    case eInt:
        m_lower = lower;
        m_upper = upper;
        // Setting the value again applies the new limits to it and refreshes the text.
        SetInt(m_intValue);
        break;
    case eDouble:
        m_lower = lower;
        m_upper = upper;
        // GetDouble is used rather than m_doubleValue because SetDouble converts its argument: 1.5
        // minutes must go in as 90 seconds to come out as 1.5 again.
        SetDouble(GetDouble(), m_decimals);
        break;
    case eString: PELVAN_ASSERT(false); break;
    }
}

void CLineEditX::SetCustomUnit(const QString& name, double factor)
{
    // Makes this a double field even before SetDouble is called.
    m_WidgetType = eDouble;
    if (factor == 0.0 || factor == 1.0) {
        m_customFactor = 1.0;
        m_customName.clear();
    } else {
        m_customFactor = factor;
        m_customName = name;
    }
}

void CLineEditX::SetKeypadHint(const QString& text, int alignment)
{
    m_hint = text;
    m_hintAlignment = alignment;
}

int CLineEditX::GetInt() const
{
    PELVAN_ASSERT(m_WidgetType == CLineEditX::eInt);
    PELVAN_ASSERT(m_DialogEntryUnits == eIntegerOnly);
    return m_intValue;
}

double CLineEditX::GetDouble() const
{
    PELVAN_ASSERT(m_WidgetType == CLineEditX::eDouble);
    if (m_DialogEntryUnits == eMinutes)
        return m_doubleValue * 60.0;
    if (m_DialogEntryUnits == eMilliseconds)
        return m_doubleValue / 1000.0;
    return m_doubleValue;
}

QString CLineEditX::GetString() const
{
    PELVAN_ASSERT(m_WidgetType == CLineEditX::eString);
    return m_textValue;
}

// ---------------------------------------------------------------------------
// Placement and editing

void CLineEditX::showEvent(QShowEvent* event)
{
    PELVAN_ASSERT(m_WidgetType != CLineEditX::eNone);
    if (m_pPlaceholder) {
        const QRect geometry = m_pPlaceholder->geometry();
        QPoint corner = geometry.topLeft();
        QWidget* parent = m_pPlaceholder->parentWidget();
        // The placeholder's position is relative to its own parent, while this field is a child of
        // the form, so each level in between adds its offset: (10, 5) in a box at (100, 50)
        // becomes (110, 55). It is worked out at each show, after layouts may have moved things.
        while (parent && parent != m_pParentForm) {
            corner = parent->mapToParent(corner);
            parent = parent->parentWidget();
        }
        setGeometry(geometry);
        move(corner);
        m_pPlaceholder->hide();
    }
    QLabel::showEvent(event);
}

void CLineEditX::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (IsTextKind(m_DialogEntryUnits))
        EditText();
    else
        EditNumber();
}

void CLineEditX::EditText()
{
    Keyboard keyboard(nullptr);
    keyboard.SetAllowEmpty(m_allowEmpty);
    keyboard.setSuggestions(m_pSuggestions);
    if (m_maxLength > 0)
        keyboard.SetMaxLength(m_maxLength);
    keyboard.SetPasswordMode(m_DialogEntryUnits == ePassword);
    keyboard.ShowBackslashKey(m_DialogEntryUnits == eTextWithBackslash);
    keyboard.SetText(m_textValue);
    keyboard.SetTitle(Title(keyboard.windowTitle()));
    if (keyboard.exec() != QDialog::Accepted)
        return;
    const QString text = keyboard.GetText();
    // Compared before m_textValue is overwritten; accepting the same text again announces nothing.
    const bool changed = text != m_textValue;
    setText(m_DialogEntryUnits == ePassword ? Stars(text) : text);
    m_textValue = text;
    if (changed) {
        m_changed = true;
        emit ValueChanged();
    }
}

void CLineEditX::EditNumber()
{
    NumberKeyboard keypad(nullptr);
    keypad.SetHint(m_hint, m_hintAlignment);
    keypad.SetAllowEmpty(m_allowEmpty);
    if (m_DialogEntryUnits == eIntegerOnly) {
        keypad.SetInt(m_intValue, m_DialogEntryUnits, m_signage);
    } else {
        keypad.SetDouble(m_doubleValue, m_DialogEntryUnits, m_signage);
        keypad.SetDecimals(m_decimals);
    }
    // Limits go to the keypad in the shown unit, the same one m_doubleValue is kept in.
    if (m_upper >= m_lower)
        keypad.SetRange(m_lower, m_upper);
    if (m_customFactor != 1.0)
        keypad.SetCustomUnit(m_customName, m_customFactor);
    keypad.SetTitle(Title(tr("Enter Value")));
    if (keypad.exec() != QDialog::Accepted)
        return;
    // A field that may stay empty is emptied, not set to 0, when the
    // driver clears the entry.
    if (m_allowEmpty && keypad.IsCleared()) {
        // Emptiness is held by the shown text alone; m_intValue and m_doubleValue keep their last
        // numbers. Clearing a field that is already empty announces nothing.
        const bool changed = !text().isEmpty();
        setText(QString());
        if (changed) {
            m_changed = true;
            emit ValueChanged();
        }
        return;
    }

    if (m_WidgetType == eDouble) {
        double v = keypad.GetDouble();
        // 1e308 from the keypad stands for no value. It has to skip the limits, or it would be cut
        // to m_upper and stored as if typed.
        if (HasClampRange() && v != 1e308) {
            if (v < m_lower)
                v = m_lower;
            if (v > m_upper)
                v = m_upper;
        }
        if (v != 1e308) {
            m_doubleValue = v;
            setText(CUnitsTranslation().FormatValue(v, m_DialogEntryUnits, m_decimals));
        }
    } else {
        int v = keypad.GetInt();
        // INT_MAX plays the same part for whole numbers as 1e308 does for doubles.
        if (HasClampRange() && v != INT_MAX) {
            const int lo = ToIntLimit(m_lower);
            const int hi = ToIntLimit(m_upper);
            if (v < lo)
                v = lo;
            if (v > hi)
                v = hi;
        }
        if (v != INT_MAX) {
            m_intValue = v;
            setText(m_DialogEntryUnits == eIntegerOnly
                        ? CUnitsTranslation::FormatInt(v)
                        : CUnitsTranslation().FormatValue(v, m_DialogEntryUnits, m_decimals));
        }
    }
    // Emitted last, so that a slot reading the field gets the new value and text.
    if (keypad.IsChanged()) {
        m_changed = true;
        emit ValueChanged();
    }
}
