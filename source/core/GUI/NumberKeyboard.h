#ifndef CORE_GUI_NUMBERKEYBOARD_H
#define CORE_GUI_NUMBERKEYBOARD_H

// The numeric keypad: a full-screen dialog through which the driver types
// one number. The caller hands in a value in base units, its dialog-entry
// kind (DialogEntryUnits.h) and a sign-key mode; the keypad shows the value
// in the units the driver prefers, lets the driver switch units (metric,
// imperial, feet and inches, decimal feet, a custom unit), checks the value
// against the range while it is typed, and hands the result back in base
// units.
//
// Sign-key modes: 0 no sign keys (a magnitude), 1 Plus/Minus, 2 Right/Left,
// 3 Forward/Back, 4 Down/Up, 5 Out/In, 6 Overlap/Skip, 7 captions as set by
// the caller. With sign keys the entry lines show the magnitude and the keys
// hold the sign.
//
// Use: SetHint (optional), SetDouble or SetInt, SetDecimals, SetRange,
// SetCustomUnit (optional), SetTitle, exec(); on 1 read GetDouble or GetInt,
// then IsChanged. GUI thread only.

#include "core/GUI/BaseDialog.h"

#include <QString>

#include <climits>
#include <initializer_list>

class CFocusToggleLineEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class NumberKeyboard : public CBaseDialog
{
    Q_OBJECT

public:
    explicit NumberKeyboard(QWidget* parent = nullptr, const char* name = nullptr);
    ~NumberKeyboard() override;

    void AddCharacter(const QString& key);
    int GetInt();
    double GetDouble();
    bool IsChanged() const { return m_changed; }
    // With an empty entry allowed, Clear (and the back-space past the last
    // digit) leaves the entry empty, not "0": the driver takes the value
    // away. IsCleared then tells it (GetDouble reads an empty entry as 0).
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }
    // Whether OK took an emptied entry.
    bool IsCleared() const { return m_cleared; }
    // The field's decimals, as CUnitsTranslation::FormatValue takes them; 0
    // or less means 1 for the upper range figure. A length (eDistance) with
    // decimals shows its untouched value and its range at that precision in
    // the unit shown (centimetres, tenths of an inch, hundredths of a foot
    // with 2), the range rounded inward to figures the driver may type.
    void SetDecimals(int decimals);
    // A hint takes the place of the sign keys (alignment: Qt flags).
    void SetHint(const QString& text, int alignment);
    void SetDouble(double value, int kind, int signage);
    void SetInt(int value, int kind, int signage);
    void SetupDisplay();
    void SetCustomUnit(const QString& name, double metresPerUnit);
    // Limits in base units. A minimum above the maximum is no range.
    void SetRange(double minimum, double maximum);
    void SelectImperialUnits(int distanceUnit);
    bool ChooseKey(QPushButton* chosen, std::initializer_list<QPushButton*> others);
    void ChooseSign(QPushButton* chosen, QPushButton* other);

    // The widgets, for the fields that restyle the sign keys and for tests.
    QPushButton* GetPlusKey() const { return buttonPlus; }
    QPushButton* GetMinusKey() const { return buttonMinus; }
    QPushButton* GetOkKey() const { return buttonOkay; }
    QPushButton* GetDigitKey(int digit) const;
    QPushButton* GetPointKey() const { return buttonPeriod; }
    QLineEdit* GetEntryLine() const;
    QLineEdit* GetInchesLine() const;
    QLabel* GetRangeLabel() const { return txtRange; }
    QLabel* GetWarningLabel() const { return txtWarningOutOfRange; }
    QPushButton* GetUnitTag() const { return pushButtonMeters; }
    int GetUnitCode() const { return m_unitCode; }
    int GetUnitsSystem() const { return m_unitsSystem; }

public slots:
    void init();
    void onButton0();
    void onButton1();
    void onButton2();
    void onButton3();
    void onButton4();
    void onButton5();
    void onButton6();
    void onButton7();
    void onButton8();
    void onButton9();
    void onButtonPeriod();
    void onButtonClear();
    void onButtonBackSpace();
    void onButtonFeetAndInches();
    void pushButtonDecimalFeet_clicked();
    void onButtonMetric();
    void onButtonCustomUnit1();
    void onButtonPlus();
    void onButtonMinus();
    void pushButtonFeet_clicked();
    void pushButtonInches_clicked();
    void lineEdit_textChanged(const QString& text);
    void lineEditInches_textChanged(const QString& text);
    void buttonOkay_clicked();
    void buttonCancel_clicked();

