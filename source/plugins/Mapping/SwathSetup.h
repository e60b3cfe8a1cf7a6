#ifndef PLUGINS_MAPPING_SWATHSETUP_H
#define PLUGINS_MAPPING_SWATHSETUP_H

// "Swath Management": how the open field is guided. The driver loads one of
// the field's stored swaths (A-B line, curve, pivot, headland), starts a new
// pattern of one of those kinds, guides to a type of line feature or uses
// FreeForm. Around that choice the form shifts, renames, deletes and imports
// stored swaths (SwathSetupEdits.cpp), and opens the access path and
// boundary forms. After an accepted close the opener reads "Field.Pattern",
// m_SelectedSwath, IsLoadRequested() and GetSelectedLineFeatureId().
// GUI thread only.

#include "core/Field/StoredSwaths.h"
#include "core/GUI/BaseDialog.h"
#include "plugins/Mapping/GuidanceToolbar.h"

#include <QString>

#include <memory>
#include <vector>

class CField;
class CLineEditX;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

class CSwathSetup : public CBaseDialog
{
    Q_OBJECT

public:
    // Pattern numbers, as "Field.Pattern" stores them.
    enum EGuidancePatterns { eStraight = 0, eCurve = 1, ePivot = 2, eHeadland = 3, eFreeForm = 4, eLineFeatures = 5 };
    // The tabs of guidanceSourceSelect.
    enum { eTabSwaths = 0, eTabLineFeatures = 1, eTabFreeForm = 2 };
    // The smallest pivot edge radius whatever the implement (60 feet), and
    // the largest (one mile).
    static constexpr double kSmallestPivotRadius = 60.0 / 3.2808333;
    static constexpr double kLargestPivotRadius = 1609.344;
    // A shift of this or less does nothing.
    static constexpr double kLeastShift = 0.0001;
    static constexpr double kLargestShift = 500.0;

    explicit CSwathSetup(CField* field, QWidget* parent = nullptr, const char* name = nullptr);
    ~CSwathSetup() override;

    // Runs the form modally on the field and returns what the toolbar acts
    // on.
    static CGuidanceToolbar::SSwathChoice Run(CField* field);

    bool IsLoadRequested() const { return m_bLoad; }
    int GetSelectedLineFeatureId() const;
    int GetSelectedSwath() const { return m_SelectedSwath; }
    int GetPattern() const { return m_Pattern; }
    int GetActiveSwath() const { return m_ActiveSwath; }

    CLineEditX* HeadingField() const { return m_pHeading; }
    CLineEditX* PivotRadiusField() const { return m_pPivotRadius; }
    CLineEditX* HeadlandsField() const { return m_pHeadlands; }

    // The points of record recordNumber (from 1) of the field's
    // "Swaths.shp", in degrees (x longitude, y latitude); empty when the
    // card is not ready, the file cannot be read or no record has it.
    std::vector<CPosition> LoadSwathShape(int recordNumber) const;

