#ifndef PLUGINS_PDCONTROL_CALIBRATIONPARAMETERS_H
#define PLUGINS_PDCONTROL_CALIBRATIONPARAMETERS_H

// The control-loop parameters of one channel's valve as the working-set
// master last reported them: the rows the channel's drive type uses, edited
// on the keypad; OK sends the changed ones and asks for them again, Cancel
// sends nothing.

#include "core/GUI/BaseDialog.h"
#include "plugins/PDControl/KeltoCalibration.h"

#include <array>

class CNumberEdit;
class QPushButton;
class QScrollArea;
class QTimer;

class CCalibrationParameters : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kParameterCount = 13;

    explicit CCalibrationParameters(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~CCalibrationParameters() override;

    // The parameter set of a drive type: 1 PWM (0), 2 servo (1, 2), else 0.
    static int SetForDriveType(int driveType);
    static bool IsParameterUsed(int id, int set);
    // The field of a parameter id (null when the set does not show it).
    CNumberEdit* Field(int id) const;

public slots:
    void onOkClick();
    void onCancelClick();
    void setChannelInfo(int channelIndex, int channelType, int driveType);
    void onParameterValueChanged();
    void languageChange();

private slots:
    // While the master's report of the channel is on its way: the fields
    // take the reported values once they are all in.
    void onWaitForReport();

private:
    void CreateParameterRows(int set);
    // The values of the set's fields over a base record.
    SCalibrationParameters FieldValues(const SCalibrationParameters& base) const;

    int m_channel = -1;
    int m_set = 0;
    bool m_rowsBuilt = false;
    bool m_edited = false; // the driver changed a field: a late report leaves them alone
    SCalibrationParameters m_values;
    QTimer* m_pWait = nullptr;
    std::array<CNumberEdit*, kParameterCount> m_fields{};
    QScrollArea* m_pArea = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

#endif
