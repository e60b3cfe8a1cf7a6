/*
 * Keeps the last record and sensor type of each position in a run of rows, with alarm limits per
 * channel, and paints them as bars or as a strip of cells, as chosen at construction. The setters
 * turn a row index into a position, store by that position and ask Qt for a repaint when the
 * status or bar of a record changed. paintEvent only reads the rows. The reference lines are
 * worked out again in each bar paint from the alarm limits, so the limits may be set in any order
 * before it.
 */
#include "plugins/PDControl/RowStatusDisplay.h"

#include "utilities/FontsAndPalettes.h"

#include <QFont>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

constexpr QRgb kGreen = qRgb(204, 255, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGrey = qRgb(204, 204, 204);
constexpr QRgb kOutline = qRgb(153, 153, 153);
constexpr QRgb kCaptionYellow = qRgb(255, 255, 0);
constexpr int kLabelHeight = 16;
constexpr int kCaptionHeight = 15;

std::uint32_t StatusOf(const SKeltoRow& row)
{
    return row.m_values[0];
}

std::uint32_t ChannelOf(const SKeltoRow& row)
{
    return row.m_values[1];
}

std::uint32_t BarOf(const SKeltoRow& row)
{
    return row.m_values[4];
}

} // namespace

// The class gives the sensor types no initial value, so they are filled with -1 here. A row with
// that type gets the grey box but no bar.
CRowStatusDisplay::CRowStatusDisplay(QWidget* parent, int view) : QFrame(parent), m_view(view)
{
    setObjectName("CRowStatusDisplay");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    std::fill(std::begin(m_sensorTypes), std::end(m_sensorTypes), -1);
}

// Records and types stay at their positions when the range moves, so they appear under the new row
// numbers until they are set again.
void CRowStatusDisplay::SetRowRange(int firstRowNumber, int rowCount)
{
    m_firstRowNumber = firstRowNumber;
    m_rowCount = std::max(0, std::min(rowCount, kMaxRows));
    update();
}

// With first row 25 and 24 rows, index 24 gives position 0, index 47 gives 23 and index 48 gives
// -1. Callers test for -1 before they index the arrays.
int CRowStatusDisplay::Position(int rowIndex) const
{
    const int position = rowIndex - (m_firstRowNumber - 1);
    return (position >= 0 && position < m_rowCount) ? position : -1;
}

void CRowStatusDisplay::SetRowSensorType(int rowIndex, int type)
{
    const int position = Position(rowIndex);
    if (position < 0)
        return;
    m_sensorTypes[position] = type;
    m_changed = true;
}

int CRowStatusDisplay::GetRowSensorType(int rowIndex) const
{
    const int position = Position(rowIndex);
    return position < 0 ? -1 : m_sensorTypes[position];
}

bool CRowStatusDisplay::SetRowData(int rowIndex, const SKeltoRow& record)
{
    const int position = Position(rowIndex);
    if (position < 0)
        return false;
    SKeltoRow& stored = m_rows[position];
    const bool changed = StatusOf(stored) != StatusOf(record) || BarOf(stored) != BarOf(record);
    // The whole record is kept even when status and bar are the same, so a new channel number is
    // drawn with the next repaint.
    stored = record;
    if (changed)
        update();
    return changed;
}

SKeltoRow CRowStatusDisplay::GetRowData(int rowIndex) const
{
    const int position = Position(rowIndex);
    return position < 0 ? SKeltoRow() : m_rows[position];
}

void CRowStatusDisplay::SetLowPopulationAlarm(int channel, double percent)
{
    if (channel >= 0 && channel < kChannels)
        m_lowAlarm[channel] = percent;
}

void CRowStatusDisplay::SetHighPopulationAlarm(int channel, double percent)
{
    if (channel >= 0 && channel < kChannels)
        m_highAlarm[channel] = percent;
}

// Statuses 11 and 12 come out grey here; to show them red, both views pass 10 in their place.
QRgb CRowStatusDisplay::StatusColour(std::uint32_t status)
{
    switch (status) {
    case 1:
    case 4: return kGreen;
    case 2:
    case 3:
    case 10: return kRed;
    default: return kGrey;
    }
}