    // The edge radius a pivot shift makes, or a negative value when the
    // result is out of 0 (exclusive) to 1609.344 m.
    static double ShiftedPivotRadius(double radius, double shift);
    // A curve's shift reduced into -width..width (width > 0); lines and
    // widths of 0 or less keep the distance.
    static double ReducedShift(double distance, double width, bool curve);
    // The source points moved sideways by distance metres (positive to
    // the right), through the guidance path library's offset under its
    // lock; a curve's distance is first reduced into one swath width (and
    // handed back reduced). The library's result: 0 done, else nothing in
    // shifted.
    static short ShiftPoints(const std::vector<CPosition>& source, double& distance, bool curve,
                             std::vector<CPosition>& shifted);
    // "<source>, Shifted <length>R" and its twins, fitted (FitCopyName)
    // against the stored lines.
    static QString ShiftedName(const QString& source, double distance, const std::vector<SSwathDesc>& stored);
    static QString PivotShiftedName(const QString& source, double distance, const std::vector<SSwathDesc>& stored);
    // The name of a copy: the source's name and the tail telling the
    // change, unless another stored line goes by the same characters the
    // visit record keeps of the line in use (its first 30), which would
    // leave a reopened field unsure of its line. Then the source's name is
    // cut and marked "..", or "~2", "~3" ..., so that the name fits the
    // record whole and no stored line goes by it. The very name of a stored
    // line stays: the same copy made again, which the field stores once.
    static QString FitCopyName(const QString& source, const QString& tail, const std::vector<SSwathDesc>& stored);

public slots:
    void btnNewSwath_clicked();
    void btnOK_clicked();
    void btnCancel_clicked();
    void btnStraight_clicked();
    void btnCurve_clicked();
    void btnPivot_clicked();
    void btnHeadland_clicked();
    void btnTotalRecall_clicked();
    void btnRename_clicked();
    void btnShift_clicked();
    void btnDelete_clicked();
    void btnImport_clicked();
    void SelectPattern(int pattern, bool bDeselectSwath);
    void SwathsListBox_highlighted();
    void PivotEdgeRadiusChanged();
    void NumberOfHeadlandsChanged();
    void guideToTabChanged(int index);
    void GuideToTypeChanged(int newType);
    void onAccessPathSetupClick();
    void onRecordFreeformClick();
    void btnToggleAutoDetect_clicked();
    void btnBoundary_clicked();
    void languageChange();

private:
    void init();
    void UpdateButtons();
    void UpdatePivotButtons();
    void RefreshSwathList();
    void StoreHeadlandCount();
    void FillLineFeatures();
    // Fills the numeric field of a stored swath entry and selects its
    // pattern (kind 0 straight, 1 curve, 2 pivot, 7 headland).
    void ShowEntry(const SSwathDesc& entry, bool fromHighlight);
    bool EntryAt(int index, SSwathDesc& entry) const;
    bool PassAdminGate();
    // Past the administration gate, the selected entry of the list.
    bool AdminEditTarget(int& index, SSwathDesc& entry);
    // The entry at index left the field's list: a pending radius edit
    // follows the entries that moved up one place.
    void EntryRemoved(int index);
    // The pattern buttons, numeric fields, label, access path and boundary
    // buttons enabled (Swaths tab) or disabled (the other two).
    void EnablePatternChoice(bool on);
    void ShiftLine(const SSwathDesc& entry);
    void ShiftPivot(const SSwathDesc& entry);
    void SelectLastEntry();
    void SetCurrentRowQuietly(QListWidget* list, int row);
    void SetTabQuietly(int tab);
    int ShownTab() const;
    double RowSpacing() const;

    CField* m_pField;
    int m_Pattern = 0;
    int m_SelectedSwath = -1;
    int m_ActiveSwath = -1;
    bool m_bLoad = false;
    bool m_bQuiet = false;
    // The stored swath whose edge radius the driver changed, and the radius:
    // written to the field on Load only.
    int m_RadiusSwath = -1;
    double m_PendingRadius = 0.0;
    std::vector<SSwathDesc> m_Swaths;
    // Line feature type ids of the field, sorted, taken when the form opened.
    std::vector<int> m_LineFeatureTypes;
    std::vector<int> m_LineFeatureIds;

    QTabWidget* m_pTabs = nullptr;
    QListWidget* m_pSwathsList = nullptr;
    QListWidget* m_pLineFeaturesList = nullptr;
    QListWidget* m_pFreeFormList = nullptr;
    QPushButton* m_pStraight = nullptr;
    QPushButton* m_pCurve = nullptr;
    QPushButton* m_pHeadland = nullptr;
    QPushButton* m_pPivot = nullptr;
    QLabel* m_pDetailLabel = nullptr;
    QWidget* m_pPlaceholder = nullptr;
    QPushButton* m_pRecordFreeForm = nullptr;
    QPushButton* m_pShift = nullptr;
    QPushButton* m_pRename = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pAccessPaths = nullptr;
    QPushButton* m_pAutoDetect = nullptr;
    QPushButton* m_pBoundary = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pFreeForm = nullptr;
    QPushButton* m_pImport = nullptr;
    QPushButton* m_pNewSwath = nullptr;
    QPushButton* m_pOk = nullptr;
    CLineEditX* m_pHeading = nullptr;
    CLineEditX* m_pPivotRadius = nullptr;
    CLineEditX* m_pHeadlands = nullptr;
};

#endif
