#include "core/GUI/ReadOnlyDial.h"

#include <QMouseEvent>

CReadOnlyDial::CReadOnlyDial(QWidget* parent, const char* name, Qt::WindowFlags flags) : QDial(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags != Qt::WindowFlags())
        setWindowFlags(flags);
}

CReadOnlyDial::CReadOnlyDial(int minimum, int maximum, int pageStep, int value, QWidget* parent, const char* name)
    : CReadOnlyDial(parent, name)
{
    setRange(minimum, maximum);
    setPageStep(pageStep);
    setValue(value);
}

void CReadOnlyDial::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        setFocusPolicy(Qt::NoFocus);
}

void CReadOnlyDial::mousePressEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QDial::mousePressEvent(event);
}

void CReadOnlyDial::mouseMoveEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QDial::mouseMoveEvent(event);
}

void CReadOnlyDial::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QDial::mouseReleaseEvent(event);
}

void CReadOnlyDial::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QDial::mouseDoubleClickEvent(event);
}
