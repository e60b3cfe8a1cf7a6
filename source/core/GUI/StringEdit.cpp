/*
 * Turns a label into an edit field: a mouse release loads the text into the keyboard, runs it
 * modally and takes the result back only when it was accepted.
 */
#include "core/GUI/StringEdit.h"

#include "core/GUI/Keyboard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

CStringEdit::CStringEdit(QWidget* parent, const char* name, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_pKeyboard = new Keyboard(this);
    setLineWidth(2);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Active, QPalette::Base));
    setPalette(palette);
}

void CStringEdit::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Handed over at each opening, so setter calls made since the last edit take effect.
    m_pKeyboard->SetAllowEmpty(m_allowEmpty);
    m_pKeyboard->setSuggestions(m_pSuggestions);
    m_pKeyboard->SetText(text());
    if (m_pKeyboard->exec() != QDialog::Accepted)
        return;
    // Set before the signals, so a listener that reads text() gets the new value.
    setText(m_pKeyboard->GetText());
    if (m_pKeyboard->IsChanged()) {
        emit stringChanged(text());
        emit ValueChanged();
    }
}
