#ifndef CORE_RECEIVER_PORTSETTINGSDIALOG_H
#define CORE_RECEIVER_PORTSETTINGSDIALOG_H

// A serial port's baud rate, parity, data bits and stop bits picked from four
// lists. The caller presets the four list indices, runs the form and reads
// them back on Accepted; they are the codes CPortThread::SetSerialParameters
// takes. The form itself stores and sends nothing.

#include "core/GUI/BaseDialog.h"

class QLabel;
class QListWidget;
class QPushButton;

class CPortSettingsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CPortSettingsDialog(QWidget* parent = nullptr, const char* name = "CPortSettingsDialog");
    ~CPortSettingsDialog() override;

    void setPortSettings(int baudRate, int parity, int dataBits, int stopBits);

public slots:
    // -1 for a list without a current item.
    void getPortSettings(int& riBaudRate, int& riParity, int& riDataBits, int& riStopBits) const;
    void onOkay();
    void onCancel();
    void languageChange();

private:
    QLabel* m_pBaudLabel;
    QListWidget* m_pBaud;
    QLabel* m_pParityLabel;
    QListWidget* m_pParity;
    QLabel* m_pDataBitsLabel;
    QListWidget* m_pDataBits;
    QLabel* m_pStopBitsLabel;
    QListWidget* m_pStopBits;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

#endif
