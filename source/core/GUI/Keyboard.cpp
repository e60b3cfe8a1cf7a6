/*
 * Builds the keyboard's widgets and turns key touches into edits of one text. Character keys go
 * through Append, which holds the length limit, while Clear, Backspace and Cancel write through
 * PutText. GetText and PutText work on the entry line or the suggestion box, whichever
 * m_suggestionMode makes current. A changed text comes back as a signal to updateOk, which
 * switches OK and the character keys on or off. A letter key's id is its index in m_letters, so
 * keys, captions and layout must agree on that order.
 */
#include "core/GUI/Keyboard.h"

#include "core/Preferences/PreferencesEntry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Both orders hold kLetterKeyCount characters with the backslash last, because CreateCharacterKeys
// takes the last id as the backslash key.
const char kAlphabetical[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\\";
const char kQwerty[] = "QWERTYUIOPASDFGHJKLZXCVBNM\\";
// Keys per row and the x of each row's first key.
const int kAlphabeticalRows[3] = {9, 9, 9};
const int kAlphabeticalStart[3] = {24, 24, 24};
// The rows must add up to kLetterKeyCount: 10 + 9 + 8 = 27, the backslash closing the third row.
const int kQwertyRows[3] = {10, 9, 8};
const int kQwertyStart[3] = {0, 16, 32};
const int kKeySize = 48;
const int kKeyPitch = 56;

// The number row with caps on, left to right ("&&" shows one ampersand).
const char* const kShiftedNumbers[Keyboard::kNumberKeyCount] = {"%", "&&", "(", ")", "_", "[", "-", "'", ".", "]"};

QFont Font(int pixels, bool bold)
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int w, int h, int fontSize)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    // A touch must not move the focus to the key, nor may Enter press it as the dialog's default
    // button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFont(Font(fontSize, false));
    return button;
}

} // namespace

Keyboard::Keyboard(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "Keyboard", true)
{
    // The widgets have to exist before languageChange writes their captions and before the signals
    // are connected.
    BuildForm();
    languageChange();
    // The prompt of a keyboard its caller does not name.
    SetTitle(windowTitle());

    connect(alphaButtons, &QButtonGroup::idClicked, this, &Keyboard::onAlphaKeyPress);
    connect(numberButtons, &QButtonGroup::idClicked, this, &Keyboard::onNumberKeyPress);
    connect(shiftButton, &QPushButton::toggled, this, &Keyboard::onShiftKeyToggle);
    connect(backspaceButton, &QPushButton::clicked, this, &Keyboard::onBackspaceKeyPress);
    connect(clearButton, &QPushButton::clicked, this, &Keyboard::onClearKeyPress);
    connect(spaceButton, &QPushButton::clicked, this, &Keyboard::onSpaceKeyPress);
    connect(textDisplay, &QLineEdit::textChanged, this, &Keyboard::updateOk);
    connect(okButton, &QPushButton::clicked, this, &Keyboard::okButton_clicked);
    connect(cancelButton, &QPushButton::clicked, this, &Keyboard::cancelButton_clicked);

    // Initialisation.
    m_allowEmpty = false;
    setGeometry(0, 0, 640, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().topLeft());
    // Only a checkable button emits toggled and keeps a checked state, which onShiftKeyToggle and
    // onAlphaKeyPress rely on.
    shiftButton->setCheckable(true);
    // Without a preferences object the letters come in alphabetical order.
    const bool qwerty = g_pPreferences && static_cast<bool>(g_pPreferences->m_qwertyKeyboard.Get());
    // The keys come before their captions: SetKeyCaptions uses the number keys without a null
    // check and reads m_letters, which is filled here.
    CreateCharacterKeys(qwerty);
    SetKeyCaptions(false);
    m_maxLength = kDefaultMaxLength;

    // The suggestion box lies exactly over the entry line with the same font, so setSuggestions
    // only has to hide one and show the other.
    m_pSuggestions = new QComboBox(this);
    m_pSuggestions->setObjectName(QStringLiteral("suggestions"));
    m_pSuggestions->setEditable(true);
    m_pSuggestions->setFont(textDisplay->font());
    m_pSuggestions->setGeometry(textDisplay->geometry());
    // Text typed into the box is not added to its list of suggestions.
    m_pSuggestions->setInsertPolicy(QComboBox::NoInsert);
    m_pSuggestions->hide();
    connect(m_pSuggestions, &QComboBox::editTextChanged, this, &Keyboard::updateOk);
    m_suggestionMode = false;
    m_pSuggestionList = nullptr;
}