protected:
    void onChangeUnits(int unitCode);
    void showEvent(QShowEvent* event) override;

protected slots:
    void languageChange();

protected:
    void UpdateRangeText(int unitsSystem);
    void ShowRangeWarning(bool valid);
    void EnableKeys(bool on);
    bool IsInRange(double value) const;

private:
    // The entry emptied, with an empty entry allowed.
    bool IsEmptyEntry() const;
    void BuildWidgets();
    CFocusToggleLineEdit* ActiveLine() const;
    int EffectiveKind() const;
    bool& ReplaceFlagOf(const QLineEdit* line);
    double Sign() const;
    // Unit switching of a temperature: the sign may change with the scale.
    void ShowTemperature(int unitCode, double baseValue);
    void ApplyUnitCodeWidgets(int unitCode);
    void UpdateDisplayLimits();
    double DisplayFromBase(int unitCode, double base) const;
    double BaseFromDisplay(int unitCode, double value, double inches) const;
    // The base value of the text shown (a magnitude, or signed for a
    // temperature), or the value handed in while nothing was typed.
    double ShownBaseValue(bool withSign) const;
    void RunLiveChecks();
    // The decimals a length shows in the unit code at the field's precision
    // (inch decimals in feet and inches), or -1 where that precision does
    // not apply: no length, no decimals given, a custom unit.
    int LengthDecimals(int unitCode) const;
    // The value handed in, while no key has changed it, at the field's
    // precision in the unit shown.
    void ShowUntouchedLength();
    // A range end in base units moved inward onto the grid of the shown
    // precision (up for the lower end, down for the upper).
    double LengthOnGrid(double base, bool up) const;
    // The value the live range check reads: the exact value handed in while
    // the shown text is its rounding, else the text's.
    double CheckedValue(double typed) const;
    void SetEntryText(QLineEdit* line, const QString& text);

    // Widgets (children of the dialog).
    QLabel* textLabelTitle = nullptr;
    QLabel* txtRange = nullptr;
    QPushButton* buttonClear = nullptr;
    CFocusToggleLineEdit* lineEdit = nullptr;
    CFocusToggleLineEdit* lineEditInches = nullptr;
    QPushButton* buttonBackSpace = nullptr;
    QPushButton* pushButtonFeet = nullptr;
    QPushButton* pushButtonInches = nullptr;
    QPushButton* pushButtonMeters = nullptr;
    QPushButton* buttonMinus = nullptr;
    QPushButton* buttonPlus = nullptr;
    QLabel* hintLabel = nullptr;
    QWidget* layout17 = nullptr;
    QPushButton* buttonDigit[10] = {};
    QPushButton* buttonPeriod = nullptr;
    QPushButton* buttonMetric = nullptr;
    QPushButton* buttonFeetAndInches = nullptr;
    QPushButton* pushButtonDecimalFeet = nullptr;
    QPushButton* buttonCustomUnit1 = nullptr;
    QPushButton* buttonCustomUnit2 = nullptr;
    QPushButton* buttonCancel = nullptr;
    QLabel* txtWarningOutOfRange = nullptr;
    QPushButton* buttonOkay = nullptr;

    bool m_replaceInchesOnKey = true;
    int m_unitCode = -1;
    int m_dialogSignage = 0;
    int m_DialogEntryUnits = 5;
    int m_lineEditWidth = 130;
    double m_customFactor = 1.0;
    QString m_customLabel;
    double m_value = 1e308;
    int m_intValue = INT_MAX;
    double m_rangeMaxDisplay = -99999.0;
    double m_rangeMinDisplay = 99999.0;
    bool m_feetAndInches = false;
    bool m_changed = false;
    bool m_decimalFeet = false;
    bool m_edited = false;
    bool m_allowEmpty = false;
    bool m_cleared = false;
    bool m_signChanged = false;
    bool m_entryOk = true;
    bool m_inchesOk = true;
    int m_unitsSystem = 0;
    double m_rangeMinBase = 0.0;
    double m_rangeMaxBase = 0.0;
    bool m_rangeSet = false;
    int m_decimals = 0;
    int m_rangeDecimals = 0;
    bool m_replaceOnKey = true;
    bool m_hintDefined = false;
    // The value as handed in, with its sign: results are compared with it.
    double m_givenValue = 1e308;
    int m_givenInt = INT_MAX;
    // The last open was SetInt.
    bool m_integerEntry = false;
    // A temperature switched to another scale: the value its text stands
    // for, kept exact until a key changes the text or the sign.
    double m_temperatureBase = 0.0;
    bool m_temperatureExact = false;
};

#endif
