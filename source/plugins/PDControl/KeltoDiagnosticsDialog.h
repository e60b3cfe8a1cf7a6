#ifndef PLUGINS_PDCONTROL_KELTODIAGNOSTICSDIALOG_H
#define PLUGINS_PDCONTROL_KELTODIAGNOSTICSDIALOG_H

// The product-control diagnostics form. Once a second it shows what the
// working-set master reports through the manager: model and firmware, one
// row of live values per channel, ground speed and its source, the
// implement state, the four supply voltages (out-of-range ones in bold
// red) and the state of the sensor group the operator picks. A button opens
// the fault log.
//
// Every refresh works from one copy of the manager's records taken under
// the manager's lock (CKelto::GetDiagnosticsSnapshot), so the form never
// reads a record the CAN side is writing.

#include "core/GUI/BaseDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class CKeltoPlugin;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// Hopper level texts by level state, and the sensor groups of comboSensor
// by item; built and translated once.
extern const char* const g_hopperLevelTexts[4];
extern const char* const g_sensorKindTexts[4];

class KeltoDiagnosticsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 1000;

    explicit KeltoDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoDiagnosticsDialog() override;

    CKelto* keltoController() const { return m_pKelto; }
    // The plugin that keeps the fault log (the fault-log form clears
    // through it); null leaves Clear with nothing to clear through.
    void setPlugin(CKeltoPlugin* plugin) { m_pPlugin = plugin; }
    CKeltoPlugin* plugin() const { return m_pPlugin; }
    QTimer* refreshTimer() const { return m_refreshTimer; }

public slots:
    virtual void onOkClick();
    virtual void setKeltoController(CKelto* kelto);
    virtual void getOriginalStyle(QFont& font, QColor& color);
    virtual void setLableStyleText(QLabel* label, QString text, const QFont& font, const QColor& color);
    virtual void updateGroundVoltText(double volts);
    virtual void updateSensorVoltText(double volts);
    virtual void updateDiagnosticValues();
    virtual void clearList(QTreeWidget* list);
    virtual void updateChannelUnitDisplay(int which, QString unitText);
    virtual void displayChannelInfo();
    virtual void comboSensor_activated(const QString& text);
    virtual void displaySensorInfo();
    virtual void displayHopperInfo();
    virtual void displayPressureInfo();
    virtual void displayLiquidPressureInfo();
    virtual void displayRPMInfo();
    virtual void adjustSensorInfoColumnWidth();
    virtual void onViewFaultLogClick();
    virtual void languageChange();

protected:
    virtual void init();
    virtual void destroy();
    virtual void updateSensorSelection();

private:
    void buildWidgets();
    // Sets the label's text only when it differs (no redraw otherwise).
    static void setTextIfChanged(QLabel* label, const QString& text);
    // sensorKind: a CPDSensor::Type, for the row's icon.
    void addSensorRow(const QString& name, const QString& status, int sensorKind);
    QString pressureText(int pascals) const;
    // The rows 1..count of a group the module totals count; status gives a
    // row's text, or a null text to leave the row out. One row noneText
    // when the count is 0.
    void fillCountedGroup(int count, const QString& rowName, const QString& noneText, int kind,
                          const std::function<QString(int)>& status);

    CKelto* m_pKelto = nullptr;
    CKeltoPlugin* m_pPlugin = nullptr;
    QTimer* m_refreshTimer = nullptr;
    SModuleTotals m_moduleTotals;
    // The records of the last refresh.
    CKelto::SDiagnosticsSnapshot m_view;

    QLabel* labelWSMT_2 = nullptr;
    QLabel* labelWSMT = nullptr;
    QLabel* labelFirmwareID_2 = nullptr;
    QLabel* labelFirmwareID = nullptr;
    QTreeWidget* listChannels = nullptr;
    QLabel* labelImplement = nullptr;
    QLabel* labelImplementVal = nullptr;
    QLabel* labelSpeed_2 = nullptr;
    QLabel* labelSpeed = nullptr;
    QLabel* labelSensorStatus = nullptr;
    QComboBox* comboSensor = nullptr;
    QTreeWidget* listSensor = nullptr;
    QGroupBox* groupBox26 = nullptr;
    QLabel* labelSolenVolt_2 = nullptr;
    QLabel* labelSolenVolt = nullptr;
    QLabel* labelECUVolt_2 = nullptr;
    QLabel* labelECUVolt = nullptr;
    QLabel* labelSensorVolt_2 = nullptr;
    QLabel* labelSensorVolt = nullptr;
    QLabel* labelGroundVolt_2 = nullptr;
    QLabel* labelGroundVolt = nullptr;
    QPushButton* viewFaultLogButton = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
