#ifndef PLUGINS_GDCONTROL_GDPLANEFORMS_H
#define PLUGINS_GDCONTROL_GDPLANEFORMS_H

// Two small levelling forms that stand on their own: a plane through a
// reference point A given by a main slope toward B and a cross slope toward
// C, and the slope of point-to-slope levelling in degrees. Nothing in the
// program opens them yet; a caller constructs one, runs it modally and
// reads it back.

#include "core/GUI/BaseDialog.h"
#include "utilities/Geometry.h"

class CLevellingDesign;
class CLineEditX;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class GD2PointSlopePlaneDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit GD2PointSlopePlaneDialog(QWidget* parent = nullptr, const char* name = "GD2PointSlopePlaneDialog");
    ~GD2PointSlopePlaneDialog() override;

    // A is the reference point, B fixes the main direction, C the cross
    // one. The height source (may be null: then A's own height) is asked
    // once for its height at A.
    void SetPoints(const CPoint3D& a, const CPoint3D& b, const CPoint3D& c, const CLevellingDesign* heightSource);
    void GetPoints(CPoint3D& a, CPoint3D& b, CPoint3D& c) const;
    bool WasReset() const { return m_reset; }
    bool WasChanged() const { return m_changed; }
    void UpdateGradients();

    double GetMainSlope() const { return m_mainSlope; }
    double GetCrossSlope() const { return m_crossSlope; }
    double GetHeading() const { return m_heading; }

public slots:
    void HeightChanged();
    void mainSlopeChanged();
    void crossSlopeChanged();
    void HeadingChanged();
    void buttonCancel_clicked();
    void pushButtonOK_clicked();
    void pushButtonReset_clicked();
    void languageChange();

private:
    QString GradientText(double slope) const;

    CPoint3D m_a;
    CPoint3D m_b;
    CPoint3D m_c;
    double m_designHeightA = 0.0;
    double m_mainSlope = 0.0;
    double m_crossSlope = 0.0;
    double m_heading = 0.0;
    bool m_reset = false;
    bool m_changed = false;
    QLabel* textHeading;
    QFrame* line1;
    QLabel* textLabelGDUp;
    QLabel* textLabelGDDown;
    QLabel* m_pGradientAB;
    QLabel* textA;
    QFrame* line2;
    QLabel* textLabelGDLeft;
    QLabel* textLabelGDRight;
    QLabel* textLabel2_2;
    QLabel* m_pGradientToC;
    QLabel* textB;
    QPushButton* buttonCancel;
    QPushButton* pushButtonReset;
    QPushButton* pushButtonOK;
    CLineEditX* m_pLineEditHeading;
    CLineEditX* m_pLineEditABSlope;
    CLineEditX* m_pLineEditA;
    CLineEditX* m_pLineEditSlopeToC;
    CLineEditX* m_pLineEditB;
};

class GDPointToSlopeDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit GDPointToSlopeDialog(QWidget* parent = nullptr, const char* name = "GDPointToSlopeDialog");
    ~GDPointToSlopeDialog() override;

    // The entry's limits, in degrees, both signs (the preference keeps
    // slopes within 45 degrees either way).
    static constexpr double kEntryLimit = 90.0;

public slots:
    void onCancel();
    void pushButtonOK_clicked();
    void languageChange();

private:
    QLabel* textSlope;
    QPushButton* buttonCancel;
    QPushButton* pushButtonOK;
    CLineEditX* m_pLineEditSlope;
};

#endif
