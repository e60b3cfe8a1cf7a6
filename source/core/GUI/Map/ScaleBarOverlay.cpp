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

const SLength kMetric[CScaleBarOverlay::kNumLengths] = {
    {100.0f, "100 m"}, {200.0f, "200 m"},   {500.0f, "500 m"},   {1000.0f, "1 km"},
    {2000.0f, "2 km"}, {5000.0f, "5 km"}, {10000.0f, "10 km"}, {20000.0f, "20 km"},
};

const SLength kImperial[CScaleBarOverlay::kNumLengths] = {
    {60.96f, "200 ft"},  {152.4f, "500 ft"},  {304.8f, "1000 ft"},  {609.6f, "2000 ft"},
    {1609.34f, "1 mi"}, {3218.69f, "2 mi"}, {8046.72f, "5 mi"}, {16093.44f, "10 mi"},
};

int FirstLongEnough(const SLength* table, float scale)
{
    for (int i = 0; i < CScaleBarOverlay::kNumLengths; ++i) {
        if (table[i].metres * scale >= CScaleBarOverlay::kMinBarPixels)
            return i;
    }
    return CScaleBarOverlay::kNumLengths - 1;
}

} // namespace

CScaleBarOverlay::CScaleBarOverlay(CMapWidget* mapWidget, CMapView2D* view) : CMapItem(mapWidget), m_pView(view) {}

CScaleBarOverlay::SChoice CScaleBarOverlay::Choose(float scale)
{
    SChoice choice;
    choice.metricIndex = FirstLongEnough(kMetric, scale);
    choice.imperialIndex = FirstLongEnough(kImperial, scale);
    choice.metricPixels = static_cast<int>(kMetric[choice.metricIndex].metres * scale + 0.5f);
    choice.imperialPixels = static_cast<int>(kImperial[choice.imperialIndex].metres * scale + 0.5f);
    return choice;
}

QString CScaleBarOverlay::MetricLabel(int index)
{
    return (index >= 0 && index < kNumLengths) ? QString::fromLatin1(kMetric[index].label) : QString();
}

QString CScaleBarOverlay::ImperialLabel(int index)
{
    return (index >= 0 && index < kNumLengths) ? QString::fromLatin1(kImperial[index].label) : QString();
}

void CScaleBarOverlay::draw(QPainter* painter)
{
    CMapWidget* widget = MapWidget();
    if (!painter || !widget || !m_pView)
        return;
    const SChoice choice = Choose(m_pView->GetScale());
    const int m = choice.metricPixels;
    const int f = choice.imperialPixels;
    const int x0 = 8;
    const int y = widget->height() - 16;
    painter->setPen(QColor(0, 0, 0));
    painter->drawLine(x0, y - 8, x0, y + 8);
    painter->drawLine(x0, y, x0 + std::max(m, f), y);
    painter->drawLine(x0 + m, y, x0 + m, y - 6);
    painter->drawLine(x0 + f, y, x0 + f, y + 6);
    QFont font("Helvetica");
    font.setPixelSize(10);
    painter->setFont(font);
    painter->drawText(QRect(x0 + 2, y - 13, 32, 12), 0, MetricLabel(choice.metricIndex));
    painter->drawText(QRect(x0 + 2, y + 1, 32, 12), 0, ImperialLabel(choice.imperialIndex));
}
