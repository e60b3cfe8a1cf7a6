#ifndef PLUGINS_SYSTEM_SYSTEMDIAGNOSTICSDIALOG_H
#define PLUGINS_SYSTEM_SYSTEMDIAGNOSTICSDIALOG_H

// The display's hardware at work, opened modally by the System plugin's
// Diagnostics: the bytes sent and received on P4 and P5 since the form
// opened (or since a raw data view closed), the devices online on each CAN
// bus, the free memory and the free space of the internal storage and the
// data card, refreshed once a second. From it the raw data view of either
// port and the advanced system form open.
//
// The port threads call the traffic callbacks: the counters are atomics,
// and the byte labels follow on each refresh (one repaint a tick however
// many blocks came). The CAN
// device lists are read as a snapshot taken under the port's lock; a device
// marked offline is counted again on a later refresh once its address claim
// has come in, so a refresh never waits for the bus.

#include "core/GUI/BaseDialog.h"
#include "platform/PortListeners.h"

#include <atomic>
#include <functional>
#include <vector>

class CanPort;
class CanRemoteDevice;
class QLabel;
class QPushButton;
class QTimer;

class SystemDiagnosticsDialog : public CBaseDialog, public IPortMonitor
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 1000;
    // A bus's count is of the devices heard (any frame, a claim too) in the
    // last kSilentSeconds whole seconds. One quiet for longer is marked
    // offline and asked for its address claim; it counts until the next
    // refresh, by which a device still there has answered.
    static constexpr int kSilentSeconds = 5;
    static constexpr int kPorts = 2;
    static constexpr int kBuses = 2;

    // What the form needs of the port threads and the raw data view, which
    // live above the plugins; the program installs them.
    struct SCalls
    {
        // Makes the form (null: nothing) the traffic monitor of the port
        // (0 P4, 1 P5), also of a port another user holds.
        std::function<void(int port, IPortMonitor* monitor)> setPortMonitor;
        // The CAN stack of bus 0 (CAN A) or 1 (CAN B), or null.
        std::function<CanPort*(int bus)> canPort;
        // Runs the raw data view of the port modally (it is the port's
        // monitor while it runs and clears it when it closes).
        std::function<void(int port)> runRawView;
    };
    static void SetCalls(const SCalls& calls);

    explicit SystemDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~SystemDiagnosticsDialog() override;

    // IPortMonitor, on the port threads.
    void DataSent(const char* data, int count, int portNumber) override;
    void DataReceived(const char* data, int count, int portNumber) override;

    virtual void UpdateMemory();
    virtual void UpdateExternalDiskSpace();
    virtual void UpdateInternalDiskSpace();

    int SentCount(int port) const;
    int ReceivedCount(int port) const;
    // Label updates made for traffic (each one covers every block that came
    // in since the previous refresh).
    int TrafficUpdates() const { return m_trafficUpdates; }
    QTimer* RefreshTimer() const { return m_pTimer; }

public slots:
    virtual void init();
    virtual void destroy();
    virtual void onOkClick();
    virtual void onViewP4ButtonClick();
    virtual void onViewP5ButtonClick();
    virtual void advancedButton_clicked();
    virtual void timerHandler();
    virtual void languageChange();

private:
    enum { eP4Received, eP4Sent, eP5Received, eP5Sent, eCounters };
    void Count(int counter, int count);
    void ShowTraffic();
    void CountDevices(int bus);
    void ViewPort(int port);

    std::atomic<int> m_counters[eCounters];
    // Bit per counter: changed since its label was last set.
    std::atomic<unsigned> m_changed{0};
    int m_trafficUpdates = 0;
    QTimer* m_pTimer = nullptr;

    QLabel* m_pCaptions[eCounters];
    QLabel* m_pValues[eCounters];
    QLabel* m_pCanCaptions[kBuses];
    QLabel* m_pCanValues[kBuses];
    // Per bus: the quiet devices asked for their claim and not heard since.
    std::vector<const CanRemoteDevice*> m_askedDevices[kBuses];
    QLabel* m_pMemoryCaption;
    QLabel* m_pMemory;
    QLabel* m_pInternalCaption;
    QLabel* m_pInternal;
    QLabel* m_pExternalCaption;
    QLabel* m_pExternal;
    QPushButton* m_pViewP4;
    QPushButton* m_pViewP5;
    QPushButton* m_pAdvanced;
    QPushButton* m_pOk;
};

#endif
