/*
 * Sets two toggle buttons to match an entry line's focus, both when code calls setFocus() and when
 * a focus event arrives.
 */
#include "core/GUI/FocusToggleLineEdit.h"

#include <QAbstractButton>

CFocusToggleLineEdit::CFocusToggleLineEdit(QWidget* parent) : QLineEdit(parent) {}

void CFocusToggleLineEdit::SetButtons(QAbstractButton* switchOn, QAbstractButton* switchOff)
{
    m_pOn = switchOn;
    m_pOff = switchOff;
}

void CFocusToggleLineEdit::MarkButtons()
{
    // Testing the state first lets setFocus() and the focus event both mark without toggling back.
    if (m_pOn && !m_pOn->isChecked())
        m_pOn->toggle();
    if (m_pOff && m_pOff->isChecked())
        m_pOff->toggle();
}

void CFocusToggleLineEdit::setFocus()
{
    MarkButtons();
    QLineEdit::setFocus();
}

// A touch on the line focuses it without the call above.
void CFocusToggleLineEdit::focusInEvent(QFocusEvent* event)
{
    MarkButtons();
    QLineEdit::focusInEvent(event);
}
