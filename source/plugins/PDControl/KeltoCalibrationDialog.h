#ifndef PLUGINS_PDCONTROL_KELTOCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_KELTOCALIBRATIONDIALOG_H

// The product-control calibration menu: one entry per channel with a
// material. While it is open the plugin hands it the manager's events and
// the GPS positions; it passes them on to the calibration form it has open.

#include "plugins/PDControl/BaseCalibrationDialog.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;

class KeltoCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    explicit KeltoCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~KeltoCalibrationDialog() override;

    bool HandleEvent(QEvent* event) override;
    void OnPosition(const SGPSData& fix) override;
    void ShowStatus(const QString& text) override;

    // The calibration form opened from the menu (null: none).
    void SetCalibrationForm(CBaseCalibrationDialog* form) { m_calibrationDialog = form; }
    int ReceivedEvents() const { return m_events; }
    int ReceivedPositions() const { return m_positions; }

public slots:
    void languageChange();

private:
    void buildItems();

    QPointer<CBaseCalibrationDialog> m_calibrationDialog;
    int m_events = 0;
    int m_positions = 0;
    QTreeWidget* m_pItems = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pStatusText = nullptr;
};

#endif
