#ifndef CORE_FORMS_GUIDANCESETUP_H
#define CORE_FORMS_GUIDANCESETUP_H

// How guidance lines are generated, whether curves are smoothed, and the
// tight-turn warning (angle and look-ahead time). OK stores what changed and
// hands the warning's values to the guidance path library at once; Cancel
// changes nothing.
//
// The angle field offers only angles the library takes (it refuses 5 degrees
// and 180 degrees themselves), so a stored angle is always in force.

#include "core/GUI/BaseDialog.h"

class CNumberEdit;
class QComboBox;
class QLabel;
class QPushButton;

class GuidanceSetup : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr double kLowestAngle = 6.0;
    static constexpr double kHighestAngle = 179.0;
    static constexpr double kLongestLookAhead = 60.0;
    static constexpr double kRadiansPerDegree = 0.017453292519943295;

    explicit GuidanceSetup(QWidget* parent = nullptr, const char* name = "GuidanceSetup");

    QComboBox* GetSwathDensityBox() const { return m_pSwathDensity; }
    QComboBox* GetCurveSmoothBox() const { return m_pCurveSmooth; }
    CNumberEdit* GetAngleEdit() const { return m_pAngle; }
    CNumberEdit* GetLookAheadEdit() const { return m_pLookAhead; }

public slots:
    void buttonCancel_clicked();
    void buttonOK_clicked();
    void languageChange();

private:
    void init();

    QLabel* m_pGenerationLabel;
    QComboBox* m_pSwathDensity;
    QLabel* m_pSmoothLabel;
    QComboBox* m_pCurveSmooth;
    QLabel* m_pAngleLabel;
    CNumberEdit* m_pAngle;
    QLabel* m_pLookAheadLabel;
    CNumberEdit* m_pLookAhead;
    QPushButton* m_pCancel;
    QPushButton* m_pOk;
};

#endif
