/*
 * Paints a small compass head with its letter and turns a tap on it into a switch of the source
 * view's orientation. Painting and the keep-clear rectangle both build the head from Angle() and
 * ShapePoint(), so the reserved area follows what is drawn. The angle is never stored: each call
 * reads it afresh from the view. The view is held through a QPointer, which becomes null when the
 * view is destroyed, so it is tested at each use.
 */
#include "core/GUI/Map/NorthArrowOverlay.h"

#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace {

// A head pointing up with a notch at the bottom, around the centre.
const int kShape[CNorthArrowOverlay::kNumShapePoints][2] = {{5, 6}, {0, 4}, {-5, 6}, {0, -8}};

const QFont& LetterFont()
{
    // Built on the first call rather than at program start, then shared by later paintings.
    static const QFont font = [] {
        QFont f(QStringLiteral("Helvetica"));
        f.setPixelSize(16);
        f.setBold(true);
        return f;
    }();
    return font;
}

} // namespace

// The left edge is worked out once: a widget 640 wide gives 560. After that only SetPosition()
// moves it.
CNorthArrowOverlay::CNorthArrowOverlay(CMapWidget* mapWidget, CMapView2D* source)
    : CMapItem(mapWidget), m_pSource(source), m_X(mapWidget ? mapWidget->width() - kRightMargin : kDefaultX)
{
}

void CNorthArrowOverlay::SetSource(CMapView2D* source)
{
    m_pSource = source;
}

void CNorthArrowOverlay::SetPosition(int x, int y)
{
    m_X = x;
    m_Y = y;
}

float CNorthArrowOverlay::Angle() const
{
    const CMapView2D* source = m_pSource.data();
    if (!source || source->IsNorthUp())
        return 0.0f;
    return -source->GetRotation();
}

QPoint CNorthArrowOverlay::ShapePoint(int n, float angle) const
{
    if (n < 0 || n >= kNumShapePoints)
        return Centre();
    // Screen y grows downwards, so a positive angle turns clockwise: at a quarter turn the tip (0,
    // -8) becomes (8, 0), pointing right.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = static_cast<float>(kShape[n][0]);
    const float y = static_cast<float>(kShape[n][1]);
    // Rounded to the nearest pixel on both sides of the centre, so the
    // head keeps its length whichever way it points.
    const int dx = static_cast<int>(std::lround(x * c - y * s));
    const int dy = static_cast<int>(std::lround(x * s + y * c));
    const QPoint centre = Centre();
    return QPoint(centre.x() + dx, centre.y() + dy);
}

void CNorthArrowOverlay::draw(QPainter* painter)
{
    if (!painter || !isEnabled())
        return;
    const float angle = Angle();
    QPolygon arrow(kNumShapePoints);
    for (int i = 0; i < kNumShapePoints; ++i)
        arrow[i] = ShapePoint(i, angle);

    painter->save();
    if (!m_bPlain) {
        painter->setPen(QColor(0, 0, 0));
        painter->setBrush(QBrush(QColor(255, 255, 0), Qt::Dense4Pattern));
        painter->drawRect(m_X, m_Y, kWidth, kHeight);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0));
    painter->drawPolygon(arrow);
    painter->setPen(QColor(0, 0, 0));
    painter->setFont(LetterFont());
    painter->drawText(QRect(m_X + 32, m_Y + 2, 32, 20), Qt::AlignLeft, QStringLiteral("N"));
    painter->restore();
}

QRect CNorthArrowOverlay::KeepClear() const
{
    const float angle = Angle();
    QPolygon arrow(kNumShapePoints);
    for (int i = 0; i < kNumShapePoints; ++i)
        arrow[i] = ShapePoint(i, angle);
    const QRect shape = arrow.boundingRect();
    // The box's outline takes the row and the column past its size.
    return m_bPlain ? shape : shape.united(QRect(m_X, m_Y, kWidth + 1, kHeight + 1));
}

bool CNorthArrowOverlay::hitTest(int x, int y)
{
    if (m_bPlain)
        return false;
    // Half-open ranges: with m_X at 280 the columns 280 to 343 count, and the outline's last
    // column, 344, does not.
    return x >= m_X && x < m_X + kWidth && y >= m_Y && y < m_Y + kHeight;
}

void CNorthArrowOverlay::clicked()
{
    if (CMapView2D* source = m_pSource.data())
        source->SetNorthUp(!source->IsNorthUp());
    if (CMapWidget* widget = MapWidget())
        widget->update();
}
