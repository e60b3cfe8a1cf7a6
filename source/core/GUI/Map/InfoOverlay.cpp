/*
 * Draws the plugins' captions and values over the map and reacts to touches. Both displays read
 * their slots through CAbstractInfoDisplay and shrink long texts with CInfoOverlay::FitText. In
 * the side panel m_open steers drawing, hit testing and the area kept clear; in the bar m_selected
 * picks the layout that draw uses. The panel's time-out ends in the same clicked() as a touch, so
 * both close it in one way.
 */
#include "core/GUI/Map/InfoOverlay.h"

#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Preferences/PreferencesEntry.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace {

const QColor kOverlayText(0, 0, 0);
const QColor kBarText(64, 64, 64);
const QColor kPanelFill(153, 153, 153);

QFont Helvetica(int pixels, QFont::Weight weight)
{
    QFont font("helvetica");
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

QString CInfoOverlay::FitText(const QString& text, int room, QFont& font)
{
    if (QFontMetrics(font).horizontalAdvance(text) <= room)
        return text;
    static const int kDisplaySizes[] = {52, 28, 24, 18, 16, 14, 12, 10};
    const int own = font.pixelSize();
    for (const int size : kDisplaySizes) {
        // Only sizes below the font's own are tried: a 16-pixel font goes on to 14, 12 and 10. A
        // font without a pixel size reports -1 and tries the whole list.
        if (own > 0 && size >= own)
            continue;
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            return text;
    }
    // The font now has the last size tried, 10, or its own size if that was already 10 or less.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
}

QFont CInfoOverlay::CaptionFont()
{
    return Helvetica(10, QFont::Normal);
}

QFont CInfoOverlay::ValueFont()
{
    return Helvetica(16, QFont::Bold);
}

QFont CInfoBarOverlay::SmallValueFont()
{
    return Helvetica(18, QFont::DemiBold);
}

QFont CInfoBarOverlay::LargeValueFont()
{
    return Helvetica(52, QFont::Bold);
}

// ---------------------------------------------------------------------------

CInfoOverlay::CInfoOverlay(CMapWidget* mapWidget, int top, int slotCount)
    : CMapItem(mapWidget), CAbstractInfoDisplay(slotCount)
{
    // With top 0 and four slots the panel spans y 0 to 144 and the tab's outer edge y 16 to 128.
    // The panel lies at negative x, so only the tab shows until draw shifts it. The clamped
    // m_capacity counts here, not the slotCount passed in.
    const int bottom = top + kRowHeight * m_capacity + 16;
    m_outline << QPoint(-kPanelWidth, top) << QPoint(-kPanelWidth, bottom) << QPoint(0, bottom)
              << QPoint(kTabWidth, top + kRowHeight * m_capacity) << QPoint(kTabWidth, top + 16) << QPoint(0, top);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CInfoOverlay::timerTick);
}

int CInfoOverlay::TimeoutSeconds()
{
    if (!g_pPreferences)
        return 30;
    const int seconds = g_pPreferences->m_statusItemsTimeout.Get();
    // Held to 0..60 seconds; a negative preference counts as 0, which means no time-out.
    return seconds < 0 ? 0 : (seconds > 60 ? 60 : seconds);
}

void CInfoOverlay::draw(QPainter* painter)
{
    if (!painter)
        return;
    painter->save();
    if (m_open)
        painter->translate(kPanelWidth, 0);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setPen(QPen(QColor(0, 0, 0)));
    painter->setBrush(QBrush(kPanelFill, Qt::Dense4Pattern));
    // Drawn before the clip is set: an open panel's tab reaches from x 128 to 144, which the clip
    // would cut off.
    painter->drawPolygon(m_outline);

    // The texts stay inside the panel's 128 pixels, whatever the shift.
    painter->setClipRect(painter->transform().inverted().mapRect(QRect(0, 0, kPanelWidth, 400)));
    if (m_open) {
        const int top = m_outline.point(0).y();
        static const QFont captionFont = CaptionFont();
        static const QFont valueFont = ValueFont();
        painter->setPen(kOverlayText);
        for (int i = 0; i < kMaxSlots; ++i) {
            const CInfoItem* item = Item(i);
            if (!item)
                continue;
            // FitText may shrink the font it is given, so each row works on a copy and the static
            // font keeps its full size.
            QFont font = captionFont;
            QString text = FitText(item->GetName(), -kCaptionLeft, font);
            painter->setFont(font);
            painter->drawText(kCaptionLeft, top + kRowHeight * i + 20, text);
            font = valueFont;
            text = FitText(item->GetValue(), -kValueLeft, font);
            painter->setFont(font);
            painter->drawText(kValueLeft, top + kRowHeight * i + 40, text);
        }
    }
    painter->restore();
}

