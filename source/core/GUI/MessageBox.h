#ifndef CORE_GUI_MESSAGEBOX_H
#define CORE_GUI_MESSAGEBOX_H

// The display's modal message box: a frameless 384 x 256 box in the middle
// of the screen with a style icon, a word-wrapped text ("|" breaks the line)
// and up to three large buttons. Every button press is announced on the bus
// (type 11, sub-type 44) before the box ends with the button's id.
//
// Button ids: 1 "OK", 2 "Cancel", 3 "Yes", 4 "No", 5 "Abort", 6 "Retry",
// 7 "Ignore", 8 "Yes to All", 9 "No to All"; 0 means no button.
// Icon kinds: 0 none, 1 information, 2 warning, 3 critical, 4 question.

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

class CMessageBox : public QDialog
{
    Q_OBJECT

public:
    enum { eOk = 1, eCancel = 2, eYes = 3, eNo = 4, eAbort = 5, eRetry = 6, eIgnore = 7, eYesToAll = 8, eNoToAll = 9 };
    enum { eNoIcon = 0, eInformation = 1, eWarning = 2, eCritical = 3, eQuestion = 4 };

    static constexpr int kWidth = 384;
    static constexpr int kHeight = 256;

    CMessageBox(QWidget* parent, const QString& text, int icon, int button1, int button2 = 0, int button3 = 0);

    // Gives every button with this id the caption.
    void SetButtonText(int id, const QString& text);

    int GetIconKind() const { return m_nIconKind; }
    int GetButtonCount() const { return m_nButtonCount; }
    QPushButton* GetButton(int index) const;
    QLabel* GetTextLabel() const { return m_pTextLabel; }
    QLabel* GetIconLabel() const { return m_pIconLabel; }

    // The translated caption of a button id (empty for an unknown id).
    static QString ButtonCaption(int id);

    // A box with these ids: the id pressed, or 0 when the box was rejected.
    static int Information(QWidget* parent, const QString& text, int button1, int button2 = 0, int button3 = 0);
    static int Warning(QWidget* parent, const QString& text, int button1, int button2 = 0, int button3 = 0);
    static int Critical(QWidget* parent, const QString& text, int button1, int button2 = 0, int button3 = 0);
    static int Question(QWidget* parent, const QString& text, int button1, int button2 = 0, int button3 = 0);

    // A box with these captions (an empty first one is "OK", empty others are
    // left out): the 0-based position of the caption pressed, or -1.
    static int InformationCustom(QWidget* parent, const QString& text, const QString& caption1,
                                 const QString& caption2 = QString(), const QString& caption3 = QString());
    static int WarningCustom(QWidget* parent, const QString& text, const QString& caption1,
                             const QString& caption2 = QString(), const QString& caption3 = QString());
    static int CriticalCustom(QWidget* parent, const QString& text, const QString& caption1,
                              const QString& caption2 = QString(), const QString& caption3 = QString());
    static int QuestionCustom(QWidget* parent, const QString& text, const QString& caption1,
                              const QString& caption2 = QString(), const QString& caption3 = QString());

public slots:
    void buttonClicked();

private:
    static int Run(QWidget* parent, const QString& text, int icon, int button1, int button2, int button3);
    static int RunCustom(QWidget* parent, const QString& text, int icon, const QString& caption1,
                         const QString& caption2, const QString& caption3);

    QFrame* m_pFrame;
    QLabel* m_pTextLabel;
    QLabel* m_pIconLabel = nullptr;
    int m_ids[3] = {0, 0, 0};
    QPushButton* m_buttons[3] = {nullptr, nullptr, nullptr};
    int m_nButtonCount = 0;
    int m_nIconKind;
};

#endif
