/*
 * Draws a grid of numbered row cells and steps a row's sensor kind when its cell is touched.
 * Painting and hit testing share the same column and cell arithmetic, so a touch lands on the cell
 * that was drawn. Kinds are stored by position on the panel, while callers pass row numbers offset
 * by the first row number. A touch emits valueChanged; the setters only repaint.
 */
#include "plugins/PDControl/RowSensorConfigPanel.h"

#include "core/GUI/Pictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

CRowSensorConfigPanel::CRowSensorConfigPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName("CRowSensorConfigPanel");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kBackground));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    m_population = Pictures::Load("population_seed_sensor.png");
    m_blockage = Pictures::Load("blockage_seed_sensor.png");
    m_noSeed = Pictures::Load("no_seed_sensor.png");
    m_disabled = Pictures::Load("disabled_seed_sensor.png");
}

void CRowSensorConfigPanel::SetRows(int count, int firstRowNumber)
{
    count = std::max(0, std::min(count, kMaxRows));
    // Shrinking from 6 to 4 and growing back to 6 resets positions 4 and 5 to population, and
    // going through 0 resets them all.
    for (int i = m_rowCount; i < count; ++i)
        m_rowKinds[i] = ePopulation;
    m_rowCount = count;
    m_firstRowNumber = firstRowNumber;
    update();
}

void CRowSensorConfigPanel::SetRowState(int row, int kind)
{
    // With first row number 37, row 40 is position 40 - 36 = 4.
    const int position = row - (m_firstRowNumber - 1);
    if (position < 0 || position >= kMaxRows)
        return;
    m_rowKinds[position] = kind;
    update();
}

int CRowSensorConfigPanel::GetRowState(int row) const
{
    const int position = row - (m_firstRowNumber - 1);
    if (position < 0 || position >= kMaxRows)
        return eDisabled;
    return m_rowKinds[position];
}

int CRowSensorConfigPanel::Columns() const
{
    // A panel narrower than one cell still has one column.
    return std::max(1, (width() - 2 * kMargin) / kCellWidth);
}

int CRowSensorConfigPanel::CellWidth() const
{
    // Shares the leftover width among the columns: a 100-pixel panel has 92 / 32 = 2 columns of 46
    // pixels.
    return std::max(1, (width() - 2 * kMargin) / Columns());
}

QRect CRowSensorConfigPanel::CellRect(int position) const
{
    const int columns = Columns();
    return QRect(kMargin + (position % columns) * CellWidth(), kMargin + (position / columns) * kCellHeight,
                 CellWidth(), kCellHeight);
}

int CRowSensorConfigPanel::PositionAt(const QPoint& point) const
{
    const int x = point.x() - kMargin;
    const int y = point.y() - kMargin;
    // Must precede the division, which rounds towards zero and would put a point in the left
    // margin into column 0.
    if (x < 0 || y < 0)
        return -1;
    const int column = x / CellWidth();
    // Width that does not divide evenly leaves a strip right of the last column that belongs to no
    // row.
    if (column >= Columns())
        return -1;
    const int position = (y / kCellHeight) * Columns() + column;
    return position < m_rowCount ? position : -1;
}

int CRowSensorConfigPanel::NextKind(int kind, int position) const
{
    switch (kind) {
    case eNoSeed: return ePopulation;
    case eDisabled: return m_noSeedAllowed ? eNoSeed : ePopulation;
    case ePopulation: return eBlockage;
    // From the cycle limit on, a blockage row stays blockage; below it the cycle runs population,
    // blockage, disabled, then no seed where allowed, and population again.
    case eBlockage: return position < m_cycleLimit ? eDisabled : eBlockage;
    default: return eDisabled;
    }
}

const QPixmap* CRowSensorConfigPanel::PictureOf(int kind) const
{
    switch (kind) {
    case eNoSeed:
    case eNoSeedDrawn: return &m_noSeed;
    case eDisabled: return &m_disabled;
    case ePopulation: return &m_population;
    case eBlockage: return &m_blockage;
    default: return nullptr;
    }
}

void CRowSensorConfigPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < m_rowCount; ++i) {
        const QRect cell = CellRect(i);
        if (const QPixmap* picture = PictureOf(m_rowKinds[i]))
            if (!picture->isNull())
                painter.drawPixmap(cell.topLeft(), *picture);
        painter.drawText(QRect(cell.x(), cell.y() + kCellHeight - kNumberHeight, cell.width(), kNumberHeight),
                         Qt::AlignCenter, QString::number(m_firstRowNumber + i));
    }
}

void CRowSensorConfigPanel::mousePressEvent(QMouseEvent* event)
{
    const int position = PositionAt(event->position().toPoint());
    if (position < 0)
        return;
    // The kind is stored before the signal, so a connected slot already reads the new one.
    m_rowKinds[position] = NextKind(m_rowKinds[position], position);
    update();
    emit valueChanged();
}
