/*
 * Lays out a grid of labels by hand, without a Qt layout. The table makes the rows, each row makes
 * its labels as children of the table, and LayOut divides the height among title and rows while
 * CLabelRow::SetGeometry divides the width among cells. A resize, a change of title visibility and
 * new column widths all lead back to LayOut. Unknown rows give null and unknown columns are
 * ignored.
 */
#include "core/GUI/LabelTable.h"

#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

namespace {

const QRgb kCellColour = qRgb(204, 204, 153);
const QRgb kTitleColour = qRgb(153, 204, 0);

QFont CellFont()
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

void SetBackground(QLabel* label, QRgb rgb)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(rgb));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
}

QLabel* MakeCell(QWidget* parent, QRgb rgb)
{
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Needed for the palette's Window colour to be painted behind the text.
    label->setAutoFillBackground(true);
    label->setFont(CellFont());
    SetBackground(label, rgb);
    return label;
}

} // namespace

CLabelRow::CLabelRow(QWidget* table, int columns)
{
    if (columns < 0)
        columns = 0;
    m_cells.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        m_cells.push_back(MakeCell(table, kCellColour));
}

QLabel* CLabelRow::GetCell(int column) const
{
    if (column < 0 || column >= GetCellCount())
        return nullptr;
    return m_cells[static_cast<size_t>(column)];
}

void CLabelRow::SetText(int column, const QString& text)
{
    QLabel* cell = GetCell(column);
    if (cell && cell->text() != text)
        cell->setText(text);
}

void CLabelRow::SetColour(QRgb rgb)
{
    for (QLabel* cell : m_cells)
        SetBackground(cell, rgb);
}

void CLabelRow::SetCellColour(int column, QRgb rgb)
{
    if (QLabel* cell = GetCell(column))
        SetBackground(cell, rgb);
}

void CLabelRow::SetGeometry(int x, int y, int width, int height)
{
    const int n = GetCellCount();
    if (n == 0)
        return;
    // Leading widths count only when there is exactly one for every cell but the last; otherwise
    // the cells share the width equally. Widths 100 and 50 in a row of three, 400 wide, leave 250
    // for the last cell. A single cell with no widths set also comes here and fills the row.
    if (static_cast<int>(m_leadingWidths.size()) == n - 1) {
        int left = x;
        for (int i = 0; i < n - 1; ++i) {
            m_cells[static_cast<size_t>(i)]->setGeometry(left, y, m_leadingWidths[static_cast<size_t>(i)], height);
            left += m_leadingWidths[static_cast<size_t>(i)];
        }
        m_cells.back()->setGeometry(left, y, x + width - left, height);
        return;
    }
    // Three cells in 400 pixels get 133 each, and one pixel stays over.
    const int cellWidth = width / n;
    for (int i = 0; i < n; ++i)
        m_cells[static_cast<size_t>(i)]->setGeometry(x + i * cellWidth, y, cellWidth, height);
}

CLabelTable::CLabelTable(QWidget* parent, int rows, int columns) : QFrame(parent)
{
    if (rows < 0)
        rows = 0;
    m_rows.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        m_rows.push_back(new CLabelRow(this, columns));
    // Made after the rows, so it lies above the first row's cells where they overlap.
    m_pTitle = MakeCell(this, kTitleColour);
}

CLabelTable::~CLabelTable()
{
    // Deletes the row objects only; their labels are the table's children and go with its QWidget
    // base.
    for (CLabelRow* row : m_rows)
        delete row;
}

CLabelRow* CLabelTable::GetRow(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    return m_rows[static_cast<size_t>(row)];
}

void CLabelTable::SetTitle(const QString& text)
{
    m_pTitle->setText(text);
}

void CLabelTable::ShowTitle(bool show)
{
    m_showTitle = show;
    // No resize event follows this change, so the rows are placed again here.
    LayOut(width(), height());
}

void CLabelTable::SetColumnColour(int column, QRgb rgb)
{
    for (CLabelRow* row : m_rows)
        row->SetCellColour(column, rgb);
}

void CLabelTable::SetLeadingColumnWidths(const std::vector<int>& widths)
{
    for (CLabelRow* row : m_rows)
        row->SetLeadingWidths(widths);
    LayOut(width(), height());
}

void CLabelTable::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    LayOut(event->size().width(), event->size().height());
}

// Rows of height d + 1 overlap their neighbours (and the title) by one pixel
// and end exactly at the bottom edge; the pixels the division leaves go to
// the top.
void CLabelTable::LayOut(int w, int h)
{
    const int r = GetRowCount();
    // One pixel is held back for the last row, which is d + 1 high.
    int k = h - 1;
    int d = 0;
    int firstSlot = 0;
    if (m_showTitle) {
        // With h = 100 and three rows, k = 99 and d = 24; the title is 100 - 72 = 28 high and k
        // becomes 3. The rows start at 27, 51 and 75, each 25 high, so the last ends at 100.
        d = k / (r + 1);
        m_pTitle->setGeometry(0, 0, w, h - d * r);
        m_pTitle->show();
        k -= d * (r + 1);
        firstSlot = 1;
    } else {
        m_pTitle->hide();
        // Without the title the divisor is r itself, which must not be zero.
        if (r == 0)
            return;
        d = k / r;
        k -= d * r;
    }
    for (int i = 0; i < r; ++i)
        m_rows[static_cast<size_t>(i)]->SetGeometry(0, k + d * (firstSlot + i), w, d + 1);
}
