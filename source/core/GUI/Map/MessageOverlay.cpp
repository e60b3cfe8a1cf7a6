#include "core/GUI/Map/MessageOverlay.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Pictures.h"

#include <QFont>
#include <QApplication>
#include <QStyle>
#include <QPainter>

namespace {
const int kInnerMargin = 8;
const int kIconSize = 32;
const int kTextIndent = 40;
const int kPictureTop = 32;
const int kOneLineTextOffset = 25;
const int kTwoLineTextOffset = 45;
const int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont OverlayFont(bool bold)
{
    QFont font("helvetica");
    font.setPixelSize(16);
    font.setBold(bold);
    return font;
}
} // namespace

CMessageOverlay::CMessageOverlay(CMapWidget* mapWidget) : CMapItem(mapWidget)
{
    m_vehicle = Pictures::Load("vehicle_icon.png");
    m_implement = Pictures::Load("implement_icon.png");
}

CMessageOverlay::~CMessageOverlay() = default;

int CMessageOverlay::Top() const
{
    const CMapWidget* widget = MapWidget();
    if (!widget)
        return 0;
    const int w = widget->width();
    const int bottom = widget->height() - kHeight;
    // At the bottom unless an item the driver watches lies there.
    const QRect below(w - kWidth, bottom, kWidth, kHeight);
    for (const CMapItem* item : widget->Items())
        if (item != this && item->isVisible() && item->isEnabled() && item->KeepClear().intersects(below))
            return 0;
    return bottom;
}

int CMessageOverlay::TextOffset() const
{
    return m_heading.size() > kOneLineHeading ? kTwoLineTextOffset : kOneLineTextOffset;
}

void CMessageOverlay::draw(QPainter* painter)
{
    CMapWidget* widget = MapWidget();
    if (!m_bShown || !painter || !widget)
        return;
    const int w = widget->width();
    const int top = Top();
    painter->save();
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(m_colour, Qt::Dense4Pattern));
    painter->drawRect(w - kWidth, top, kWidth, kHeight);
    const QRect inner(w - kWidth + kInnerMargin, top + kInnerMargin, kWidth - 2 * kInnerMargin, 90);
    if (!m_icon.isNull())
        painter->drawPixmap(inner.topLeft(), m_icon);
    painter->setFont(OverlayFont(true));
    painter->drawText(QRect(inner.x() + kTextIndent, inner.y(), inner.width() - kTextIndent, inner.height()),
                      kTextFlags, m_heading);
    painter->setFont(OverlayFont(false));
    painter->drawText(QRect(inner.x() + kTextIndent, inner.y() + TextOffset(), inner.width() - kTextIndent,
                            inner.height()),
                      kTextFlags, m_text);
    if (m_heading.startsWith("[Veh]"))
        painter->drawPixmap(inner.x(), inner.y() + kPictureTop, m_vehicle);
    else if (m_heading.startsWith("[Imp]"))
        painter->drawPixmap(inner.x(), inner.y() + kPictureTop, m_implement);
    painter->restore();
    m_area = inner;
}

bool CMessageOverlay::hitTest(int x, int y)
{
    return m_bShown && m_area.contains(x, y);
}

void CMessageOverlay::clicked()
{
    setVisible(false);
    m_bClicked = true;
    g_Dispatcher.Publish(
        MakeThreadedMessage<SSingleIntMessage>(SMessageBoxDataMessage::eMessageType, SMessageBoxDataMessage::eEnded,
                                               m_requestId.toInt()));
}

void CMessageOverlay::setVisible(bool visible)
{
    m_bShown = visible;
    if (visible)
        m_bClicked = false;
    else
        m_icon = QPixmap();
    Repaint();
}

void CMessageOverlay::SetIcon(int kind)
{
    m_nIcon = kind;
    m_icon = QPixmap();
    static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                                     QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion};
    if (kind >= 1 && kind <= 4)
        m_icon = QApplication::style()->standardIcon(kIcons[kind - 1]).pixmap(kIconSize, kIconSize);
}

void CMessageOverlay::SetHeading(const QString& heading)
{
    m_heading = heading;
    if (m_bShown)
        Repaint();
}

void CMessageOverlay::SetText(const QString& text)
{
    m_text = text;
    if (m_bShown)
        Repaint();
}

void CMessageOverlay::Repaint()
{
    if (CMapWidget* widget = MapWidget())
        widget->update();
}
