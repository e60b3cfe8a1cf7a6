#ifndef TESTS_WSMPERSONA_H
#define TESTS_WSMPERSONA_H

// A product-control working-set master on the test hub: it claims an
// address with its NAME (manufacturer 15, function 128, vehicle system 4, 5
// or 6), answers value requests from a table of values (system model,
// module count, each module's identity, firmware and capabilities, and
// whatever the test puts there), stores and echoes each set, keeps every
// request, interval, threshold, heartbeat and machine-speed message it was
// sent, and sends reports (values, alarms) when the test asks.
//
// Faults on demand: a set of a DDI echoed with another value or not echoed
// at all, a master silent on process data while its address claims go on,
// or one that is mute altogether.
//
// It runs on the hub's thread; its settings and records are guarded, so a
// test sets and reads them from its own thread.

#include "CanHub.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

// One process-data message as the persona saw or sent it.
struct SWsmMessage
{
    int command = 0;
    int element = 0;
    int subElement = 0;
    int ddi = 0;
    std::uint32_t value = 0;
    std::uint8_t source = 0;

    static SWsmMessage Decode(const std::uint8_t data[8]);
    void Encode(std::uint8_t data[8]) const;
};

class CWsmPersona : public ICanHubNode
{
public:
    struct Settings
    {
        int vehicleSystem = 4;
        std::uint8_t address = 0x80;
        std::uint32_t identity = 0x2468;
        int model = 8;       // system model (DDI 0xF206 low byte)
        int hardware = 2;    // hardware type (DDI 0xF206 bits 16-31)
        std::uint32_t masterSerial = 0x012345;
        int firmwareMajor = 3;
        int firmwareMinor = 80;
        bool answerRequests = true;
        // The bus priority of the persona's process-data frames.
        int priority = 7;
        // After its reset command (0xF008 = 4321 on element 0, sub-element
        // 14) the master is silent this long on the CAN clock, then talks
        // again.
        int resetSilenceMs = 4000;
    };
    enum EEcho { eEchoNormal = 0, eEchoSilent = 1, eEchoMismatch = 2 };

    CWsmPersona(CCanHub& hub, int bus, const Settings& settings);
    CWsmPersona(CCanHub& hub, int bus);
    ~CWsmPersona() override;

    void Claim();
    std::uint8_t Address() const { return m_s.address; }
    std::uint64_t Name() const;

    // ---- The working set (answered on requests) -------------------------
    // Module 1 is the master module (type 0) with no rows until set.
    // Modules are numbered from 1; capabilities are packed words
    // (count | first << 8 | other << 16 | max << 24).
    void SetModule(int number, int type, std::uint32_t serial, int rows);
    void SetCapability(int number, int ddi, std::uint32_t packed);
    void SetModuleCount(int count);
    void SetModel(int model, int hardware = 2);
    void SetValue(int element, int subElement, int ddi, std::uint32_t value);
    bool GetValue(int element, int subElement, int ddi, std::uint32_t& value);

    // ---- Faults ----------------------------------------------------------
    // The echo of sets of one DDI (-1: every DDI); a silent DDI's value
    // requests go unanswered too, a mismatching one keeps and reports the
    // mismatch value.
    void SetEcho(int ddi, EEcho mode, std::uint32_t mismatchValue = 0);
    // Silent: no process data at all (address claims go on). Mute: nothing.
    void SetSilent(bool silent);
    void SetMute(bool mute);
    // DDIs whose sets are packed words: a 0xFF byte leaves the stored byte.
    void SetPackedDDI(int ddi, bool packed);

