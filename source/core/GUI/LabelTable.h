#ifndef CORE_GUI_LABELTABLE_H
#define CORE_GUI_LABELTABLE_H

// A table of boxed, coloured labels under an optional title, for the status
// panels: rows of equal height filling the frame, a cell's text changed only
// when it differs.

#include <QFrame>
#include <QRgb>
#include <QString>

#include <utility>
#include <vector>

class QLabel;

// One row of cells. The labels are children of the table; the row owns only
// its array of them.
class CLabelRow
{
public:
    CLabelRow(QWidget* table, int columns);

    void SetText(int column, const QString& text);
    void SetColour(QRgb rgb);
    void SetCellColour(int column, QRgb rgb);
    // Cells side by side, each width / n wide; leftover pixels stay empty
    // on the right. With leading widths set, those cells take them and the
    // last cell the rest of the row.
    void SetGeometry(int x, int y, int width, int height);
    void SetLeadingWidths(std::vector<int> widths) { m_leadingWidths = std::move(widths); }

    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    QLabel* GetCell(int column) const;

private:
    std::vector<QLabel*> m_cells;
    std::vector<int> m_leadingWidths;
};

class CLabelTable : public QFrame
{
public:
    CLabelTable(QWidget* parent, int rows, int columns);
    ~CLabelTable() override;

    CLabelRow* GetRow(int row) const;
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    QLabel* GetTitle() const { return m_pTitle; }
    void SetTitle(const QString& text);
    // With the title hidden the rows share the whole height.
    void ShowTitle(bool show);
    void SetColumnColour(int column, QRgb rgb);
    // Every cell but the last of each row this wide (pixels), the last
    // cell the rest: a short column leaves its room to a long one.
    void SetLeadingColumnWidths(const std::vector<int>& widths);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut(int width, int height);

    QLabel* m_pTitle;
    std::vector<CLabelRow*> m_rows;
    bool m_showTitle = true;
};

#endif
