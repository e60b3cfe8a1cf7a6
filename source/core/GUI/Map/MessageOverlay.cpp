#include "core/GUI/Map/MessageOverlay.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Pictures.h"

#include <QFont>
#include <QApplication>
#include <QStyle>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
const int kInnerMargin = 8;
const int kIconSize = 32;
const int kTextIndent = 40;
const int kPictureTop = 32;
const int kOneLineTextOffset = 25;
const int kTwoLineTextOffset = 45;
const int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The text with the spaces a line must not break at made no-break spaces:
// the one before a number and the one between a number and its unit.
QString HeldTogether(const QString& text)
{
    static const QRegularExpression beforeNumber(QStringLiteral(" (?=[-+]?\\d)"));
    static const QRegularExpression beforeUnit(QStringLiteral("(?<=\\d) (?=(m|mm|cm|km|ft|in|mi|ha|ac|kg|L|%)(?![A-Za-z]))"));
    QString held = text;
    held.replace(beforeNumber, QString(QChar(0x00a0)));
    held.replace(beforeUnit, QString(QChar(0x00a0)));
    return held;
}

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

QRect CMessageOverlay::Place() const
{
    const CMapWidget* widget = MapWidget();
    if (!widget)
        return QRect(-kWidth, 0, kWidth, kHeight);
    const int w = widget->width();
    const int lowest = std::max(0, widget->height() - kHeight);
    std::vector<QRect> kept;
    for (const CMapItem* item : widget->Items())
        if (item != this && item->isVisible() && item->isEnabled() && !item->KeepClear().isEmpty())
            kept.push_back(item->KeepClear());
    // And the widgets stacked over the map (the run screen's small map),
    // which would hide the message.
    if (const QWidget* parent = widget->parentWidget()) {
        bool above = false;
        for (const QObject* child : parent->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (sibling == widget)
                above = true;
            else if (above && sibling && !sibling->isWindow() && sibling->isVisible())
                kept.push_back(sibling->geometry().translated(-widget->pos()).intersected(widget->rect()));
        }
    }
    // And the marks the driver looks for on the map's picture: the vehicle,
    // the pause icon and the benchmark mark, where the view last drew them.
    std::vector<QRect> marks;
    if (const auto* view = dynamic_cast<const CMapView2D*>(widget->GuiRenderer())) {
        const CMapView2D::SDrawnMarks drawn = view->DrawnMarks();
        for (const QRect& mark : {drawn.vehicle, drawn.pause, drawn.benchmark})
            marks.push_back(mark.intersected(widget->rect()));
    }
    auto empty = [](const QRect& area) { return area.isEmpty(); };
    kept.erase(std::remove_if(kept.begin(), kept.end(), empty), kept.end());
    marks.erase(std::remove_if(marks.begin(), marks.end(), empty), marks.end());
    std::vector<QRect> all = kept;
    all.insert(all.end(), marks.begin(), marks.end());
    // Its outline takes the row below its height and the column right of
    // its width.
    const int rows = kHeight + 1;
    // The widest run of columns free of the areas in the rows from the top
    // (the rightmost of the widest), from the message's usual left edge to
    // the widget's right edge, as the message's place.
    auto widestFree = [&](int top) {
        std::vector<std::pair<int, int>> taken; // first and last column
        for (const QRect& area : all)
            if (area.top() < top + rows && area.bottom() >= top)
                taken.emplace_back(area.left(), area.right());
        std::sort(taken.begin(), taken.end());
        int bestFirst = 0;
        int bestLast = -1;
        int first = w - kWidth;
        auto consider = [&](int last) {
            if (last - first >= bestLast - bestFirst) {
                bestFirst = first;
                bestLast = last;
            }
        };
        for (const auto& [left, right] : taken) {
            if (left > first)
                consider(std::min(left - 1, w));
            first = std::max(first, right + 1);
        }
        if (first <= w)
            consider(w);
        return QRect(bestFirst, top, bestLast - bestFirst, kHeight);
    };
    // The map's bottom rows, at the lower right: clear of everything there,
    // whole or most of its width.
    for (const int least : {kWidth, kLeastWidth}) {
        const QRect place = widestFree(lowest);
        if (place.width() >= least)
            return place;
    }
    // Else there whole, over the items kept clear (a tap takes it away), as
    // long as the vehicle, the pause icon and the benchmark stay in view.
    const QRect bottom(w - kWidth, lowest, kWidth, kHeight);
    const QRect outline = bottom.adjusted(0, 0, 1, 1);
    if (std::none_of(marks.begin(), marks.end(), [&](const QRect& mark) { return mark.intersects(outline); }))
        return bottom;
    // The marks are down there (the vehicle drawn low): other rows clear of
    // everything, the lowest first; else beside a mark.
    std::vector<int> tops;
    for (const QRect& area : all) {
        tops.push_back(area.bottom() + 1);
        tops.push_back(area.top() - rows);
    }
    std::sort(tops.begin(), tops.end(), std::greater<int>());
    tops.insert(tops.begin(), 0);
    for (const int least : {kWidth, kLeastWidth})
        for (const int top : tops) {
            if (top < 0 || top > lowest)
                continue;
            const QRect place = widestFree(top);
            if (place.width() >= least)
                return place;
        }
    return bottom;
}

int CMessageOverlay::Top() const
{
    return Place().top();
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
    const QRect place = Place();
    painter->save();
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(m_colour, Qt::Dense4Pattern));
    painter->drawRect(place);
    const QRect inner(place.x() + kInnerMargin, place.y() + kInnerMargin, place.width() - 2 * kInnerMargin,
                      place.height() - kInnerMargin);
    if (!m_icon.isNull())
        painter->drawPixmap(inner.topLeft(), m_icon);
    painter->setFont(OverlayFont(true));
    painter->drawText(QRect(inner.x() + kTextIndent, inner.y(), inner.width() - kTextIndent, inner.height()),
                      kTextFlags, m_drawnHeading);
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
    m_drawnHeading = HeldTogether(heading);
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
