#ifndef CORE_GUI_READONLYINPUT_H
#define CORE_GUI_READONLYINPUT_H

// A value widget (slider, dial) that can show a value without letting the
// finger change it: while read-only it ignores presses, drags, releases and
// double clicks, and the program still sets its value.

#include <QMouseEvent>

template <class Base>
class TReadOnlyInput : public Base
{
public:
    using Base::Base;

    // Read-only also takes the widget out of the focus chain; making it
    // writable again leaves the focus policy as it is.
    void SetReadOnly(bool readOnly)
    {
        m_readOnly = readOnly;
        if (readOnly)
            this->setFocusPolicy(Qt::NoFocus);
    }
    bool IsReadOnly() const { return m_readOnly; }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_readOnly ? event->accept() : Base::mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_readOnly ? event->accept() : Base::mouseMoveEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_readOnly ? event->accept() : Base::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_readOnly ? event->accept() : Base::mouseDoubleClickEvent(event);
    }

private:
    bool m_readOnly = false;
};

#endif
