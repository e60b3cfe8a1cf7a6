/*
 * Keeps one height error and turns it into three shapes on each draw. The error's sign chooses the
 * chevron, and its size against the tolerance chooses small or large. Update only stores the value
 * and requests no repaint.
 */
#include "plugins/GDControl/GDGradeIndicator.h"

#include "core/GUI/Map/MapWidget.h"
#include "plugins/GDControl/GDController.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace {

// Half the bar's width, how far a large chevron reaches beyond its shift,
// and the outline around both.
constexpr int kHalfWidth = 48;
constexpr int kLargeReach = 42;
constexpr int kOutline = 2;

// Large and small share the tip and grow away from the bar: shifted up by 32, the downward tip
// sits at y -14, above the bar's top edge at -9.
const QPoint kSmallDown[6] = {{0, 6}, {48, -18}, {48, -6}, {0, 18}, {-48, -6}, {-48, -18}};
const QPoint kLargeDown[6] = {{0, -15}, {48, -42}, {48, -6}, {0, 18}, {-48, -6}, {-48, -42}};
const QPoint kSmallUp[6] = {{0, -6}, {48, 18}, {48, 6}, {0, -18}, {-48, 6}, {-48, 18}};
const QPoint kLargeUp[6] = {{0, 15}, {48, 42}, {48, 6}, {0, -18}, {-48, 6}, {-48, 42}};

void SetLit(QPainter* painter, bool lit, const QColor& colour)
{
    if (lit) {
        painter->setPen(QPen(Qt::black, 3));
        painter->setBrush(colour);
    } else {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::NoBrush);
    }
}

} // namespace

CGDGradeIndicator::CGDGradeIndicator(CMapWidget* mapWidget, bool right) : CMapItem(mapWidget), m_right(right) {}

QRect CGDGradeIndicator::KeepClear() const
{
    // 50 across and 76 up or down from the centre; the outline's 2 covers half of the 3-wide pen.
    const QPoint corner(kHalfWidth + kOutline, kArrowShift + kLargeReach + kOutline);
    return QRect(Centre() - corner, Centre() + corner);
}

void CGDGradeIndicator::Update()
{
    if (m_pController)
        m_heightError = m_pController->GetHeightError();
}

void CGDGradeIndicator::draw(QPainter* painter)
{
    if (!painter || !isVisible() || !isEnabled())
        return;
    const double e = m_heightError;
    const bool set = e != kUnset;
    const QColor red(255, 0, 0);
    painter->save();
    painter->translate(Centre());
    painter->save();
    SetLit(painter, set && std::fabs(e) <= m_tolerance, QColor(0, 255, 0));
    painter->drawRect(-48, -9, 96, 18);
    painter->translate(0, -kArrowShift);
    SetLit(painter, set && e > m_tolerance, red);
    // With a tolerance of 0.1, an error of 0.15 lights the small chevron and 0.25 the large one.
    painter->drawPolygon(set && e > 2.0 * m_tolerance ? kLargeDown : kSmallDown, 6);
    // Puts the origin back at the centre, so the next shift is measured from there.
    painter->restore();
    painter->translate(0, kArrowShift);
    SetLit(painter, set && e < -m_tolerance, red);
    painter->drawPolygon(set && e < -2.0 * m_tolerance ? kLargeUp : kSmallUp, 6);
    painter->restore();
}
