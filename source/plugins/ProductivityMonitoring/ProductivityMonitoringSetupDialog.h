#ifndef PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYMONITORINGSETUPDIALOG_H
#define PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYMONITORINGSETUPDIALOG_H

// The productivity monitoring plugin's settings: the port and its serial
// parameters, the logger-driven mode with its position outputs, the local
// stoppage detection, a log download with a countdown and a try of the
// stoppage keypad. OK stores only the groups that changed.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class CProductivityLink;
class ConfigItem;
class QComboBox;
class QPushButton;
class QTimer;

class CProductivityMonitoringSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kCountdown = 15;

    explicit CProductivityMonitoringSetupDialog(QWidget* parent = nullptr);

    void setConfig(ConfigItem* node, CProductivityLink* link);
    bool settingsChanged() const { return m_changed; }
    QTimer* Timer() const { return m_pTimer; }

public slots:
    void onOkay();
    void onCancel();
    void buttonEnableVerdalCCT_toggled(bool on);
    void buttonRequest_toggled(bool on);
    void buttonTestUI_clicked();
    void timerTick();
    void languageChange();

protected:
    // The outcome of a download (a one-button box).
    virtual void ShowOutcome(bool warning, const QString& text);

private:
    QComboBox* Combo(const char* name, const QStringList& items, const QRect& place);
    QPushButton* Toggle(const char* name, const QRect& place);
    CLineEditX* Value(const char* name, const QString& prompt, const QRect& place, int units, double upper);

    ConfigItem* m_pNode = nullptr;
    CProductivityLink* m_pLink = nullptr;
    QComboBox* m_pPort;
    QComboBox* m_pBaud;
    QComboBox* m_pParity;
    QComboBox* m_pDataBits;
    QComboBox* m_pStopBits;
    QComboBox* m_pProductiveWhen;
    QPushButton* m_pCct;
    QPushButton* m_pRequest;
    QPushButton* m_pGga;
    QPushButton* m_pVtg;
    QPushButton* m_pCancel;
    QPushButton* m_pTestUI;
    QPushButton* m_pOk;
    CLineEditX* m_pRateOpen;
    CLineEditX* m_pRateClosed;
    CLineEditX* m_pMinimumSpeed;
    CLineEditX* m_pMaximumStoppage;
    QList<QWidget*> m_localDetection;
    QTimer* m_pTimer;
    int m_countdown = 0;
    int m_lastPage = 0;
    int m_pagesSeen = 0;
    bool m_changed = false;
    // As read at opening.
    int m_port = 1, m_baud = 2, m_dataBits = 3, m_parity = 0, m_stopBits = 0, m_productiveWhen = 1;
    double m_rateOpen = 2, m_rateClosed = 10, m_minimumSpeed = 1.4, m_maximumStoppage = 15;
    bool m_cct = true, m_gga = true, m_vtg = true;
};

#endif
