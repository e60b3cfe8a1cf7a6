#ifndef PLUGINS_PDCONTROL_KELTOBOTTOMPAGES_H
#define PLUGINS_PDCONTROL_KELTOBOTTOMPAGES_H

// The product-control pages of the run screen's bottom tab, one shown at a
// time with the toggle button on the right:
//   page 0: the row strip of every row (or the section bar when there are
//   no rows) under six sensor gauges;
//   then one page per block of at most 24 rows (the blocks as even as the
//   row count allows), cycled automatically;
//   then the boom section bar, when a boom channel has sections;
//   then the manual / automatic row and flow section-control choice, when
//   the modules have clutch outputs or boom sections.
// Rebuild lays the pages out for a manager's modules (at every start);
// HandleEvent takes the manager's row, sensor and section-status events.
// GUI thread only.

#include "core/GUI/TabPanels.h"

#include <vector>

class CAccessorySensorTile;
class CKelto;
class CRowStatusDisplay;
class CSectionStatusBar;
class QComboBox;
class QEvent;
class QLabel;

class CKeltoBottomPages : public CToggleTabPanel
{
public:
    static constexpr int kRowsPerPage = 24;
    static constexpr int kGauges = 6;
    enum EMode { eManual = 0, eAuto = 1 };

    explicit CKeltoBottomPages(QWidget* parent = nullptr);
    ~CKeltoBottomPages() override;

    // The pages for the manager's rows, sensors and sections (null: none).
    void Rebuild(CKelto* manager);
    // True when the event was one of the pages'.
    bool HandleEvent(QEvent* event);
    // Both section-control choices back to automatic (a field opened).
    void SetModesAuto();

    QWidget* GetFirstPage() const { return m_pFirstPage; }
    QWidget* GetSectionBarPage() const { return m_pSectionBarPage; }
    QWidget* GetModePage() const { return m_pModePage; }
    CSectionStatusBar* GetSectionBar() const { return m_pSectionBar; }
    QComboBox* GetRowModeCombo() const { return m_pRowModeCombo; }
    QComboBox* GetFlowModeCombo() const { return m_pFlowModeCombo; }
    CAccessorySensorTile* GetGauge(int index) const;
    // Panel 0 is the first page's strip; 1.. the row pages' displays.
    CRowStatusDisplay* GetRowPanel(int index) const;
    int GetRowPanelCount() const { return static_cast<int>(m_rowPanels.size()); }
    int GetRowPageCount() const { return m_rowPages; }
    bool HasBoomSections() const { return m_hasBoomSections; }

private:
    void RebuildGauges(CKelto* manager);
    void OnRowModeChosen(int index);
    void OnFlowModeChosen(int index);
    QComboBox* AddModeRow(const char* caption, const char* name, int y, QLabel*& label);

    CKelto* m_pManager = nullptr;
    QWidget* m_pFirstPage;
    QWidget* m_pSectionBarPage;
    CSectionStatusBar* m_pSectionBar;
    QWidget* m_pModePage;
    QLabel* m_pRowModeLabel = nullptr;
    QLabel* m_pFlowModeLabel = nullptr;
    QComboBox* m_pRowModeCombo;
    QComboBox* m_pFlowModeCombo;
    CAccessorySensorTile* m_gauges[kGauges];
    std::vector<CRowStatusDisplay*> m_rowPanels;
    int m_rowPages = 0;
    bool m_hasBoomSections = false;
    // Where each sensor kind's gauges start (hoppers, rpm, pressure,
    // liquid pressure, flow).
    int m_gaugeOffsets[5] = {};
    // Each channel's sections on the bar (-1: not a boom channel), from the
    // last rebuild.
    int m_barSections[4] = {-1, -1, -1, -1};
};

#endif
