#ifndef PLUGINS_PDCONTROL_ROWSENSORCONFIGPANEL_H
#define PLUGINS_PDCONTROL_ROWSENSORCONFIGPANEL_H

// The touch grid on which the driver sets the seed-sensor kind of each
// planter row: population sensor, blockage sensor, disabled, or a row
// without seed. Each row is a 32 x 48 cell with its picture and its number
// under it; a touch steps the row's kind and signals the change.
// GUI thread only.

#include <QFrame>
#include <QPixmap>
#include <QRgb>

class CRowSensorConfigPanel : public QFrame
{
    Q_OBJECT

public:
    enum ERowKind { eNoSeed = -1, eDisabled = 0, ePopulation = 1, eBlockage = 2, eNoSeedDrawn = 3 };
    static constexpr int kMaxRows = 256;
    static constexpr int kCellWidth = 32;
    static constexpr int kCellHeight = 48;
    static constexpr int kMargin = 4;
    static constexpr int kNumberHeight = 16;
    static constexpr QRgb kBackground = qRgb(204, 204, 153);

    explicit CRowSensorConfigPanel(QWidget* parent = nullptr);

    // Rows from the old count up get population sensors; lowering the count
    // keeps the kinds beyond it. The count is held to 0..256.
    void SetRows(int count, int firstRowNumber);
    // Row numbers count from the first row number less one (so with first
    // row number 1 the argument is the 0-based position). A row outside the
    // grid's 256 positions is left (set) or reads as disabled (get).
    void SetRowState(int row, int kind);
    int GetRowState(int row) const;
    int GetRowCount() const { return m_rowCount; }
    int GetFirstRowNumber() const { return m_firstRowNumber; }
    // The panel holds that 0-based position across the implement.
    bool ContainsRow(int position) const
    {
        return position >= m_firstRowNumber - 1 && position < m_firstRowNumber - 1 + m_rowCount;
    }
    void SetNoSeedAllowed(bool allowed) { m_noSeedAllowed = allowed; }
    void SetCycleLimit(int limit) { m_cycleLimit = limit; }

    // The grid: columns across the panel and the cell of a position.
    int Columns() const;
    int CellWidth() const;
    QRect CellRect(int position) const;
    // The position under a point of the panel, -1 when no drawn row is there.
    int PositionAt(const QPoint& point) const;
    // The kind a touch makes of a row at a position.
    int NextKind(int kind, int position) const;
    // The picture drawn for a kind (null for none).
    const QPixmap* PictureOf(int kind) const;

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_rowCount = 0;
    int m_firstRowNumber = 0;
    int m_rowKinds[kMaxRows] = {};
    QPixmap m_population;
    QPixmap m_blockage;
    QPixmap m_noSeed;
    QPixmap m_disabled;
    bool m_noSeedAllowed = true;
    int m_cycleLimit = 8;
};

#endif