// Heights are measured up from the bottom of the bar. At height 200 with limits 20 and 30 the line
// is at 100 * 20 / 50 + 50 = 90, and equal limits give 100. A channel lacking either limit gets
// the middle, which also keeps the divisor above zero.
void CRowStatusDisplay::ComputeReferenceLines(int barHeight)
{
    for (int c = 0; c < kChannels; ++c) {
        m_reference[c] = static_cast<double>(barHeight / 2);
        if (m_lowAlarm[c] > 0.0 && m_highAlarm[c] > 0.0)
            m_reference[c] = (barHeight / 2) * m_lowAlarm[c] / (m_lowAlarm[c] + m_highAlarm[c]) + barHeight * 0.25;
    }
}

double CRowStatusDisplay::GetReferenceHeight(int channel) const
{
    return (channel >= 0 && channel < kChannels) ? m_reference[channel] : 0.0;
}

void CRowStatusDisplay::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (m_view == eBarView)
        PaintBars(painter);
    else
        PaintStrip(painter);
}

void CRowStatusDisplay::PaintBars(QPainter& painter)
{
    // Nothing to divide among before any row is given.
    if (m_rowCount <= 0)
        return;
    QFont font = kFontHelvetica10;
    font.setBold(true);
    painter.setFont(font);
    const int W = width() - 8;
    const int H0 = height() - 8;
    const int w = W / m_rowCount;
    // The pixels lost by the whole-number division are split between both sides. A width of 648
    // with 24 rows gives W = 640, w = 26, 16 pixels over and so m = 10.
    const int m = (W - m_rowCount * w) / 2 + 2;
    const int H = H0 - kLabelHeight;
    ComputeReferenceLines(H);
    painter.translate(4, 4);
    const QBrush grey{QColor(kOutline)};
    const QPen black(Qt::black);
    const QPen red{QColor(kRed)};
    for (int i = 0; i < m_rowCount; ++i) {
        const int x0 = i * w + m;
        const int x1 = (i + 1) * w + m;
        int r = H / 2;
        painter.setPen(black);
        const int n = m_firstRowNumber + i;
        // From 19 rows on, the numbers above 10 are drawn only when even, as two digits need more
        // room: 9, 10, 12, 14.
        if (m_rowCount < 19 || n < 11 || n % 2 == 0)
            painter.drawText(QRect(x0 - 1, H, w, kLabelHeight), Qt::AlignCenter, QString::number(n));
        const SKeltoRow& row = m_rows[i];
        const std::uint32_t status = StatusOf(row);
        // Such a row keeps its number but gets neither box nor cross.
        if (status == kNoStatus || status == 9)
            continue;
        const int type = m_sensorTypes[i];
        if (type != 0) {
            painter.setBrush(grey);
            painter.drawRect(x0, 0, w - 4, H);
        } else {
            painter.drawLine(x0 + 1, 0, x1 - 5, H - 1);
            painter.drawLine(x0 + 1, H - 1, x1 - 5, 0);
        }
        if (type != 0 && status != 5 && status != 7 && status != 8) {
            if (type == 1) {
                // Records count channels from 1 and the reference array from 0. A channel outside
                // 1 to 4 leaves r at the middle.
                const std::uint32_t c = ChannelOf(row);
                if (c > 0 && c <= static_cast<std::uint32_t>(kChannels))
                    r = static_cast<int>(m_reference[c - 1]);
                const std::uint32_t bar = BarOf(row);
                // Bar values 0 to 100 cover the middle half of the box: at H = 200, 0 gives 50, 50
                // gives 100 and 100 gives 150.
                int v = static_cast<int>(static_cast<int>(bar) * H / 200 + H * 0.25);
                if (bar == kNoBar || status == 0)
                    v = 0;
                // These two statuses have fixed heights, set after the bar value and therefore
                // replacing it, even where there is no bar.
                if (status == 2)
                    v = static_cast<int>(H * 0.75);
                else if (status == 3)
                    v = static_cast<int>(H * 0.25);
                v = std::max(0, std::min(v, H));
                painter.fillRect(x0 + 1, H - v - 1, w - 6, v, QColor(StatusColour(status)));
                painter.drawLine(x0 + 1, H - v - 1, x1 - 5, H - v - 1);
                painter.setPen(red);
                painter.drawLine(x0, H - r, x1 - 5, H - r);
                painter.setPen(black);
            } else if (type == 2) {
                painter.drawLine(x0 + 1, H / 2 - 3, x1 - 5, H / 2 + 4);
                painter.drawLine(x0 + 1, H / 2 + 4, x1 - 5, H / 2 - 3);
                if (status == 4 || status == 1)
                    painter.fillRect(x0 + 1, H / 2 + 4, w - 6, H / 2 - 5, QColor(StatusColour(1)));
            }
            // Drawn last because it covers the bar, the line or the small cross already in the
            // box.
            if (status == 10 || status == 11 || status == 12)
                painter.fillRect(x0 + 1, 1, w - 6, H, QColor(StatusColour(10)));
        } else if (status == 7) {
            painter.drawLine(x0 + 1, H / 4, x1 - 6, H - H / 4);
            painter.drawLine(x0 + 1, H - H / 4, x1 - 6, H / 4);
        } else {
            // Statuses 5 and 8 get the full cross over their box. Rows of type 0 come here too,
            // except with status 7.
            painter.drawLine(x0 + 1, 0, x1 - 6, H - 1);
            painter.drawLine(x0 + 1, H - 1, x1 - 6, 0);
        }
    }
}

