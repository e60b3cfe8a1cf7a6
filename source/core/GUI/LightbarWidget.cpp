/*
 * Draws a bar of LEDs in which a lit group of three is moved by an offset, with an optional second
 * row of lamps. The offset setters bring the value into range, store it and ask for a repaint only
 * on a change. paintEvent then builds the whole picture in an off-screen pixmap: it rescales the
 * LED pictures if their size has changed, draws one of the two layouts and copies the result to
 * the widget. An LED's colour is worked out at each drawing from its distance to the middle and to
 * the offset.
 */
#include "core/GUI/LightbarWidget.h"

#include "core/GUI/Pictures.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

namespace {
const char* const kRedLed = "red_led.png";
const char* const kGreyLed = "grey_led.png";
const char* const kGreenLed = "green_led.png";
const char* const kOrangeLed = "orange_led.png";
// The LEDs stand 18 pixels apart, the middle one at the middle of the bar;
// a bar too narrow for its LEDs at that pitch draws them closer and smaller.
const int kLedPitch = 18;
const int kLedGap = 2;
const int kMinLedPitch = 4;
const QColor kHousing(153, 153, 153);
} // namespace

CLightbarWidget::CLightbarWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Qt no longer clears the background with this set, so paintEvent must cover the whole widget;
    // filling a pixmap of the widget's size does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, 640, 32);
    m_red = Pictures::Load(kRedLed);
    m_grey = Pictures::Load(kGreyLed);
    m_green = Pictures::Load(kGreenLed);
    m_orange = Pictures::Load(kOrangeLed);
}

void CLightbarWidget::SetActive(bool active)
{
    if (active == m_bActive)
        return;
    m_bActive = active;
    update();
}

void CLightbarWidget::SetPrimaryOffset(int offset)
{
    // With 35 LEDs half is 17. At offset 17 the group's outer LED falls off the bar and two stay
    // lit.
    const int half = m_nLedCount / 2;
    if (offset > half)
        offset = half;
    else if (offset < -half)
        offset = -half;
    if (offset == m_nPrimaryOffset)
        return;
    m_nPrimaryOffset = offset;
    update();
}

void CLightbarWidget::SetSecondaryOffset(int offset)
{
    if (!m_bDualRow)
        return;
    // 4 passes unchanged, 5 and above become 5. At 5 the group's centre is past the last lamp, so
    // only that lamp (4) is still lit.
    if (offset > kSecondaryLimit - 1)
        offset = kSecondaryLimit;
    else if (offset < -(kSecondaryLimit - 1))
        offset = -kSecondaryLimit;
    if (offset == m_nSecondaryOffset)
        return;
    m_nSecondaryOffset = offset;
    update();
}

void CLightbarWidget::SetLedCount(int count)
{
    if (count % 2 == 1 && count >= kMinLeds && count <= kMaxLeds)
        m_nLedCount = count;
}

const char* CLightbarWidget::LedPictureName(int led) const
{
    // k counts from the middle LED: of 35, LED 0 is -17 and LED 34 is 17.
    const int k = led - m_nLedCount / 2;
    if (!m_bActive || std::abs(k - m_nPrimaryOffset) > 1)
        return kGreyLed;
    if (std::abs(k) <= 1)
        return kGreenLed;
    // For 35 LEDs the limit is 31 / 2 = 15, so 16 and 17 on either side are orange. For 5 LEDs it
    // is 0, and only the earlier green test keeps the middle three from turning orange.
    if (std::abs(k) > (m_nLedCount - 4) / 2)
        return kOrangeLed;
    return kRedLed;
}

const QPixmap& CLightbarWidget::LedPicture(int led) const
{
    const char* name = LedPictureName(led);
    // Addresses are compared here, not texts; this works because LedPictureName returns these same
    // constants.
    if (name == kGreenLed)
        return m_scaled[eGreen];
    if (name == kOrangeLed)
        return m_scaled[eOrange];
    if (name == kRedLed)
        return m_scaled[eRed];
    return m_scaled[eGrey];
}

int CLightbarWidget::LedPitch() const
{
    return std::clamp(width() / m_nLedCount, kMinLedPitch, kLedPitch);
}

