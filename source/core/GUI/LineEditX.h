#ifndef CORE_GUI_LINEEDITX_H
#define CORE_GUI_LINEEDITX_H

// The general value field of the forms. It takes the place of a placeholder
// widget of the form, holds an integer, a double or a text by its
// dialog-entry kind, shows it with its unit, and opens the on-screen
// keyboard (text kinds) or a fresh numeric keypad (every other kind) when
// touched. "ValueChanged()" announces a change made on the keyboard.
//
// Doubles are handed in and out in base units; eMinutes and eMilliseconds
// are handed in seconds and kept (and limited) in minutes or milliseconds.

#include <QLabel>
#include <QPointer>
#include <QString>

#include <QStringList>

class CLineEditX : public QLabel
{
    Q_OBJECT

public:
    enum EWidgetType
    {
        eNone = 0,
        eInt = 1,
        eDouble = 2,
        eString = 3
    };

    // The name is the field's object name and, when it reads as words
    // ("Enter LED Spacing"), the keypad's title too; a name that is only an
    // identifier ("pathWidthField") is never shown: such a field is given
    // its prompt apart.
    CLineEditX(QWidget* parentForm, const char* name);
    CLineEditX(QWidget* parentForm, const char* name, const QString& prompt);

    // Takes the placeholder's place (which it hides). Returns false.
    bool Attach(QWidget* placeholder, int dialogEntryUnits, int signage, int decimals);

    void SetInt(int value);
    void SetDouble(double value, int decimals);
    void SetString(const QString& text);
    void SetRange(double lower, double upper);
    // A factor (metres per custom unit) of 0 or 1 clears the custom unit.
    void SetCustomUnit(const QString& name, double factor);

    int GetInt() const;
    double GetDouble() const;
    QString GetString() const;
    bool IsChanged() const { return m_changed; }
    EWidgetType GetWidgetType() const { return m_WidgetType; }
    // Whether typed and set numbers are kept within limits (SetRange).
    bool HasClampRange() const { return m_upper > m_lower; }
    int GetDecimals() const { return m_decimals; }

    // The list stays the caller's.
    void SetSuggestions(const QStringList* list) { m_pSuggestions = list; }
    void SetMaxLength(int length) { m_maxLength = length; }
    // An empty text may be typed; a number field cleared on its keypad is
    // left empty (its text), holding no value.
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }
    void SetKeypadHint(const QString& text, int alignment);

    void setEnabled(bool enabled);

signals:
    void ValueChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void EditText();
    void EditNumber();
    QString Stars(const QString& text) const;
    // The title the keypad or keyboard opens with: the prompt, else the
    // keypad's note, else a plain request (logged: the form gave none).
    QString Title(const QString& plain) const;

    EWidgetType m_WidgetType = eNone;
    QPointer<QWidget> m_pParentForm;
    QPointer<QWidget> m_pPlaceholder;
    int m_DialogEntryUnits = 0;
    int m_signage = 0;
    int m_intValue = 0;
    double m_doubleValue = 0.0;
    int m_decimals = 2;
    QString m_textValue;
    QString m_prompt;
    bool m_changed = false;
    QString m_customName;
    double m_customFactor = 1.0;
    double m_lower = 9999.0;
    double m_upper = -9999.0;
    bool m_allowEmpty = false;
    const QStringList* m_pSuggestions = nullptr;
    int m_maxLength = -1;
    QString m_hint;
    int m_hintAlignment = Qt::AlignLeft;
};

#endif
