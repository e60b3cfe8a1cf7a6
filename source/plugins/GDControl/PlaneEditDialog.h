#ifndef PLUGINS_GDCONTROL_PLANEEDITDIALOG_H
#define PLUGINS_GDCONTROL_PLANEEDITDIALOG_H

// The plane editor: the site's design plane shaped by hand, pivoting about
// one of the site's benchmarks. The plane is fitted through benchmarks picked
// in the list, or set from a downhill heading and a slope, or from its two
// component slopes; the pivot's offset from the plane can be entered too.
// Every accepted entry goes straight into the site's plane (no cancel), and
// OK stores the plane shown even when nothing was changed.

#include "core/GUI/BaseDialog.h"
#include "core/Operations/SurveyGeometry.h"

#include <QPixmap>

class CGradeonSystem;
class CNumberEdit;
class CSurveyPoint;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class PlaneEditDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit PlaneEditDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~PlaneEditDialog() override;

    // The plane the form last wrote into the site (level at 0 while the
    // site had none usable).
    CPlane GetPlane() const { return m_plane; }

    // Compass heading (degrees, 0 north, clockwise) <-> mathematical angle
    // (radians, 0 east, counter-clockwise), each wrapped into one turn.
    static double HeadingToAngle(double heading);
    static double AngleToHeading(double angle);

public slots:
    void setGDSystem(CGradeonSystem* site);
    void onOkClick();
    void drawSlopeDiagram();
    void onClearClick();
    void onGenerateClick();
    void onHeadingEdit();
    void onSlopeEdit();
    void onOffsetEdit();
    void onBenchmarkSelect(int index);
    void updateBenchmarkList();
    void updatePlane();
    void onNorthSouthSlopeEdit();
    void onEastWestSlopeEdit();
    void languageChange();

private:
    void init();
    // The site's benchmarks the form offers (none without a site origin).
    int BenchmarkCount() const;
    // The pivot benchmark; null when the site has none.
    CSurveyPoint* Pivot() const;
    double OffsetOf(const CSurveyPoint& point) const;
    // Moves the plane vertically so that the point keeps the offset.
    void KeepOffset(const CSurveyPoint& point, double offset);
    void StorePlane();

    CGradeonSystem* m_pSite = nullptr;
    CPlane m_plane;
    QPixmap m_canvas;
    QPixmap m_drop;

    QLabel* benchmarkLabel;
    QListWidget* benchmarkList;
    QPushButton* clearSelectionButton;
    QPushButton* generatePlaneButton;
    QPushButton* okButton;
    QLabel* designLabel;
    QLabel* pivotLabel;
    QComboBox* pivotBenchmark;
    QLabel* offsetLabel;
    CNumberEdit* offset;
    QLabel* headingLabel;
    CNumberEdit* heading;
    QLabel* slopeLabel;
    CNumberEdit* slope;
    QLabel* slopeView;
    QLabel* northSouthLabel;
    CNumberEdit* northSouthSlope;
    QLabel* eastWestLabel;
    CNumberEdit* eastWestSlope;
};

#endif
