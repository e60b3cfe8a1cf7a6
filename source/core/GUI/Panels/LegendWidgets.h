#ifndef CORE_GUI_PANELS_LEGENDWIDGETS_H
#define CORE_GUI_PANELS_LEGENDWIDGETS_H

// The two legend pictures the coverage themes fill (their colours and
// labels are the theme's legend, CLegendBase): a bar (a row of colour bars
// under their labels) and a list (colour boxes with labels in up to three
// columns). Each paints into a pixmap of its own size and copies it to the
// screen.

#include "core/Operations/CoverageLegend.h"

#include <QPixmap>
#include <QWidget>

class CLegendBar : public QWidget, public CLegendBase
{
public:
    static constexpr int kMargin = 16;
    static constexpr int kLabelHeight = 20;

    explicit CLegendBar(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());

    // The value range; when both ends are equal every bar has the first colour.
    void SetRange(double low, double high);
    double Low() const { return m_low; }
    double High() const { return m_high; }

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* event) override;
    // Draws the legend into the pixmap (already the widget's size).
    virtual void PaintLegend(QPixmap& pixmap);

    QPixmap m_pixmap;
    double m_low = 0.0;
    double m_high = 100.0;
};

class CLegendWidget : public CLegendBar
{
public:
    static constexpr int kBoxSize = 15;

    explicit CLegendWidget(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    // The columns and rows a list of that many items takes in a height.
    static int ColumnsFor(int count);
    static int RowsFor(int count, int height);

protected:
    void PaintLegend(QPixmap& pixmap) override;
};

#endif