void CRowStatusDisplay::PaintStrip(QPainter& painter)
{
    if (m_rowCount <= 0)
        return;
    const int w = (width() - 2) / m_rowCount;
    // The spare pixels include two for the border, so cells are widened only while three or more
    // are left. Width 102 with 24 rows gives w = 4 and spare = 6: four cells become 5 wide and
    // together they fill 100.
    int spare = width() - m_rowCount * w;
    const int H = height() - 18;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, width() - 1, H + 2);
    painter.setPen(Qt::NoPen);
    int x = 1;
    for (int i = 0; i < m_rowCount; ++i) {
        std::uint32_t status = StatusOf(m_rows[i]);
        if (status == 11 || status == 12)
            status = 10;
        painter.setBrush(QColor(StatusColour(status)));
        int cell = w;
        if (spare >= 3) {
            ++cell;
            --spare;
        }
        painter.drawRect(x, 1, cell, H);
        x += cell;
    }
    // The captions go under the cells.
    painter.translate(0, H + 2);
    PaintChannelCaptions(painter);
}

// PaintStrip calls this only with at least one row, which the division needs, and has already
// moved the origin below the cells.
void CRowStatusDisplay::PaintChannelCaptions(QPainter& painter)
{
    const int w = width() / m_rowCount;
    int spare = width() - m_rowCount * w + 1;
    painter.fillRect(0, 0, width(), kCaptionHeight, QColor(kCaptionYellow));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    int start = 0;
    int x = 0;
    for (int i = 0; i < m_rowCount; ++i) {
        int cell = w;
        if (spare >= 2) {
            ++cell;
            --spare;
        }
        x += cell;
        const std::uint32_t channel = ChannelOf(m_rows[i]);
        // A box is closed at the last row or where the channel changes, so channels 1 1 1 2 2 give
        // two boxes. The last row is tested first so that i + 1 never goes past the rows shown.
        if (i == m_rowCount - 1 || ChannelOf(m_rows[i + 1]) != channel) {
            const QRect run(start, 0, x - start - 1, kCaptionHeight - 1);
            painter.drawRect(run);
            const QString text = (channel >= 1 && channel <= 4) ? QString::number(channel) : QStringLiteral("-");
            painter.drawText(run, Qt::AlignCenter, text);
            start = x;
        }
    }
}
