#ifndef PLUGINS_GDDESIGN_AUTOFITDESIGNDIALOG_H
#define PLUGINS_GDDESIGN_AUTOFITDESIGNDIALOG_H

// The AutoFit form: the site's design plane from a best fit to the survey at
// a cut:fill ratio, or entered as two component slopes or as a composite
// slope with its downhill heading; the cut, fill and area, and the height or
// cut/fill map with the downhill arrow. Every accepted change goes straight
// into the site's plane; OK also hands it to a running plane design.

#include "core/GUI/BaseDialog.h"
#include "core/Operations/SurveyGeometry.h"
#include "plugins/GDDesign/BestFitPlane.h"

class CGradeonSystem;
class CLabelTable;
class CPluginManager;
class CNumberEdit;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class AutoFitDesignDialog : public CBaseDialog, public IBestFitOwner
{
    Q_OBJECT

public:
    explicit AutoFitDesignDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~AutoFitDesignDialog() override;

    void setGDSystem(CGradeonSystem* site);
    // Where OK looks for the single-blade levelling plugin.
    void SetPluginManager(CPluginManager* manager) { m_pPlugins = manager; }
    CPlane GetPlane() const { return m_plane; }
    CLabelTable* GetStatsTable() const { return m_pStats; }

    // Compass heading (0 north, clockwise, degrees) and mathematical angle
    // (0 east, counter-clockwise, radians); north gives 360.
    static double CompassToMath(double heading);
    static double MathToCompass(double angle);

public slots:
    void onOkClick();
    void onBestFitClick();
    void onCutFillClick();
    void onHeightClick();
    void updateDesignView();
    void updatePlaneStats();
    void updateHeightImage();
    void updateCutFillImage();
    void updateCompositeSlope();
    void updateCartesianSlopes();
    void updateSlopeIcons();
    void solutionUpdate(double ewSlope, double nsSlope, double cut) override;
    void solutionStepUpdate(int percentComplete) override;
    void onSectionSelect(int);
    void languageChange();

private:
    void init();
    void StorePlane();
    void ShowComponents();
    void ShowHeadingAndComposite();

    CGradeonSystem* m_pSite = nullptr;
    CPluginManager* m_pPlugins = nullptr;
    CPlane m_plane;
    CLabelTable* m_pStats = nullptr;
    bool m_busy = false;

    QLabel* cutFillRatioLabel;
    CNumberEdit* cutFillRatio;
    QLabel* sectionLabel;
    QComboBox* sectionSelect;
    QComboBox* sectionSideSelect;
    QPushButton* bestFitButton;
    QProgressBar* bestFitProgress;
    QLabel* northSouthLabel;
    CNumberEdit* northSouthSlope;
    QLabel* northSouthSlopeIcon;
    QLabel* eastWestLabel;
    CNumberEdit* eastWestSlope;
    QLabel* eastWestSlopeIcon;
    QLabel* compositeLabel;
    CNumberEdit* compositeSlope;
    QLabel* headingLabel;
    CNumberEdit* slopeHeading;
    QLabel* designView;
    QPushButton* viewHeight;
    QPushButton* viewCutFill;
    QPushButton* okButton;
};

#endif