QRect CLightbarWidget::LedRect(int led, int middleY) const
{
    const int pitch = LedPitch();
    const int size = pitch - kLedGap;
    // At width 640 and pitch 18, LED 0 is centred on 320 - 17 * 18 = 14 and its 16-pixel square
    // starts at 6.
    const int middle = width() / 2 + (led - m_nLedCount / 2) * pitch;
    return QRect(middle - size / 2, middleY - size / 2, size, size);
}

void CLightbarWidget::ScalePictures()
{
    const int size = LedPitch() - kLedGap;
    if (size == m_nScaledSize)
        return;
    m_nScaledSize = size;
    const QPixmap* pictures[eColours] = {&m_red, &m_grey, &m_green, &m_orange};
    for (int i = 0; i < eColours; ++i) {
        const QPixmap& picture = *pictures[i];
        // Pictures are shrunk but never enlarged, and always from the loaded originals, so
        // repeated resizing does not blur them further.
        m_scaled[i] = picture.isNull() || picture.width() <= size
                          ? picture
                          : picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
}

void CLightbarWidget::paintEvent(QPaintEvent*)
{
    if (m_pixmap.size() != size())
        m_pixmap = QPixmap(size());
    m_pixmap.fill(palette().color(QPalette::Window));
    ScalePictures();
    {
        // The block ends this painter before the pixmap is drawn on the screen.
        QPainter painter(&m_pixmap);
        if (m_bDualRow)
            DrawDualRow(painter);
        else
            DrawSingleRow(painter);
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, m_pixmap);
}

void CLightbarWidget::DrawLeds(QPainter& painter, int middleY)
{
    for (int i = 0; i < m_nLedCount; ++i)
        painter.drawPixmap(LedRect(i, middleY).topLeft(), LedPicture(i));
}

void CLightbarWidget::DrawSingleRow(QPainter& painter)
{
    const int w = width();
    const int m = w / 2;
    // The housing leaves the three middle LEDs open, one and a half LEDs
    // either side of the middle.
    const int open = LedPitch() * 3 / 2;
    painter.setBrush(kHousing);
    painter.setPen(Qt::black);
    QPolygon left;
    // At width 640 open is 27: the housing stops at 293 and resumes at 346, just clear of the
    // middle LEDs at 294 .. 345.
    left << QPoint(0, 4) << QPoint(0, 28) << QPoint(m - open - 4, 28) << QPoint(m - open, 24)
         << QPoint(m - open, 8) << QPoint(m - open - 4, 4);
    QPolygon right;
    right << QPoint(w - 1, 4) << QPoint(w - 1, 28) << QPoint(m + open + 3, 28) << QPoint(m + open - 1, 24)
          << QPoint(m + open - 1, 8) << QPoint(m + open + 3, 4);
    painter.drawPolygon(left);
    painter.drawPolygon(right);
    DrawLeds(painter, kSingleRowMiddle);
}

void CLightbarWidget::DrawDualRow(QPainter& painter)
{
    painter.setBrush(kHousing);
    painter.setPen(Qt::black);
    QPolygon housing;
    housing << QPoint(0, 0) << QPoint(0, 24) << QPoint(232, 24) << QPoint(238, 30) << QPoint(400, 30)
            << QPoint(406, 24) << QPoint(639, 24) << QPoint(639, 0);
    painter.drawPolygon(housing);
    DrawLeds(painter, kDualRowMiddle);
    for (int j = 0; j < kLamps; ++j) {
        const int offset = j - kLamps / 2;
        const bool lit = m_bActive && std::abs(offset - m_nSecondaryOffset) <= 1;
        if (!lit) {
            painter.setPen(QColor(51, 51, 51));
            painter.setBrush(QColor(204, 204, 204));
        } else if (std::abs(offset) <= 1) {
            painter.setPen(QColor(0, 153, 0));
            painter.setBrush(QColor(0, 255, 0));
        } else {
            painter.setPen(QColor(153, 0, 0));
            painter.setBrush(QColor(255, 0, 0));
        }
        // The middle lamp, j = 4, starts at 312 and is centred on 320, the middle of a bar 640
        // wide.
        painter.drawRect(240 + kLedPitch * j, 20, 16, 8);
    }
}

QString StripTrailingNonAlphanumeric(QString text)
{
    // "AB-1" followed by a line end gives "AB-1": the inner dash stays. A text with no letter or
    // digit becomes empty.
    while (!text.isEmpty() && !text.back().isLetterOrNumber())
        text.chop(1);
    return text;
}
