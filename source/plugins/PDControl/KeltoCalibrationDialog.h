#ifndef PLUGINS_PDCONTROL_KELTOCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_KELTOCALIBRATIONDIALOG_H

// The product-control calibration menu: for each channel with a usable
// material the calibrations that suit it, then the ground speed sensors and
// the liquid pressure sensors. A touch opens one calibration form at a time,
// modally; while the menu is open the plugin hands it the manager's events
// and the GPS fixes, and it passes them on to the form it has open. After a
// channel calibration a master switch still on is shown until it goes off.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class CMasterSwitchDialog;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class KeltoCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    // Item ids: channel items carry the channel (0..3); children what they open.
    enum EItem {
        eValve = 0,
        eSeedTest = 1,
        eSpreader = 2,
        eLiquidFlow = 3,
        ePrimarySpeed = 4,
        eSecondarySpeed = 5,
        eLiquidPressure = 6
    };

    explicit KeltoCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoCalibrationDialog() override;

    bool HandleEvent(QEvent* event) override;
    void OnPosition(const SGPSData& fix) override;
    void ShowStatus(const QString& text) override { (void)text; }

    // The calibration form open now (null: none).
    CBaseCalibrationDialog* CalibrationForm() const { return m_calibrationDialog; }
    CMasterSwitchDialog* MasterSwitchBox() const { return m_pMasterSwitchDialog; }
    int ReceivedEvents() const { return m_events; }
    int ReceivedPositions() const { return m_positions; }
    static int ItemId(const QTreeWidgetItem* item);

public slots:
    void addLiquidPressureSensors();
    void onOkClick();
    void onCalibrationItemClick(QTreeWidgetItem* item);
    void languageChange();

private:
    void init();
    void AddSpeedSensorItem(int source, const QString& text, int id);
    QTreeWidgetItem* AddGroup(const QString& text, int id, const QPixmap& icon);
    static QTreeWidgetItem* AddChild(QTreeWidgetItem* parent, const QString& text, int id, bool selectable);
    void RunChannelCalibration(int id, int channel);
    void RunForm(CBaseCalibrationDialog* form);

    CBaseCalibrationDialog* m_calibrationDialog = nullptr;
    CMasterSwitchDialog* m_pMasterSwitchDialog = nullptr;
    CKelto* m_pKelto = nullptr;
    QTreeWidgetItem* m_pSpeedGroup = nullptr;
    int m_events = 0;
    int m_positions = 0;
    QTreeWidget* m_pItems = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pStatusText = nullptr;
};

#endif
