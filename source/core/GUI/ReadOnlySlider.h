#ifndef CORE_GUI_READONLYSLIDER_H
#define CORE_GUI_READONLYSLIDER_H

// A slider that can show a value without letting the finger move it: while
// read-only it ignores presses, drags, releases and double clicks, and the
// program still sets its value.

#include <QSlider>

class CReadOnlySlider : public QSlider
{
public:
    explicit CReadOnlySlider(QWidget* parent = nullptr, const char* name = nullptr);
    CReadOnlySlider(Qt::Orientation orientation, QWidget* parent = nullptr, const char* name = nullptr);
    CReadOnlySlider(int minimum, int maximum, int pageStep, int value, Qt::Orientation orientation,
                    QWidget* parent = nullptr, const char* name = nullptr);

    // Read-only also takes the slider out of the focus chain; making it
    // writable again leaves the focus policy as it is.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_readOnly = false;
};

#endif