    // ---- Reports from the master ----------------------------------------
    void SendValue(int element, int subElement, int ddi, std::uint32_t value);
    // Row states (DDI 0xE300) of rows firstRow..lastRow, one message each.
    void SendRowBurst(int firstRow, int lastRow, std::uint32_t value);
    // The clutch (dry) or boom (wet) section states reported so far, one
    // for each mask the display set.
    std::vector<std::uint32_t> SectionStates(bool wet);
    void SendAlarm(int number) { SendValue(0, 1, 0xF000, static_cast<std::uint32_t>(number)); }
    // Sends the values whose measurement interval has come round (the
    // display's intervals, on the CAN clock); the test calls it each step.
    void Tick();
    // Any frame from the master (for example a non-process-data one).
    void SendFrame(std::uint8_t pf, std::uint8_t ps, const std::vector<std::uint8_t>& data);

    // ---- A ground speed sensor of a known constant ------------------------
    // The master counts its pulses from the display's start of a ground
    // speed calibration (0xF008 = 1001 on element 0, sub-element 14) until
    // the stop (1002), whole pulses only, and holds the count as its value
    // 0xE213 of element 0, sub-element 22 (reported at the display's interval).
    void SetSpeedSensorConstant(double pulsesPer100m);
    // The vehicle moved this far (metres) since the last call.
    void MoveSpeedSensor(double metres);
    bool IsCountingPulses();

    // ---- The module setup commands -------------------------------------------
    // A move (0xE405 on element 4: sub-element a, value b) swaps the values
    // of modules a and b; an auto-config (0xF001 = 1000 on element 0,
    // sub-element 2) is reported running (1), then done (0), unless 0xF001
    // is silenced; the reset command silences the master for a while.
    int ResetCount();
    bool IsResetting();

    // ---- Records -----------------------------------------------------------
    std::vector<SWsmMessage> Received();
    std::vector<SWsmMessage> Received(int command);
    // Sets (command 3) of one target, in order.
    std::vector<std::uint32_t> SetsOf(int element, int subElement, int ddi);
    int CountOf(int command, int element, int subElement, int ddi);
    int HeartbeatCount();
    // Every frame of the bus the persona saw from other nodes, whatever its
    // kind (cleared with the records).
    int FrameCount();
    // The frames the persona sent (also cleared with the records).
    int SentFrameCount();
    // Machine Selected Speed messages (8 data bytes each).
    std::vector<std::vector<std::uint8_t>> SpeedMessages();
    void ClearRecords();
    // Waits (real time) until the predicate over the records holds.
    bool WaitFor(const std::function<bool(const std::vector<SWsmMessage>&)>& done, int timeoutMs = 5000);
    std::uint8_t DisplayAddress();

    void OnFrame(CCanHub& hub, const CanHubFrame& frame) override;

private:
    using Key = std::tuple<int, int, int>; // element, sub-element, DDI

    void Frame(std::uint8_t pf, std::uint8_t ps, const std::vector<std::uint8_t>& data, int priority);
    void SendLocked(const SWsmMessage& m, std::uint8_t to);
    void ClaimLocked();
    void OnProcessData(const SWsmMessage& m, std::uint8_t from);
    void SwapModulesLocked(int a, int b);
    void OnModuleSetupCommand(const SWsmMessage& m, std::uint8_t from);

    CCanHub& m_hub;
    const int m_bus;
    int m_number = -1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    Settings m_s;
    std::map<Key, std::uint32_t> m_values;
    struct SInterval
    {
        std::uint32_t periodMs = 0;
        std::uint64_t lastMs = 0;
    };
    std::map<Key, SInterval> m_intervals;
    std::map<int, std::pair<EEcho, std::uint32_t>> m_echo;
    std::set<int> m_packed;
    bool m_silent = false;
    bool m_mute = false;
    std::uint8_t m_display = 0xFE;
    std::vector<SWsmMessage> m_received;
    std::vector<std::vector<std::uint8_t>> m_speed;
    int m_heartbeats = 0;
    int m_frames = 0;
    int m_framesSent = 0;
    double m_sensorConstant = 0.0;
    double m_sensorMetres = 0.0;
    bool m_counting = false;
    std::vector<std::uint32_t> m_sectionStates[2];
    int m_resets = 0;
    std::uint64_t m_silentUntilMs = 0;
};

#endif
