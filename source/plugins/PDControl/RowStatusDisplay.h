#ifndef PLUGINS_PDCONTROL_ROWSTATUSDISPLAY_H
#define PLUGINS_PDCONTROL_ROWSTATUSDISPLAY_H

// The seed-monitor state of a range of planter rows. The bar view draws one
// bar per row, its height the row's population against its channel's alarm
// band (a red reference line), with crosses for rows without a working
// sensor; the strip view draws one coloured cell per row with the channel
// numbers under the cells. The owner passes it the row reports of its
// range; a report that changes nothing drawn repaints nothing, and the
// repaints of one burst of reports are merged into one. GUI thread only.

#include "plugins/PDControl/KeltoEvents.h"

#include <QFrame>
#include <QRgb>

class QPainter;

class CRowStatusDisplay : public QFrame
{
public:
    enum EView { eBarView = 0, eStripView = 1 };
    static constexpr int kMaxRows = 214;
    static constexpr int kChannels = 4;
    static constexpr std::uint32_t kNoStatus = 255;
    static constexpr std::uint32_t kNoBar = 255;

    CRowStatusDisplay(QWidget* parent, int view);

    // The 1-based number of the first row shown and the count (held to
    // 0..214).
    void SetRowRange(int firstRowNumber, int rowCount);
    int GetFirstRowNumber() const { return m_firstRowNumber; }
    int GetRowCount() const { return m_rowCount; }
    // Row indices are 0-based; the position shown is index - (first - 1).
    // An index outside the shown range is ignored (set) or reads as a row
    // never reported (get).
    void SetRowSensorType(int rowIndex, int type);
    int GetRowSensorType(int rowIndex) const;
    // True when the row's status or bar changed (and a repaint was asked).
    bool SetRowData(int rowIndex, const SKeltoRow& record);
    SKeltoRow GetRowData(int rowIndex) const;
    bool HoldsRow(int rowIndex) const { return Position(rowIndex) >= 0; }
    void SetLowPopulationAlarm(int channel, double percent);
    void SetHighPopulationAlarm(int channel, double percent);
    bool IsChanged() const { return m_changed; }
    int GetView() const { return m_view; }

    static QRgb StatusColour(std::uint32_t status);
    // The reference heights of the four channels for a bar height.
    void ComputeReferenceLines(int barHeight);
    double GetReferenceHeight(int channel) const;
    // Paints so far (for the speed checks).
    int GetPaintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Position(int rowIndex) const;
    void PaintBars(QPainter& painter);
    void PaintStrip(QPainter& painter);
    void PaintChannelCaptions(QPainter& painter);

    int m_rowCount = 0;
    SKeltoRow m_rows[kMaxRows];
    int m_firstRowNumber = 0;
    bool m_changed = false;
    double m_lowAlarm[kChannels] = {0.0, 0.0, 0.0, 0.0};
    double m_highAlarm[kChannels] = {0.0, 0.0, 0.0, 0.0};
    double m_reference[kChannels] = {0.0, 0.0, 0.0, 0.0};
    int m_view;
    int m_sensorTypes[kMaxRows];
    int m_paintCount = 0;
};

#endif
