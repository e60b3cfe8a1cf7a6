#ifndef CORE_GUI_LIGHTBARWIDGET_H
#define CORE_GUI_LIGHTBARWIDGET_H

// The row of LEDs across the top of the run screen: a group of three lit LEDs
// stands left or right of the centre by the cross-track error, as on a
// physical lightbar. In dual mode a short second row of nine lamps under the
// centre shows the implement's offset.
//
// Also the trimming of texts read from devices (trailing line ends, padding).

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class CLightbarWidget : public QWidget
{
public:
    static constexpr int kMaxLeds = 35;
    static constexpr int kMinLeds = 5;
    // The second row's lamps stand at -4 .. 4; beyond that the offset is 5.
    static constexpr int kLamps = 9;
    static constexpr int kSecondaryLimit = 5;

    CLightbarWidget(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void SetActive(bool active);
    bool IsActive() const { return m_bActive; }
    // Clamped to the bar; repaints only on a change.
    void SetPrimaryOffset(int offset);
    int GetPrimaryOffset() const { return m_nPrimaryOffset; }
    // Only in dual mode; beyond +-4 the offset becomes +-5.
    void SetSecondaryOffset(int offset);
    int GetSecondaryOffset() const { return m_nSecondaryOffset; }
    void SetDualMode(bool dual) { m_bDualRow = dual; }
    bool IsDualMode() const { return m_bDualRow; }
    // Odd counts from 5 to 35 only.
    void SetLedCount(int count);
    int GetLedCount() const { return m_nLedCount; }

    // The picture name LED i shows now ("green_led.png", ...).
    const char* LedPictureName(int led) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawSingleRow(QPainter& painter);
    void DrawDualRow(QPainter& painter);
    // Where LED i is drawn: the middle LED at the middle of the bar, its
    // neighbours 18 pixels apart, closer (and the LEDs smaller) when the
    // bar is too narrow for that. middleY is the row the LEDs are centred
    // on (kSingleRowMiddle, or kDualRowMiddle with the second row).
    static constexpr int kSingleRowMiddle = 16;
    static constexpr int kDualRowMiddle = 10;
    QRect LedRect(int led, int middleY) const;
    int LedPitch() const;
    void DrawLeds(QPainter& painter, int middleY);
    const QPixmap& LedPicture(int led) const;
    // The pictures at the size the LEDs are drawn now; made again only
    // when that size changes.
    void ScalePictures();

    QPixmap m_pixmap;
    int m_nPrimaryOffset = 0;
    int m_nSecondaryOffset = -1;
    bool m_bActive = false;
    bool m_bDualRow = false;
    int m_nLedCount = kMaxLeds;

    QPixmap m_red;
    QPixmap m_grey;
    QPixmap m_green;
    QPixmap m_orange;
    enum { eRed, eGrey, eGreen, eOrange, eColours };
    QPixmap m_scaled[eColours];
    int m_nScaledSize = -1;
};

// The text without the characters after its last letter or digit.
QString StripTrailingNonAlphanumeric(QString text);

#endif
