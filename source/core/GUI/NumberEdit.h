#ifndef CORE_GUI_NUMBEREDIT_H
#define CORE_GUI_NUMBEREDIT_H

// A numeric field whose quantity follows from its unit (CUnit) rather than
// from a dialog-entry kind. Every CNumberEdit shares one numeric keypad,
// made by the first field and kept for the rest of the program.
// "valueChanged()" announces a change made on the keypad.

#include "utilities/Unit.h"

#include <QLabel>
#include <QString>

#include <climits>

class NumberKeyboard;

class CNumberEdit : public QLabel
{
    Q_OBJECT

public:
    explicit CNumberEdit(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    void SetInt(int value);
    void SetValue(double value);
    void SetValue(double value, const CUnit& units);
    void SetValue(double value, const CUnit& units, int decimals);
    // Fixes the units: later SetValue calls keep them.
    void SetUnits(const CUnit& units);
    // A unit name written after the number, for a setting the units
    // converter has no unit for and whose form converts the value itself.
    void SetUnitName(const QString& name);
    int GetInt() const;
    double GetValue() const;

    // The sign-key mode, used while the lower limit is negative.
    void SetAllowNegative(int signage) { m_signage = signage; }
    void SetKeypadTitle(const QString& title) { m_keypadTitle = title; }
    // Stored only; the value shown is not clamped again.
    void SetRange(double lower, double upper);
    // Limits of the integer mode alone; later SetInt values are clamped
    // into them.
    void SetIntRange(int lower, int upper);
    void SetDecimals(int decimals) { m_decimals = decimals; }
    // Captions for the keypad's sign keys while this field is edited.
    void SetSignTexts(const QString& minusText, const QString& plusText);
    bool IsChanged() const { return m_changed; }
    // The limits of SetRange (base units) and SetIntRange, and whether the
    // field holds an integer.
    double GetLower() const { return m_lower; }
    double GetUpper() const { return m_upper; }
    int GetIntLower() const { return m_intLower; }
    int GetIntUpper() const { return m_intUpper; }
    bool IsIntegerMode() const { return m_integerMode; }

    // The dialog-entry kind the units give.
    int EntryKind() const;
    static NumberKeyboard* SharedKeypad() { return s_pKeypad; }

    void setEnabled(bool enabled);

signals:
    void valueChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowValue();

    static NumberKeyboard* s_pKeypad;

    CUnit m_units = kUnitNone;
    bool m_unitsFixed = false;
    int m_decimals = 2;
    bool m_integerMode = false;
    double m_value = 0.0;
    int m_intValue = 0;
    int m_signage = 1;
    int m_intLower = INT_MIN + 1;
    int m_intUpper = INT_MAX;
    double m_lower = -1e11;
    double m_upper = 1e11;
    QString m_keypadTitle;
    QString m_unitName;
    bool m_changed = false;
    QString m_minusText;
    QString m_plusText;
};

#endif
