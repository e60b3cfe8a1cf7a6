#include "DvDecoration.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

CDvDecoration::CDvDecoration(QObject* parent) : QObject(parent)
{
}

QRegion CDvDecoration::region(const QRect& rect)
{
    if (!rect.isValid())
        return QRegion();
    const QRect inside = rect.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    if (!inside.isValid())
        return QRegion(rect);
    return QRegion(rect).subtracted(QRegion(inside));
}

void CDvDecoration::paint(QPainter* painter, const QWidget* widget)
{
    const QRegion frame = region(widget->rect());
    for (const QRect& band : frame)
        painter->fillRect(band, Qt::darkBlue);
}

bool CDvDecoration::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    QWidget* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || region(widget->rect()).isEmpty())
        return false;
    // The window paints itself first, then the frame goes on top of it; the
    // children (inside the frame) are painted after this returns.
    watched->event(event);
    QPainter painter(widget);
    paint(&painter, widget);
    return true;
}
