#ifndef CORE_GUI_KEYBOARD_H
#define CORE_GUI_KEYBOARD_H

// The on-screen keyboard: a full-screen dialog through which the driver types
// every text (names, passwords, descriptions). A number row that caps turns
// into punctuation, three letter rows in alphabetical or QWERTY order (the
// preference Display.QwertyKeyboard), space, backspace and clear, an entry
// line that a list of suggestions can replace, a password echo, a length
// limit, and OK and Cancel. Keys always add at the end of the text.
//
// Use: SetText (the starting text), the setters, SetTitle, exec(); on 1 read
// GetText and IsChanged. Cancel puts the starting text back. GUI thread only.

#include "core/GUI/BaseDialog.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

class Keyboard : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kNumberKeyCount = 10;
    static constexpr int kLetterKeyCount = 27; // the last one is the backslash
    static constexpr int kDefaultMaxLength = 32;

    explicit Keyboard(QWidget* parent = nullptr, const char* name = nullptr);

    void SetText(const QString& text);
    QString GetText() const;
    bool IsChanged() const { return GetText() != m_startText; }
    void SetPasswordMode(bool on);
    void ShowBackslashKey(bool show);
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }
    void SetMaxLength(int length);

    // The widgets, for tests.
    QPushButton* GetNumberKey(int id) const;
    QPushButton* GetLetterKey(int id) const;
    QPushButton* GetShiftKey() const { return shiftButton; }
    QPushButton* GetSpaceKey() const { return spaceButton; }
    QPushButton* GetOkKey() const { return okButton; }
    QPushButton* GetCancelKey() const { return cancelButton; }
    QPushButton* GetBackspaceKey() const { return backspaceButton; }
    QPushButton* GetClearKey() const { return clearButton; }
    QLineEdit* GetEntryLine() const { return textDisplay; }
    QComboBox* GetSuggestionBox() const { return m_pSuggestions; }
    bool IsSuggestionMode() const { return m_suggestionMode; }

public slots:
    // A null or empty list shows the plain entry line.
    void setSuggestions(const QStringList* list);
    void okButton_clicked();
    void cancelButton_clicked();
    void onAlphaKeyPress(int id);
    void onNumberKeyPress(int id);
    void onShiftKeyToggle(bool on);
    void onClearKeyPress();
    void onBackspaceKeyPress();
    void onSpaceKeyPress();
    void updateOk(const QString& text);

protected slots:
    void languageChange();

private:
    void BuildForm();
    void CreateCharacterKeys(bool qwerty);
    void SetKeyCaptions(bool caps);
    void PutText(const QString& text);
    void Append(const QString& characters);

    QButtonGroup* alphaButtons = nullptr;
    QLineEdit* textDisplay = nullptr;
    QPushButton* backspaceButton = nullptr;
    QPushButton* clearButton = nullptr;
    QButtonGroup* numberButtons = nullptr;
    QPushButton* shiftButton = nullptr;
    QPushButton* spaceButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* m_pBackslashKey = nullptr;
    bool m_allowEmpty = false;
    QComboBox* m_pSuggestions = nullptr;
    QString m_startText;
    bool m_suggestionMode = false;
    const QStringList* m_pSuggestionList = nullptr;
    int m_maxLength = kDefaultMaxLength;

    QFrame* m_pNumberFrame = nullptr;
    QFrame* m_pLetterFrame = nullptr;
    QString m_letters;
};

#endif
