#ifndef CORE_GUI_READONLYDIAL_H
#define CORE_GUI_READONLYDIAL_H

// A dial that can show a value without letting the finger turn it: while
// read-only it ignores presses, drags, releases and double clicks, and the
// program still sets its value.

#include <QDial>

class CReadOnlyDial : public QDial
{
public:
    explicit CReadOnlyDial(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    CReadOnlyDial(int minimum, int maximum, int pageStep, int value, QWidget* parent = nullptr,
                  const char* name = nullptr);

    // Read-only also takes the dial out of the focus chain.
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
