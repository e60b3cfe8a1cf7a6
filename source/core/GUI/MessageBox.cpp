#include "MessageBox.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(int kind)
{
    switch (kind) {
    case 1: return QMessageBox::Information;
    case 2: return QMessageBox::Warning;
    case 3: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

CMessageBox::CMessageBox(QWidget* parent, const QString& text, int iconKind, const QString& button1,
                         const QString& button2, const QString& button3)
    : QMessageBox(parent)
{
    setObjectName("CMessageBox");
    setModal(true);
    setIcon(IconOf(iconKind));
    setTextFormat(Qt::RichText);
    setText(text);
    const QString labels[3] = {button1, button2, button3};
    for (int i = 0; i < 3 && !labels[i].isEmpty(); ++i)
        m_buttons[i] = addButton(labels[i], QMessageBox::AcceptRole);
}

int CMessageBox::ExecButton()
{
    exec();
    QAbstractButton* pressed = clickedButton();
    for (int i = 0; i < 3; ++i) {
        if (pressed && pressed == m_buttons[i])
            return i;
    }
    return -1;
}

int CMessageBox::CriticalCustom(QWidget* parent, const QString& text, const QString& button1,
                                const QString& button2, const QString& button3)
{
    CMessageBox box(parent, text, 3, button1, button2, button3);
    return box.ExecButton();
}
