/*
 * Gives the dialog its fixed size and puts off making the title bar until a title is set, so an
 * untitled dialog has none.
 */
#include "InputDialogBase.h"

#include <QLabel>
#include <QPalette>

CInputDialogBase::CInputDialogBase(QWidget* parent, const char* name, bool modal,
                                   Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setGeometry(0, 0, 640, 480);
}

void CInputDialogBase::SetTitle(const QString& text)
{
    if (!m_pTitle) {
        m_pTitle = new QLabel(this);
        m_pTitle->setObjectName(QStringLiteral("titleBar"));
        m_pTitle->setGeometry(0, 0, 640, 32);
        QFont font(QStringLiteral("helvetica"));
        font.setPixelSize(24);
        font.setBold(true);
        m_pTitle->setFont(font);
        // A plain label does not paint its background; without this the Window colour set below
        // would not show.
        m_pTitle->setAutoFillBackground(true);
        QPalette palette = m_pTitle->palette();
        palette.setColor(QPalette::Window, QColor(50, 82, 143));
        palette.setColor(QPalette::WindowText, Qt::white);
        m_pTitle->setPalette(palette);
        m_pTitle->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_pTitle->setLineWidth(2);
        // A child added to a dialog already on screen stays hidden until it is shown explicitly.
        m_pTitle->show();
    }
    m_pTitle->setText(text);
    m_pTitle->raise();
}
