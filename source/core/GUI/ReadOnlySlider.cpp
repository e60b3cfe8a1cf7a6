#include "core/GUI/ReadOnlySlider.h"

#include <QMouseEvent>

namespace {
void Name(QObject* object, const char* name)
{
    if (name)
        object->setObjectName(QString::fromLatin1(name));
}
} // namespace

CReadOnlySlider::CReadOnlySlider(QWidget* parent, const char* name) : QSlider(parent)
{
    Name(this, name);
}

CReadOnlySlider::CReadOnlySlider(Qt::Orientation orientation, QWidget* parent, const char* name)
    : QSlider(orientation, parent)
{
    Name(this, name);
}

CReadOnlySlider::CReadOnlySlider(int minimum, int maximum, int pageStep, int value,
                                 Qt::Orientation orientation, QWidget* parent, const char* name)
    : QSlider(orientation, parent)
{
    Name(this, name);
    setRange(minimum, maximum);
    setPageStep(pageStep);
    setValue(value);
}

void CReadOnlySlider::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        setFocusPolicy(Qt::NoFocus);
}

void CReadOnlySlider::mousePressEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QSlider::mousePressEvent(event);
}

void CReadOnlySlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QSlider::mouseMoveEvent(event);
}

void CReadOnlySlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QSlider::mouseReleaseEvent(event);
}

void CReadOnlySlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_readOnly)
        event->accept();
    else
        QSlider::mouseDoubleClickEvent(event);
}
