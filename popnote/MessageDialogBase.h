#ifndef POPNOTE_MESSAGEDIALOGBASE_H
#define POPNOTE_MESSAGEDIALOGBASE_H

// The message box's form: a title bar, an icon, the message and three buttons,
// with their default captions. It only lays the widgets out; CMessageDialog
// gives the buttons their meaning.

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class CMessageDialogBase : public QDialog
{
    Q_OBJECT

public:
    // Size limits of the box: always 185 high, 320 to 640 wide.
    static constexpr int kMinimumWidth = 320;
    static constexpr int kMaximumWidth = 640;
    static constexpr int kHeight = 185;
    static constexpr int kButtonWidth = 90;
    static constexpr int kButtonHeight = 45;
    static constexpr int kIconSize = 50;

    explicit CMessageDialogBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                Qt::WindowFlags flags = {});

    QLabel* TextLabel_Title;
    QLabel* PixmapLabel_Icon;
    QLabel* TextLabel_Message;
    QPushButton* PushButton_Left;
    QPushButton* PushButton_Center;
    QPushButton* PushButton_Right;

public slots:
    virtual void Center();
    virtual void Left();
    virtual void Right();

protected:
    QVBoxLayout* CMessageDialogBaseLayout;
    QHBoxLayout* Layout2;
    QVBoxLayout* Layout1;
    QHBoxLayout* layout63;
    QSpacerItem* spacerLeft;
    QSpacerItem* spacerRight;

protected slots:
    virtual void languageChange();

private:
    QPushButton* MakeButton(const char* name);
};

#endif
