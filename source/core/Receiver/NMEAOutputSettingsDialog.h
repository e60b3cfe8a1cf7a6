#ifndef CORE_RECEIVER_NMEAOUTPUTSETTINGSDIALOG_H
#define CORE_RECEIVER_NMEAOUTPUTSETTINGSDIALOG_H

// The stored settings of the raw NMEA output that the steering controller
// produces: the message rate (0 Off), the baud rate and which of GGA, GSA,
// GST, VTG and ZDA are sent. The form only edits the preferences (group
// "GPSReceiver"); OK writes them back, Cancel leaves them. While the rate is
// Off the sentence buttons and the baud list are disabled but keep their
// states, which OK stores as well.

#include "core/GUI/BaseDialog.h"

class QLabel;
class QListWidget;
class QPushButton;
class QGroupBox;

class CNMEAOutputSettingsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // The sentences' slots among the preferences' output enables.
    static constexpr int kSlotGGA = 1;
    static constexpr int kSlotVTG = 3;
    static constexpr int kSlotGSA = 5;
    static constexpr int kSlotZDA = 6;
    static constexpr int kSlotGST = 11;

    explicit CNMEAOutputSettingsDialog(QWidget* parent = nullptr, const char* name = "CNMEAOutputSettingsDialog");
    ~CNMEAOutputSettingsDialog() override;

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onListBaudRateSelectionChanged();
    void onListMessageRateSelectionChanged();
    void onButtonGGA();
    void onButtonGSA();
    void onButtonGST();
    void onButtonVTG();
    void onButtonZDA();
    void languageChange();

private:
    enum { eGGA, eGSA, eGST, eVTG, eZDA, eSentenceCount };
    void setUp();
    void EnableChoices();

    int m_baudIndex = 2;
    int m_rateIndex = 0;
    bool m_enabled[eSentenceCount] = {};

    QLabel* m_pRateLabel;
    QListWidget* m_pRateList;
    QLabel* m_pBaudLabel;
    QListWidget* m_pBaudList;
    QLabel* m_pMessagesLabel;
    QGroupBox* m_pGroup;
    QPushButton* m_pSentence[eSentenceCount];
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

#endif
