#ifndef PLUGINS_GDCONTROL_VALVEMODULE_H
#define PLUGINS_GDCONTROL_VALVEMODULE_H

// The driver of a levelling valve module on CAN: valve commands for up to
// three channels, the type query used to tell the module kinds apart, the
// decoding of what the module sends back (feedback, type reply) and the
// short set-up exchange each module kind needs (laid out by the kind's
// driver, run here either in steps from a caller's cycle or blocking).
//
// Commands may come from the controller thread and the GUI thread at once:
// the last-command slots and the last output are atomic values.

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CanMessage;
class CanRemoteDevice;

class CValveModule
{
public:
    static constexpr int VID_MAX = 3;
    static constexpr int kValvePgn = 0xFE31;      // + the valve channel
    static constexpr int kTypeQueryPgn = 0xFFCA;
    static constexpr int kSetupPgn = 0xEF00;
    static constexpr int kSoftwareIdPgn = 0xFEDA;
    static constexpr std::uint8_t kSetupTag = 210;
    static constexpr std::uint8_t kTypeQueryCode = 34;
    static constexpr int kPriority = 6;
    static constexpr int kCommsTimeoutMs = 1000;
    // Empty waits of a set-up step before it fails, each of one cycle.
    static constexpr int kSetupWaits = 20;
    static constexpr int kSetupWaitMs = 10;

    // A monotonic millisecond clock (the CAN clock unless a test gives one).
    using Clock = std::int64_t (*)();
    static std::int64_t DefaultClock();

    // One set-up step: the command sent and the acknowledgements that
    // count for it (the first four data bytes).
    struct SSetupStep {
        std::array<std::uint8_t, 4> command;
        std::vector<std::array<std::uint8_t, 4>> acks;
    };
    enum ESetupState { eSetupRunning = 0, eSetupDone = 1, eSetupFailed = 2 };

    explicit CValveModule(CanRemoteDevice* device, Clock clock = nullptr);
    virtual ~CValveModule();
    CValveModule(const CValveModule&) = delete;
    CValveModule& operator=(const CValveModule&) = delete;

    virtual QString getInterfaceName();
    // Stores the interface type and runs the set-up exchange to its end
    // (blocking, up to 200 ms per step); true when every step was answered.
    virtual bool setInterfaceType(int type);
    virtual int getType() { return 0; }
    virtual QString getModelName();
    virtual QStringList getInterfaceNames();
    // Takes every queued message of the module and checks its silence.
    virtual void service();
    virtual void setValveOutput(double percent, int valveID, bool enable);
    virtual double getLastCommand(int valveID, bool clear);
    virtual bool isConnected();
    virtual bool setValveInverted(bool inverted);

    // The set-up exchange in steps: BeginSetup stores the type and sends
    // nothing yet; each PollSetup (one per cycle of about 10 ms) sends,
    // takes acknowledgements or counts an empty wait.
    void BeginSetup(int type);
    ESetupState PollSetup();

    void sendTypeQuery();
    void requestSoftwareId();
    int getReportedType() const { return m_reportedType.load(); }
    double getFeedbackValue() const { return m_feedbackValue.load(); }
    int getFeedbackDirection() const { return m_feedbackDirection.load(); }
    int getOutputDirection() const { return m_outputDirection.load(); }
    int getOutputMagnitude() const { return m_outputMagnitude.load(); }
    bool isValveInverted() const { return m_valveInverted.load(); }
    CanRemoteDevice* getDevice() const { return m_device; }
    // The type a reply byte stands for (0 for an unknown one).
    static int TypeOfReply(std::uint8_t code);

protected:
    // The driver's set-up for an interface type: stores the type and lays
    // out its steps. Returns false for a driver without set-up (the base).
    virtual bool PrepareSetup(int type, std::vector<SSetupStep>& steps);
    static SSetupStep Step(std::uint8_t parameter, std::uint8_t value);
    void setInverted(bool inverted) { m_valveInverted.store(inverted); }
    void Decode(const CanMessage& message);

    int m_interfaceType = 0; // the drivers' selected interface type

private:
    std::atomic<int> m_outputDirection{0};
    std::atomic<int> m_outputMagnitude{0};
    std::atomic<double> m_feedbackValue{0.0};
    std::atomic<int> m_feedbackDirection{0};
    CanRemoteDevice* m_device;
    std::atomic<bool> m_valveInverted{false};
    Clock m_clock;
    std::int64_t m_lastMessageMs;
    std::atomic<int> m_reportedType{0};
    std::atomic<double> m_lastCommand[VID_MAX];
    std::atomic<bool> m_connected{false};
    bool m_timeoutLogged = false;

    // The set-up exchange under way.
    std::vector<SSetupStep> m_setupSteps;
    std::size_t m_setupIndex = 0;
    int m_setupWaits = 0;
    bool m_setupSent = false;
    ESetupState m_setupState = eSetupDone;
};

#endif
