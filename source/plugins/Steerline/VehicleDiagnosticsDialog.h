#ifndef PLUGINS_STEERLINE_VEHICLEDIAGNOSTICSDIALOG_H
#define PLUGINS_STEERLINE_VEHICLEDIAGNOSTICSDIALOG_H

// The "Vehicle Diagnostics" form of one steering controller (purpose 1 the
// vehicle's, 4 the implement's), opened modally from the configuration
// screen by the steering plugins. For now it shows an engage button and a
// read-only steering-angle dial for the controller and closes with OK; its
// live pages ("Guidance", "Steering", "Details") come with the form's own
// work. Which live page is shown is kept in static flags that the steering
// side reads: all clear while no such page is shown.

#include "core/GUI/BaseDialog.h"

class CEngageButton;
class CReadOnlyDial;
class QLabel;
class QPushButton;

class CVehicleDiagnosticsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    CVehicleDiagnosticsDialog(QWidget* parent, int purpose);
    ~CVehicleDiagnosticsDialog() override;

    int GetPurpose() const { return m_nPurpose; }
    CEngageButton* GetEngageButton() const { return m_pEngageButton; }
    CReadOnlyDial* GetSteeringDial() const { return m_pSteeringDial; }

    // Which live page is on the screen (at most one; none while closed).
    static bool IsGuidancePageShown() { return s_bGuidancePage; }
    static bool IsSteeringPageShown() { return s_bSteeringPage; }
    static bool IsDetailsPageShown() { return s_bDetailsPage; }

    // Opens the form modally over the parent's window; QDialog::Accepted
    // or Rejected.
    static int Run(QWidget* parent, int purpose);

public slots:
    void onOKClick();

private:
    static void ClearPages();

    int m_nPurpose;
    QLabel* m_pControllerLabel;
    CEngageButton* m_pEngageButton;
    CReadOnlyDial* m_pSteeringDial;
    QPushButton* m_pOKButton;

    static bool s_bGuidancePage;
    static bool s_bSteeringPage;
    static bool s_bDetailsPage;
};

#endif
