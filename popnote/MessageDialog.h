#ifndef POPNOTE_MESSAGEDIALOG_H
#define POPNOTE_MESSAGEDIALOG_H

// The message box popnote shows: the form of CMessageDialogBase with its
// buttons wired to result codes (left 2, centre 1, right 0), setters for the
// title, text, icon and buttons, an optional event posted on a press, and
// four calls that each show a whole box.

#include "MessageDialogBase.h"
#include "MessageIcon.h"

#include <QPointer>
#include <QString>

class CMessageDialog : public CMessageDialogBase
{
    Q_OBJECT

public:
    static constexpr int kResultLeft = 2;
    static constexpr int kResultCenter = 1;
    static constexpr int kResultRight = 0;
    // The result code of a box that ended without a button press: the same
    // value the program exits with when its box is rejected.
    static constexpr int kResultNoButton = -2;

    explicit CMessageDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                            Qt::WindowFlags flags = {});

    // Texts show as plain text, never as markup.
    void SetTitle(const QString& text);
    void SetText(const QString& text);
    // Loads the kind's image from the icon folder; an invalid kind or an
    // image that does not load leaves the icon area blank.
    void SetIcon(int kind);
    // Hides each button whose flag is false; a true flag shows none again.
    void SetButtons(bool left, bool center, bool right);
    void SetButtonText(const QString& left, const QString& center, const QString& right);
    // A custom event of this type goes to the receiver on every button press
    // (type 0 or no receiver: none). The receiver is not owned.
    void SetEvent(int eventType, QObject* receiver);
    // Accepts the box and emits Closed; the result code stays.
    void Close();

    int ResultCode() const { return m_resultCode; }

    // Whole boxes, shown modally; each returns when its box ends.
    static void Fatal(const QString& title, const QString& text);
    static void Informative(const QString& title, const QString& text, int iconKind);
    static int Question(const QString& title, const QString& text, bool yesNo, int iconKind);
    static int Generic(const QString& title, const QString& text, const QString& left, const QString& center,
                       const QString& right, int iconKind);

signals:
    void Closed();

public slots:
    void Left() override;
    void Center() override;
    void Right() override;

private:
    void Press(int resultCode);

    int m_resultCode = kResultNoButton;
    int m_eventType = 0;
    QPointer<QObject> m_pEventReceiver;
};

#endif