void Keyboard::BuildForm()
{
    clearButton = MakeButton(this, "clearButton", 16, 48, 96, 40, 16);
    textDisplay = new QLineEdit(this);
    textDisplay->setObjectName(QStringLiteral("textDisplay"));
    textDisplay->setGeometry(128, 48, 409, 41);
    textDisplay->setFont(Font(24, false));
    // Without focus the line receives no key events, so text reaches it through the dialog's own
    // keys.
    textDisplay->setFocusPolicy(Qt::NoFocus);
    backspaceButton = MakeButton(this, "backspaceButton", 552, 48, 72, 40, 16);

    m_pNumberFrame = new QFrame(this);
    m_pNumberFrame->setObjectName(QStringLiteral("numberButtons"));
    m_pNumberFrame->setGeometry(40, 106, 560, 49);
    m_pNumberFrame->setFrameStyle(QFrame::NoFrame);
    numberButtons = new QButtonGroup(this);

    m_pLetterFrame = new QFrame(this);
    m_pLetterFrame->setObjectName(QStringLiteral("alphaButtons"));
    m_pLetterFrame->setGeometry(40, 170, 560, 176);
    m_pLetterFrame->setFrameStyle(QFrame::NoFrame);
    alphaButtons = new QButtonGroup(this);

    shiftButton = MakeButton(this, "shiftButton", 32, 352, 112, 48, 16);
    spaceButton = MakeButton(this, "spaceButton", 152, 352, 448, 48, 16);
    cancelButton = MakeButton(this, "cancelButton", 8, 424, 112, 48, 16);
    okButton = MakeButton(this, "okButton", 520, 424, 112, 48, 16);
}

void Keyboard::CreateCharacterKeys(bool qwerty)
{
    const QFont keyFont = Font(24, true);
    for (int i = 0; i < kNumberKeyCount; ++i) {
        auto* key = new QPushButton(m_pNumberFrame);
        // A pitch of 56 for keys of 48 leaves gaps of 8 pixels; the tenth key starts at 504 and
        // ends at 552, inside the frame's 560.
        key->setGeometry(kKeyPitch * i, 0, kKeySize, kKeySize);
        key->setFont(keyFont);
        key->setFocusPolicy(Qt::NoFocus);
        key->setAutoDefault(false);
        numberButtons->addButton(key, i);
    }
    m_letters = QString::fromLatin1(qwerty ? kQwerty : kAlphabetical);
    const int* perRow = qwerty ? kQwertyRows : kAlphabeticalRows;
    const int* start = qwerty ? kQwertyStart : kAlphabeticalStart;
    int id = 0;
    for (int row = 0; row < 3; ++row) {
        // The id runs on across the rows: in QWERTY order the first row takes 0 to 9, so A, which
        // starts the second row, has id 10.
        for (int k = 0; k < perRow[row] && id < kLetterKeyCount; ++k, ++id) {
            auto* key = new QPushButton(m_pLetterFrame);
            key->setGeometry(start[row] + kKeyPitch * k, kKeyPitch * row, kKeySize, kKeySize);
            key->setFont(keyFont);
            key->setFocusPolicy(Qt::NoFocus);
            key->setAutoDefault(false);
            alphaButtons->addButton(key, id);
        }
    }
    m_pBackslashKey = GetLetterKey(kLetterKeyCount - 1);
    // Hidden until ShowBackslashKey asks for it; the key keeps its id and place meanwhile.
    if (m_pBackslashKey)
        m_pBackslashKey->hide();
}

void Keyboard::SetKeyCaptions(bool caps)
{
    for (int i = 0; i < kNumberKeyCount; ++i) {
        QPushButton* key = GetNumberKey(i);
        if (caps)
            key->setText(QString::fromLatin1(kShiftedNumbers[i]));
        else
            key->setText(QString::number((i + 1) % 10));
    }
    for (int i = 0; i < kLetterKeyCount; ++i) {
        if (QPushButton* key = GetLetterKey(i)) {
            const QString c(m_letters.at(i));
            key->setText(caps ? c.toUpper() : c.toLower());
        }
    }
}

