#ifndef CORE_GUI_INPUTDIALOGBASE_H
#define CORE_GUI_INPUTDIALOGBASE_H

// The base of the full-screen input dialogs (numeric keypad, on-screen
// keyboard): a 640 x 480 dialog with an optional blue title bar naming what
// is asked for.

#include <QDialog>
#include <QString>

class QLabel;

class CInputDialogBase : public QDialog
{
public:
    CInputDialogBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags = {});

    // The first call creates the title bar (640 x 32 at the top); every call
    // sets its text.
    void SetTitle(const QString& text);
    QLabel* GetTitleLabel() const { return m_pTitle; }

private:
    QLabel* m_pTitle = nullptr;
};

#endif
