/*
 * Picks a metric and an imperial length for the view's current scale and paints them as one bar
 * with two end marks. Each draw() asks Choose() afresh, so no choice is kept between frames.
 * Choose() runs the same search over both tables and returns indices, which the label functions
 * turn into text.
 */
#include "core/GUI/Map/ScaleBarOverlay.h"

#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"

#include <QFont>
#include <QPainter>

namespace {

struct SLength
{
    float metres;
    const char* label;
};

// Each table from its shortest length; the usual bars start at 100 m and
// 200 ft, the shorter ones serve maps too small for those.
const SLength kMetric[] = {
    {1.0f, "1 m"},       {2.0f, "2 m"},     {5.0f, "5 m"},     {10.0f, "10 m"},     {20.0f, "20 m"},
    {50.0f, "50 m"},     {100.0f, "100 m"}, {200.0f, "200 m"}, {500.0f, "500 m"},   {1000.0f, "1 km"},
    {2000.0f, "2 km"},   {5000.0f, "5 km"}, {10000.0f, "10 km"}, {20000.0f, "20 km"},
};
// Index of the 100 m row: adding or removing a shorter row shifts it, as it does kImperialUsual
// for 200 ft.
const int kMetricUsual = 6;

const SLength kImperial[] = {
    {1.524f, "5 ft"},     {3.048f, "10 ft"},   {6.096f, "20 ft"},   {15.24f, "50 ft"},    {30.48f, "100 ft"},
    {60.96f, "200 ft"},   {152.4f, "500 ft"},  {304.8f, "1000 ft"}, {609.6f, "2000 ft"},  {1609.34f, "1 mi"},
    {3218.69f, "2 mi"},   {8046.72f, "5 mi"},  {16093.44f, "10 mi"},
};
const int kImperialUsual = 5;

int Pixels(const SLength& length, float scale)
{
    // Rounds to the nearest pixel: 152.4 m at scale 0.2 is 30.48, giving 30.
    return static_cast<int>(length.metres * scale + 0.5f);
}

// The first usual length at least kMinBarPixels long (the longest when
// none is), then shorter ones while it is longer than room.
template <int N>
int ChooseLength(const SLength (&table)[N], int usual, float scale, int room)
{
    // At scale 0.2 the 100 m row is 20 pixels, under 32, so 200 m at 40 is taken.
    int i = usual;
    while (i < N - 1 && Pixels(table[i], scale) < CScaleBarOverlay::kMinBarPixels)
        ++i;
    // Room wins over the minimum length: at scale 1 with room 80, 100 m gives way to 50 m. Row 0
    // is kept even when it does not fit.
    while (i > 0 && Pixels(table[i], scale) > room)
        --i;
    return i;
}

template <int N>
QString Label(const SLength (&table)[N], int index)
{
    // An index outside the table gives a null string.
    return index >= 0 && index < N ? QString::fromLatin1(table[index].label) : QString();
}

} // namespace

CScaleBarOverlay::CScaleBarOverlay(CMapWidget* mapWidget, CMapView2D* view) : CMapItem(mapWidget), m_pView(view) {}

CScaleBarOverlay::SChoice CScaleBarOverlay::Choose(float scale, int room)
{
    SChoice choice;
    choice.metricIndex = ChooseLength(kMetric, kMetricUsual, scale, room);
    choice.imperialIndex = ChooseLength(kImperial, kImperialUsual, scale, room);
    choice.metricPixels = Pixels(kMetric[choice.metricIndex], scale);
    choice.imperialPixels = Pixels(kImperial[choice.imperialIndex], scale);
    return choice;
}

QString CScaleBarOverlay::MetricLabel(int index)
{
    return Label(kMetric, index);
}

QString CScaleBarOverlay::ImperialLabel(int index)
{
    return Label(kImperial, index);
}

void CScaleBarOverlay::draw(QPainter* painter)
{
    CMapWidget* widget = MapWidget();
    if (!painter || !widget || !m_pView)
        return;
    const int x0 = kMarginPixels;
    const SChoice choice = Choose(m_pView->GetScale(), widget->width() - 2 * kMarginPixels);
    const int m = choice.metricPixels;
    const int f = choice.imperialPixels;
    const int y = widget->height() - 16;
    painter->setPen(QColor(0, 0, 0));
    painter->drawLine(x0, y - 8, x0, y + 8);
    // Runs to the longer length, so both end marks touch it, the metric one pointing up and the
    // imperial one down.
    painter->drawLine(x0, y, x0 + std::max(m, f), y);
    painter->drawLine(x0 + m, y, x0 + m, y - 6);
    painter->drawLine(x0 + f, y, x0 + f, y + 6);
    QFont font("Helvetica");
    font.setPixelSize(10);
    painter->setFont(font);
    painter->drawText(QRect(x0 + 2, y - 13, 32, 12), 0, MetricLabel(choice.metricIndex));
    painter->drawText(QRect(x0 + 2, y + 1, 32, 12), 0, ImperialLabel(choice.imperialIndex));
}
