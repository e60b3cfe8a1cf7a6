#include "core/GUI/LightbarWidget.h"

#include "core/GUI/Pictures.h"

#include <QPainter>
#include <QPolygon>

#include <cstdlib>

namespace {
const char* const kRedLed = "red_led.png";
const char* const kGreyLed = "grey_led.png";
const char* const kGreenLed = "green_led.png";
const char* const kOrangeLed = "orange_led.png";
const int kLedPitch = 18;
const int kLedLeft = 6;
const QColor kHousing(153, 153, 153);
} // namespace

CLightbarWidget::CLightbarWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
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
    const int k = led - m_nLedCount / 2;
    if (!m_bActive || std::abs(k - m_nPrimaryOffset) > 1)
        return kGreyLed;
    if (std::abs(k) <= 1)
        return kGreenLed;
    if (std::abs(k) > (m_nLedCount - 4) / 2)
        return kOrangeLed;
    return kRedLed;
}

const QPixmap& CLightbarWidget::LedPicture(int led) const
{
    const char* name = LedPictureName(led);
    if (name == kGreenLed)
        return m_green;
    if (name == kOrangeLed)
        return m_orange;
    if (name == kRedLed)
        return m_red;
    return m_grey;
}

void CLightbarWidget::paintEvent(QPaintEvent*)
{
    if (m_pixmap.size() != size())
        m_pixmap = QPixmap(size());
    m_pixmap.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&m_pixmap);
        if (m_bDualRow)
            DrawDualRow(painter);
        else
            DrawSingleRow(painter);
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, m_pixmap);
}

void CLightbarWidget::DrawLeds(QPainter& painter, int y)
{
    for (int i = 0; i < m_nLedCount; ++i)
        painter.drawPixmap(kLedPitch * i + kLedLeft, y, LedPicture(i));
}

void CLightbarWidget::DrawSingleRow(QPainter& painter)
{
    const int w = width();
    const int m = w / 2;
    painter.setBrush(kHousing);
    painter.setPen(Qt::black);
    QPolygon left;
    left << QPoint(0, 4) << QPoint(0, 28) << QPoint(m - 31, 28) << QPoint(m - 27, 24) << QPoint(m - 27, 8)
         << QPoint(m - 31, 4);
    QPolygon right;
    right << QPoint(w - 1, 4) << QPoint(w - 1, 28) << QPoint(m + 30, 28) << QPoint(m + 26, 24) << QPoint(m + 26, 8)
          << QPoint(m + 30, 4);
    painter.drawPolygon(left);
    painter.drawPolygon(right);
    DrawLeds(painter, 8);
}

void CLightbarWidget::DrawDualRow(QPainter& painter)
{
    painter.setBrush(kHousing);
    painter.setPen(Qt::black);
    QPolygon housing;
    housing << QPoint(0, 0) << QPoint(0, 24) << QPoint(232, 24) << QPoint(238, 30) << QPoint(400, 30)
            << QPoint(406, 24) << QPoint(639, 24) << QPoint(639, 0);
    painter.drawPolygon(housing);
    DrawLeds(painter, 2);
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
        painter.drawRect(240 + kLedPitch * j, 20, 16, 8);
    }
}

QString StripTrailingNonAlphanumeric(QString text)
{
    while (!text.isEmpty() && !text.back().isLetterOrNumber())
        text.chop(1);
    return text;
}
