#ifndef CORE_RECEIVER_RAWSERIALDATADIALOG_H
#define CORE_RECEIVER_RAWSERIALDATADIALOG_H

// The raw bytes through one serial port (P4 or P5), as text or hexadecimal:
// received bytes in green, sent bytes in red, with a green LED on the
// capture button that blinks while bytes arrive. The form is the port
// thread's monitor while it lives: the port thread drops the bytes into two
// 1024-byte rings, the GUI thread makes lines of them every 10 ms. The view
// keeps 64 lines; the 64th stops the capture until the button is pressed
// again.
//
// What the port thread reads of the form (which port is watched, whether
// its capture is on, the activity flags) is held in atomics; the rings have
// their own locks. The port's monitor is cleared before the rings go.

#include "core/Receiver/DiagnosticsDialog.h"

#include <QIcon>
#include <QString>
#include <QTextCharFormat>
#include <QTimer>

#include <atomic>
#include <climits>
#include <memory>

class CRingBuffer;
class QPushButton;
class QTextEdit;

class CRawSerialDataDialog : public CDiagnosticsDialog
{
    Q_OBJECT

public:
    static constexpr int kRingBytes = 1024;
    static constexpr int kMaxLines = 64;
    static constexpr int kDisplayMs = 10;
    static constexpr int kLedMs = 100;
    static constexpr int kNotMonitored = INT_MAX;

    explicit CRawSerialDataDialog(QWidget* parent = nullptr, const char* name = "CRawSerialDataDialog");
    ~CRawSerialDataDialog() override;

    void monitorPort(int portNumber);

    // The port thread's calls.
    void DataSent(const char* data, int count, int portNumber) override;
    void DataReceived(const char* data, int count, int portNumber) override;

    const QString& receivedLine() const { return m_receivedLine; }
    const QString& sentLine() const { return m_sentLine; }
    bool ledLit(int portNumber) const { return portNumber == 0 ? m_p4Led : m_p5Led; }

public slots:
    void onCloseButton();
    void onToggleHexButton(bool toggled);
    void onToggleAsciiButton(bool toggled);
    void captureP4();
    void captureP5();
    void updateString(CRingBuffer* buffer, QString& str);
    void updateLEDs();
    void update();
    void textUpdated();
    void languageChange();

private:
    void stopMonitoring();
    void StopCapture();
    void NoteCaptureStates();
    void Capture(bool p4);

    std::unique_ptr<CRingBuffer> m_pReceived;
    std::unique_ptr<CRingBuffer> m_pSent;
    QString m_receivedLine;
    QString m_sentLine;
    std::atomic<int> m_p4Port{kNotMonitored};
    std::atomic<int> m_p5Port{kNotMonitored};
    std::atomic<bool> m_p4CaptureOn{false};
    std::atomic<bool> m_p5CaptureOn{false};
    std::atomic<bool> m_p4Activity{false};
    std::atomic<bool> m_p5Activity{false};
    bool m_p4Led = false;
    bool m_p5Led = false;
    bool m_hex = false;
    CPortThread* m_pMonitored = nullptr;
    QTextCharFormat m_receivedFormat;
    QTextCharFormat m_sentFormat;
    QIcon m_greenLed;
    QIcon m_greyLed;
    QTimer m_displayTimer;
    QTimer m_ledTimer;

    QTextEdit* m_pText;
    QPushButton* m_pAscii;
    QPushButton* m_pHex;
    QPushButton* m_pP4;
    QPushButton* m_pP5;
    QPushButton* m_pOk;
};

#endif