void Keyboard::languageChange()
{
    setWindowTitle(tr("Enter Text"));
    clearButton->setText(tr("Clear"));
    backspaceButton->setText(tr("<<"));
    shiftButton->setText(tr("CAPS"));
    spaceButton->setText(tr("SPACE"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
}

QPushButton* Keyboard::GetNumberKey(int id) const
{
    // An id that the group does not know gives null.
    return qobject_cast<QPushButton*>(numberButtons->button(id));
}

QPushButton* Keyboard::GetLetterKey(int id) const
{
    return qobject_cast<QPushButton*>(alphaButtons->button(id));
}

// ---------------------------------------------------------------------------
// The text

void Keyboard::PutText(const QString& text)
{
    // Writes to the current widget only and applies no length limit; a text that differs from the
    // old one makes the widget signal updateOk.
    if (m_suggestionMode) {
        m_pSuggestions->setEditText(text);
        if (QLineEdit* editor = m_pSuggestions->lineEdit())
            editor->deselect();
    } else {
        textDisplay->setText(text);
        textDisplay->deselect();
    }
}

void Keyboard::SetText(const QString& text)
{
    // Kept as the text that IsChanged compares with and Cancel puts back; PutText alone leaves it
    // untouched.
    m_startText = text;
    PutText(text);
}

QString Keyboard::GetText() const
{
    return m_suggestionMode ? m_pSuggestions->currentText() : textDisplay->text();
}

void Keyboard::Append(const QString& characters)
{
    const QString text = GetText();
    // The keys are disabled at the limit; a touch that still arrives adds nothing.
    if (text.size() + characters.size() > m_maxLength)
        return;
    PutText(text + characters);
}

void Keyboard::SetPasswordMode(bool on)
{
    textDisplay->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void Keyboard::ShowBackslashKey(bool show)
{
    if (m_pBackslashKey)
        m_pBackslashKey->setVisible(show);
}

void Keyboard::SetMaxLength(int length)
{
    // Zero or a negative length means the default of 32. Append follows the new limit at once, the
    // enabled state of OK and the keys at the next updateOk.
    m_maxLength = length > 0 ? length : kDefaultMaxLength;
}

void Keyboard::setSuggestions(const QStringList* list)
{
    m_pSuggestionList = list;
    // Read before the mode changes, because GetText looks at the widget that is current now; the
    // last line carries the text over to the other one.
    const QString text = GetText();
    if (list && !list->isEmpty()) {
        m_suggestionMode = true;
        textDisplay->hide();
        m_pSuggestions->show();
        m_pSuggestions->clear();
        // Filling an emptied editable box puts the first suggestion in its edit field; PutText
        // below overwrites that with the driver's text.
        m_pSuggestions->addItems(*list);
    } else {
        m_suggestionMode = false;
        m_pSuggestions->clear();
        m_pSuggestions->hide();
        textDisplay->show();
    }
    PutText(text);
}

// ---------------------------------------------------------------------------
// Keys

void Keyboard::onAlphaKeyPress(int id)
{
    QPushButton* key = GetLetterKey(id);
    if (!key)
        return;
    const QString caption = key->text();
    Append(shiftButton->isChecked() ? caption : caption.toLower());
}

void Keyboard::onNumberKeyPress(int id)
{
    QPushButton* key = GetNumberKey(id);
    if (!key || key->text().isEmpty())
        return;
    // The ampersand key's caption is "&&", which Qt draws as one character, so only the first is
    // typed.
    Append(key->text().left(1));
}

void Keyboard::onShiftKeyToggle(bool on)
{
    SetKeyCaptions(on);
}

void Keyboard::onClearKeyPress()
{
    // PutText rather than SetText, so the starting text survives and Cancel can still restore it.
    PutText(QString());
}

void Keyboard::onBackspaceKeyPress()
{
    QString text = GetText();
    if (text.isEmpty())
        return;
    text.chop(1);
    PutText(text);
}

void Keyboard::onSpaceKeyPress()
{
    Append(QStringLiteral(" "));
}

void Keyboard::updateOk(const QString& text)
{
    // With a limit of 32 and empty text not allowed, 31 characters leave everything enabled, 32
    // keep OK but disable the character keys, and 0 disable OK.
    const int n = static_cast<int>(text.size());
    const int m = m_maxLength;
    okButton->setEnabled(m_allowEmpty || (n > 0 && n <= m));
    const bool room = n < m;
    for (QAbstractButton* key : numberButtons->buttons())
        key->setEnabled(room);
    for (QAbstractButton* key : alphaButtons->buttons())
        key->setEnabled(room);
    // Space also needs a text before it, so the key cannot type a leading blank.
    spaceButton->setEnabled(n > 0 && n < m);
}

void Keyboard::okButton_clicked()
{
    accept();
}

void Keyboard::cancelButton_clicked()
{
    // Restored before the dialog closes, so a caller that reads GetText after Cancel gets the
    // starting text.
    PutText(m_startText);
    reject();
}
