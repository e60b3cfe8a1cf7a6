/*
 * Paints a legend's colours and labels either as a row of bars or as columns of boxes. Both
 * widgets share one paint handler: it sizes the pixmap, has the virtual PaintLegend() fill it and
 * copies it to the screen. The bar's PaintLegend() divides by the item count, so it relies on the
 * handler turning back an empty legend first. The list works out its grid with ColumnsFor() and
 * RowsFor() before it draws.
 */
#include "core/GUI/Panels/LegendWidgets.h"

#include <QPainter>

#include <algorithm>

CLegendBar::CLegendBar(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

void CLegendBar::SetRange(double low, double high)
{
    m_low = low;
    m_high = high;
    update();
}

void CLegendBar::paintEvent(QPaintEvent*)
{
    if (m_pixmap.size() != size())
        m_pixmap = QPixmap(size());
    if (GetCount() <= 0 || m_pixmap.isNull())
        return;
    PaintLegend(m_pixmap);
    QPainter screen(this);
    screen.drawPixmap(0, 0, m_pixmap);
}

void CLegendBar::PaintLegend(QPixmap& pixmap)
{
    const int count = GetCount();
    const int w = pixmap.width();
    const int h = pixmap.height();
    int labels = 0;
    for (int i = 0; i < count; ++i)
        if (!GetLabel(i).isNull())
            ++labels;
    const int span = std::max(0, w - 2 * kMargin);
    // Pixels that do not divide evenly go one each to the first bars, so the row fills the span
    // exactly: a width of 132 leaves 100, and 6 bars become four of 17 and two of 16 pixels.
    const int barWidth = span / count;
    const int remainder = span % count;
    const bool spread = labels > 2 || count > 2;
    const int barTop = kLabelHeight;
    const int barHeight = h > 32 ? h - 40 : h - 20;

    pixmap.fill(palette().color(QPalette::Window));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setFont(font());
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const int width = barWidth + (i < remainder ? 1 : 0);
        const QRgb colour = GetColour(m_low == m_high ? 0 : i);
        const QString label = GetLabel(i);
        if (!label.isNull()) {
            int align = Qt::AlignHCenter;
            int y = 0;
            if (i == 0) {
                align = spread ? Qt::AlignLeft : Qt::AlignHCenter;
                if (h > 32 && labels == 2 && count > 2)
                    y = 40;
            } else if (i == count - 1) {
                align = spread ? Qt::AlignRight : Qt::AlignHCenter;
            }
            painter.drawText(QRect(x + kMargin, y, barWidth, kLabelHeight), align | Qt::AlignVCenter | Qt::TextDontClip,
                             label);
        }
        // The outline is part of the bar: the rectangle covers exactly
        // width x height pixels.
        if (width > 0 && barHeight > 0) {
            painter.setBrush(QColor(colour));
            painter.drawRect(x + kMargin, barTop, width - 1, barHeight - 1);
        }
        x += width;
    }
}

// ---------------------------------------------------------------------------

CLegendWidget::CLegendWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : CLegendBar(parent, name, flags)
{
}

int CLegendWidget::ColumnsFor(int count)
{
    return count < 3 ? 1 : (count > 6 ? 3 : 2);
}

int CLegendWidget::RowsFor(int count, int height)
{
    const int columns = ColumnsFor(count);
    // Adding 0.99 before the cut rounds up: 7 items in 3 columns give 2.33 + 0.99, so 3 rows,
    // while 6 items in 2 columns stay at 3.
    const int rows = static_cast<int>(static_cast<float>(count) / static_cast<float>(columns) + 0.99f);
    // A row needs its 15 pixel box and one pixel more. A height of 40 has room for 2 rows, so a
    // list of 7 shows 6 items and drops the last.
    return std::min(rows, height / 16);
}

void CLegendWidget::PaintLegend(QPixmap& pixmap)
{
    const int count = GetCount();
    const int w = pixmap.width();
    const int h = pixmap.height();
    const QColor background = palette().color(QPalette::Window);
    pixmap.fill(background);
    const int columns = ColumnsFor(count);
    const int rows = RowsFor(count, h);
    if (rows <= 0)
        return;
    const int columnWidth = w / columns;
    // The same gap goes above, between and below the boxes: height 100 with 3 rows gives 55 / 4 =
    // 13, so the boxes start at 13, 41 and 69.
    const int gap = (h - rows * kBoxSize) / (rows + 1);

    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setFont(font());
    int i = 0;
    for (int j = 0; j < columns && i < count; ++j) {
        int y = gap;
        // The item index runs on across the columns, so one column is filled downwards before the
        // next begins.
        for (int row = 0; row < rows && i < count; ++row, ++i) {
            const int left = j * columnWidth;
            painter.fillRect(left, y, columnWidth, kBoxSize, background);
            painter.drawText(QRect(left + 20, y, columnWidth - 20, kBoxSize), Qt::AlignLeft | Qt::AlignVCenter,
                             GetLabel(i));
            painter.setBrush(QColor(GetColour(i)));
            painter.drawRect(left, y, kBoxSize - 1, kBoxSize - 1);
            y += gap + kBoxSize;
        }
    }
}
