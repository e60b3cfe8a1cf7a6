#ifndef PLUGINS_GDCONTROL_GDENGAGEBUTTON_H
#define PLUGINS_GDCONTROL_GDENGAGEBUTTON_H

// The 64 x 64 run-screen button that engages and disengages automatic
// blade control. It shows the levelling controller's state as a picture
// (gray manual, green automatic, orange auto-raise, red while disabled) with
// its caption; a pressed (on) button draws the caption one pixel lower and
// to the right. It is a toggle button: a press flips its on state before
// clicked() is heard, and the owner then sets the state it really has.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class CGDEngageButton : public QAbstractButton
{
public:
    enum EPicture { eGreen = 0, eGray, eOrange, eRed, ePictureCount };

    explicit CGDEngageButton(QWidget* parent = nullptr, const char* name = nullptr);

    // Stores a new state, turns the button on for 1 and 2 (off otherwise)
    // and repaints; an equal state changes nothing.
    void SetButtonState(int state);
    int GetButtonState() const { return m_state; }

    // The picture drawn now, and the colour drawn when its file is missing.
    int CurrentPicture() const;
    static QColor PictureColour(int picture);
    // Repaints asked for by state changes since construction.
    int RepaintRequests() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pictures[ePictureCount];
    int m_state = 0;
    int m_repaints = 0;
};

#endif
