#ifndef PLUGINS_STEERLINE_STEERLINECALIBRATIONDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALIBRATIONDIALOG_H

// The "Vehicle Calibration" hub: the form from which the driver runs every
// calibration of one steering controller (selector 1 the vehicle's, 4 the
// implement's). Over the bus it asks the controller's manager for the
// controller's identity, platform and calibration configuration, lists the
// procedures the controller offers in the controller's order, and opens
// the form of the procedure picked. After a form it reads the calibration
// configuration again (a form may have written values to the controller
// while it ran) and, when the form was accepted, writes the form's values
// onto the fresh record in one whole-record write. After an automated
// deadzone calibration it offers to save the controller's calibration
// report to the data card.

#include "core/GUI/SteeringDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class CSteerlineCalibrationDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalibrationDialog() override;

    // Fixes the controller of this hub (1 or 4; anything else is taken as
    // the vehicle's), subscribes to its information and asks for it once.
    void SetController(int controller) override;

    // Rebuilds the list from the order array (indexed by procedure number:
    // the procedure's 1-based place in the controller's menu, 0 when not
    // offered). "Line Acquisition" is always listed.
    virtual void FillCalibrationList(const std::vector<int>& order);
    virtual void OnSXEvent(SThreadedMessagePtr message);
    // Opens the form of the procedure (nothing for one without a form).
    virtual void RunCalibration(int procedure);
    virtual void RequestControllerInfo();
    virtual void WriteCalibrationConfiguration();
    virtual void OnMessageBoxResult(SThreadedMessagePtr message);
    virtual void SaveCalibrationReport();
    virtual void ShowActiveFaultsMessage();
    void SelectVehicleController();
    void SelectImplementController();

    // The order array from the controller's list of screen ids (one
    // procedure number per menu position); a procedure listed twice keeps
    // its first position.
    static std::vector<int> ProcedureOrder(const std::vector<std::uint32_t>& screenIds);
    // "SN<serial>_<model>_<stamp>[_<n>]_autoDZ.txt", each part cut to what
    // a file name may hold; n (from 2) tells reports of one minute apart.
    static QString ReportFileName(const QString& serial, const QString& model, const QString& stamp, int sequence);
    static bool IsBlocked(int procedure);

    const SSX_CalibrationConfigurationInfo& CalibrationConfiguration() const { return m_CalibrationConfiguration; }
    const QString& SerialNumber() const { return m_SerialNumber; }
    const QString& VehicleModel() const { return m_VehicleModel; }
    QListWidget* GetList() const { return listBoxCalibrationItems; }
    QPushButton* GetCloseButton() const { return buttonClose; }
    QLabel* GetModelLabel() const { return textLabelSelectedVehicleModel; }
    // The procedure numbers of the list's rows, in order.
    std::vector<int> ListedProcedures() const;
    // A form's values waiting for the fresh calibration record.
    bool IsWritePending() const { return static_cast<bool>(m_PendingEdit); }

    // The program-wide state of the last status seen.
    static int LastSystemState();
    static int LastWarningNumber();

    // How the steering plugins open the hub: for the controller, at the
    // top-left corner of the parent's window (the root window when null),
    // modally; the result of exec.
    static int Run(QWidget* parent, int controller);

public slots:
    void onButtonClose();
    void onListBoxClick();
    void pushButtonVehicle_toggled(bool on);
    void pushButtonImplement_toggled(bool on);
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    typedef std::function<void(SSX_CalibrationConfigurationInfo&)> TEdit;

    void init();
    void destroy();
    void UpdateListEnabled();
    void ShowModel();
    // After a form: reads the record again; an accepted form's edit waits
    // for it, then goes out in one write (and the report question after an
    // accepted automated deadzone calibration).
    void AfterForm(TEdit edit, bool askReport);
    void TakeCalibrationRecord(const SSX_CalibrationConfigurationInfo& record);
    template <class Form> int RunForm(Form& form);

    QLabel* textLabel1;
    QLabel* textLabelSelectedVehicleModel;
    QGroupBox* groupBoxVehicleImplement;
    QPushButton* pushButtonVehicle;
    QPushButton* pushButtonImplement;
    QListWidget* listBoxCalibrationItems;
    QPushButton* buttonClose;

    SSX_CalibrationConfigurationInfo m_CalibrationConfiguration;
    QString m_SerialNumber;
    QString m_VehicleModel;
    int m_nRequestsHeld = 0;
    // Calibration records asked of each controller (1, 4) and not yet
    // received: a form's values wait for the answer to the last request,
    // not for one already on its way.
    int m_nRecordsDue[2] = {0, 0};
    int& RecordsDue(int controller) { return m_nRecordsDue[controller == eSteeringPurposeImplement ? 1 : 0]; }
    bool m_bSubscribed = false;
    TEdit m_PendingEdit;
    bool m_bReportAfterWrite = false;
    bool m_bReportQuestionOpen = false;
};

#endif
