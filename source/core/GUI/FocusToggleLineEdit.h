#ifndef CORE_GUI_FOCUSTOGGLELINEEDIT_H
#define CORE_GUI_FOCUSTOGGLELINEEDIT_H

// An entry line that marks itself when it takes the focus: it switches one
// toggle button on and another off, so a pressed tag always names the line
// that receives the keys. The buttons are not owned.

#include <QLineEdit>
#include <QPointer>

class QAbstractButton;

class CFocusToggleLineEdit : public QLineEdit
{
public:
    explicit CFocusToggleLineEdit(QWidget* parent = nullptr);

    void SetButtons(QAbstractButton* switchOn, QAbstractButton* switchOff);
    // Toggles only the buttons not yet in the wanted state, then focuses.
    void setFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void MarkButtons();

    QPointer<QAbstractButton> m_pOn;
    QPointer<QAbstractButton> m_pOff;
};

#endif