QRect CInfoOverlay::KeepClear() const
{
    // The outline's rows down to its bottom edge, which a message's edge
    // may meet; the part inside the widget (open, the panel slides in).
    const QRect outline = m_outline.boundingRect();
    // The outline's right edge is x 16, so the area is 17 pixels wide when closed and 145 when
    // open.
    const int right = outline.right() + (m_open ? kPanelWidth : 0);
    if (right < 0)
        return QRect();
    return QRect(0, outline.top(), right + 1, outline.height() - 1);
}

bool CInfoOverlay::hitTest(int x, int y)
{
    const QRect bounds = m_outline.boundingRect();
    // Closed, the touch area is shifted by 32 although the panel is drawn unshifted, so touches
    // count up to x 48 while the tab ends at 16. Open, the area matches the drawing, x 0 to 144.
    const int shift = m_open ? kPanelWidth : 32;
    const int px = x - shift;
    return px >= bounds.left() && px <= bounds.right() && y >= bounds.top() && y <= bounds.bottom();
}

void CInfoOverlay::clicked()
{
    // The time-out is read anew at each opening. Closing stops the timer; left running, it would
    // fire later and open the panel again.
    m_open = !m_open;
    const int seconds = TimeoutSeconds();
    if (m_open && seconds > 0)
        m_timer.start(seconds * 1000);
    else
        m_timer.stop();
}

void CInfoOverlay::timerTick()
{
    clicked();
}

// ---------------------------------------------------------------------------

CInfoBarOverlay::CInfoBarOverlay(CMapWidget* mapWidget, int slotCount)
    : CMapItem(mapWidget), CAbstractInfoDisplay(slotCount)
{
}

QRect CInfoBarOverlay::CaptionRect(int slot)
{
    // Slot 0 starts at x 20 and is 138 wide; slot 1 starts at x 160 and is 118 wide. Each further
    // slot starts 140 pixels on and loses 20 of width, so a high enough slot has no room left.
    return QRect(140 * slot + 20, 4, 138 - 20 * slot, 16);
}

QRect CInfoBarOverlay::ValueRect(int slot)
{
    return QRect(140 * slot + 20, 20, 136 - 20 * slot, 24);
}

void CInfoBarOverlay::draw(QPainter* painter)
{
    if (!painter)
        return;
    static const QFont caption = CInfoOverlay::CaptionFont();
    static const QFont smallValue = SmallValueFont();
    static const QFont largeValue = LargeValueFont();
    const int flags = Qt::AlignHCenter | Qt::AlignTop;
    painter->save();
    painter->setPen(kBarText);
    // A selected slot that holds no item draws nothing; the bar does not fall back to the other
    // slots.
    if (m_selected < 0) {
        for (int p = 0; p < kMaxSlots; ++p) {
            const CInfoItem* item = Item(p);
            if (!item)
                continue;
            QFont font = caption;
            QString text = CInfoOverlay::FitText(item->GetName(), CaptionRect(p).width(), font);
            painter->setFont(font);
            painter->drawText(CaptionRect(p), flags, text);
            font = smallValue;
            text = CInfoOverlay::FitText(item->GetValue(), ValueRect(p).width(), font);
            painter->setFont(font);
            painter->drawText(ValueRect(p), flags, text);
        }
    } else if (const CInfoItem* item = Item(m_selected)) {
        QFont font = caption;
        QString text = CInfoOverlay::FitText(item->GetName(), LargeCaptionRect().width(), font);
        painter->setFont(font);
        painter->drawText(LargeCaptionRect(), flags, text);
        font = largeValue;
        text = CInfoOverlay::FitText(item->GetValue(), LargeValueRect().width(), font);
        painter->setFont(font);
        painter->drawText(LargeValueRect(), flags, text);
    }
    painter->restore();
}

// Covers both layouts whatever m_selected is, so a touch does not change the area. The first and
// last slots are enough, because the union's bounding rectangle takes in those between them.
QRect CInfoBarOverlay::KeepClear() const
{
    // Where either layout writes, once a slot holds an item.
    for (int slot = 0; slot < m_capacity; ++slot)
        if (Item(slot))
            return LargeCaptionRect().united(LargeValueRect()).united(CaptionRect(0)).united(ValueRect(0)).united(
                CaptionRect(m_capacity - 1).united(ValueRect(m_capacity - 1)));
    return QRect();
}

bool CInfoBarOverlay::hitTest(int x, int y)
{
    // A fixed area that depends neither on the number of slots nor on whether they hold items.
    return x < 280 && y < 64;
}

void CInfoBarOverlay::clicked()
{
    // With two slots the touches go -1, 0, 1 and back to -1. With no slots it stays at -1.
    ++m_selected;
    if (m_selected >= m_capacity)
        m_selected = -1;
}
