#ifndef PLUGINS_SYSTEM_LOGGINGBUTTON_H
#define PLUGINS_SYSTEM_LOGGINGBUTTON_H

// The run screen's large coverage-logging switch: a toggle button drawn
// from two pictures with its caption, which moves one pixel right and down
// while the button is on, as if pressed in. It holds no logic: the System
// plugin reads and sets its state.

#include <QAbstractButton>
#include <QPixmap>

class CLoggingButton : public QAbstractButton
{
public:
    static constexpr int kSize = 64;

    explicit CLoggingButton(QWidget* parent = nullptr, const char* name = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_onPixmap;
    QPixmap m_offPixmap;
};

#endif
