#ifndef TESTS_SCREENS_SCREENRIGS_H
#define TESTS_SCREENS_SCREENRIGS_H

// The controllers behind the forms the screens walk opens, answering as in
// the cab, each made on first use and gone at the end of the test:
// - the product-control plugin with its manager on the CAN test hub, where
//   the working-set master persona (a four-channel planter master with the
//   24 row sensors of the set-up's planter on its master module and a row
//   module, and its supply voltages; for a screen that needs another, that
//   test's set-up on top) and the tractor's ECU answer, on the
//   fake CAN clock that a timer of the GUI thread moves on 10 ms a
//   millisecond;
// - the Swiftarm boom controller's driver with the controller on the CAN
//   test hub (its identification, rate switch, pressure, flow and valve
//   states as a sprayer's), on the fake CAN clock, three times real time;
// - a steering manager wired to the scripted steering controller (a
//   tractor's, with its calibration record, its model and its readings),
//   its tasks run by a timer on a test port clock, 10 ms a millisecond, and
//   (where a form shows them) the fixes of its receiver.
// For the run screen's walk, with the program's own CAN manager and serial
// ports: the same master on the hub (CPlanterMasterOnTheBus) and the same
// controller script (CSteeringRig::Script) behind a pseudo-terminal.
// The forms the plugins open modally are opened by the plugins' own
// actions (OpenedBy).

#include "KeltoCanSteps.h"
#include "ScreenSetUp.h"
#include "CalibrationHubSupport.h"
#include "SteeringTestSupport.h"

#include "CanHub.h"
#include "CanPersonas.h"
#include "GuiHarness.h"
#include "WsmPersona.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/Guidance/GPSData.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfig.h"
#include "core/System.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/PluginServices.h"
#include "ratecontrol/VRNalve.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ScreenRigs {

// ---- product control -------------------------------------------------------

inline std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

// The tractor's ECU beside the master: its software identification.
inline const char* const kTractorIdentification = "TECU*2.10*";

// Each channel's valve calibration as a tuned master holds it: the
// thirteen parameters on the channel element (2), sub-element channel + 1,
// gains in millionths, the PWM limits and ramp and the cycles packed.
inline void SetTunedCalibration(CWsmPersona& master)
{
    constexpr int kChannelElement = 2;
    auto millionths = [](double value) { return static_cast<std::uint32_t>(value * 1000000.0); };
    for (int channel = 0; channel < 4; ++channel) {
        const int sub = channel + 1;
        master.SetValue(kChannelElement, sub, 0xE220, millionths(1.25));
        master.SetValue(kChannelElement, sub, 0xE221, millionths(0.15));
        // min PWM 20, max PWM 95, ramp 2.50
        master.SetValue(kChannelElement, sub, 0xE222, 20u | (95u << 8) | (250u << 16));
        master.SetValue(kChannelElement, sub, 0xE223, millionths(0.45));
        master.SetValue(kChannelElement, sub, 0xE224, millionths(0.12));
        master.SetValue(kChannelElement, sub, 0xE225, millionths(0.3));
        // start cycles 3, start delay 5, delay cycles 2
        master.SetValue(kChannelElement, sub, 0xE226, 3u | (5u << 8) | (2u << 16) | 0xFF000000u);
        master.SetValue(kChannelElement, sub, 0xE227, millionths(1.0));
        master.SetValue(kChannelElement, sub, 0xE228, millionths(0.8));
    }
}

// The four-channel planter master of the walk's set-up.
inline CWsmPersona::Settings PlanterMaster()
{
    CWsmPersona::Settings settings;
    settings.model = 0;
    settings.hardware = 0;
    settings.masterSerial = ScreenSetUp::kMasterSerial;
    return settings;
}

// Its modules as the set-up has them (the master module and the row module,
// the planter's row sensors between them), its tuned calibration and the
// supply voltages it measures (system element, sub-elements 208 to 211, in
// millivolts): solenoid and ECU supply from the tractor's 13.8 V, the
// sensors' own 8.1 V and a ground 0.05 V off the frame's; and what its
// hoppers and tank hold.
inline void SetUpPlanterMaster(CWsmPersona& master)
{
    master.SetModel(0, 0);
    master.SetModuleCount(2);
    master.SetModule(1, 0, ScreenSetUp::kMasterSerial, ScreenSetUp::kMasterModuleRows);
    master.SetModule(2, 1, ScreenSetUp::kRowModuleSerial, ScreenSetUp::kRowModuleRows);
    SetTunedCalibration(master);
    constexpr int kSystemElement = 0;
    const std::pair<int, std::uint32_t> voltages[] = {{208, 13800u}, {209, 13700u}, {210, 8100u}, {211, 50u}};
    for (const auto& [sub, millivolts] : voltages)
        master.SetValue(kSystemElement, sub, 0xF202, millivolts);
    // What each channel's hopper or tank holds (material element, DDI 78,
    // 72 or 75 by product, in seeds, mL and g): 1450 kS of corn, 850 L of
    // starter, 1850 kg of the blend and 410 kg of cover mix.
    constexpr int kMaterialElement = 1;
    const std::pair<int, std::uint32_t> contents[] = {{78, 1450000u}, {72, 850000u}, {75, 1850000u}, {75, 410000u}};
    int sub = 1;
    for (const auto& [ddi, content] : contents)
        master.SetValue(kMaterialElement, sub++, ddi, content);
}

// The master module's hopper sensors (of at most five) and accessory speed
// sensors (of at most two) as the master reports them (count | first << 8 |
// max << 24), with the set-up that names them (ScreenSetUp::
// PlanterSensorsFitted); the display sets only their counts (0xFF in the
// bytes it leaves).
inline void SetUpPlanterSensors(CWsmPersona& master)
{
    ScreenSetUp::PlanterSensorsFitted();
    master.SetCapability(1, 0xE407, ScreenSetUp::kMasterHoppers | (1u << 8) | (5u << 24));
    master.SetCapability(1, 0xE408, ScreenSetUp::kMasterRpmSensors | (1u << 8) | (2u << 24));
    master.SetPackedDDI(0xE407, true);
    master.SetPackedDDI(0xE408, true);
}

// A value of the planter's master: its element, sub-element, DDI and value.
struct SPlanterValue
{
    int element, sub, ddi;
    std::uint32_t value;
};

// The implement down on its lift switch (system element, sub-element 201,
// DDI 141: 1) and the ground speed of its radar (sub-element 202, DDI
// 0xF200: the source, 2 "Digital Freq", and mm/s in the high word, 8.5
// km/h).
inline constexpr SPlanterValue kPlanterDownAtSpeed[] = {
    {0, 201, 141, 1u},
    {0, 202, 0xF200, 2u | (2361u << 16)},
};

// The planter planting as its master reports it to the run screen, each
// value kept for the display's requests, intervals and change thresholds:
// every channel on (state word 0xE20F, bits 0-1 = 1) near its target rate
// (set-point DDI 11, 1 or 6 and actual 12, 2 or 7 in the wire units of
// ISO 11783-11: 0.001 seeds/m², 0.01 mm³/m², mg/m²) with the flow that rate
// gives on the 24-row planter (18.29 m) at 8.5 km/h (43.2 m²/s) and its
// total; its hoppers and speed sensors;
// the implement down, the average
// population (0.01 of a kS/ha), the highest (row 7) and lowest (row 19) rows
// with their populations, and every row sown on channel 1 (status 1, the
// channel in bits 13-15, the bar at 100 % in bits 24-31).
inline void SetPlanterPlanting(CWsmPersona& master)
{
    constexpr int kSystemElement = 0;
    constexpr int kChannelElement = 2;
    constexpr int kRowElement = 3;
    const struct
    {
        int setpointDdi, rateDdi, flowDdi, totalDdi;
        std::uint32_t setpoint, rate, flow, total;
    } channels[] = {
        // Corn 2210: 84.0 kS/ha asked, 83.6 sown, 361 seeds/s.
        {11, 12, 47, 82, 8400u, 8360u, 361000u, 2350000u},
        // Starter: 140.3 L/ha asked, 139.8 applied, 36.2 L/min.
        {1, 2, 37, 80, 1403000u, 1398000u, 603700u, 412u},
        // Blend 11-52: 168.1 kg/ha asked, 167.5 applied.
        {6, 7, 42, 81, 16810u, 16750u, 723300u, 1240u},
        // Cover mix: 33.6 kg/ha asked, 33.4 sown.
        {6, 7, 42, 81, 3360u, 3340u, 144200u, 248u},
    };
    int sub = 1;
    for (const auto& channel : channels) {
        master.SetValue(kChannelElement, sub, 0xE20F, 1u);
        master.SetValue(kChannelElement, sub, 0xE21E, 0u);
        master.SetValue(kChannelElement, sub, channel.setpointDdi, channel.setpoint);
        master.SetValue(kChannelElement, sub, channel.rateDdi, channel.rate);
        master.SetValue(kChannelElement, sub, channel.flowDdi, channel.flow);
        master.SetValue(kChannelElement, sub, channel.totalDdi, channel.total);
        ++sub;
    }
    for (const SPlanterValue& value : kPlanterDownAtSpeed)
        master.SetValue(value.element, value.sub, value.ddi, value.value);
    master.SetValue(kSystemElement, 200, 12, 8360u);
    // Its hoppers above their low marks (level code 0, bits 0-1; the sensor
    // reading, 1 in bits 2-3), the meters' shaft at 45 rpm and the vacuum
    // fan at 4150 rpm (hundredths).
    constexpr int kHopperElement = 5;
    constexpr int kRpmElement = 7;
    for (int hopper = 1; hopper <= ScreenSetUp::kMasterHoppers; ++hopper)
        master.SetValue(kHopperElement, hopper, 0xE502, 1u << 2);
    master.SetValue(kRpmElement, 1, 0xE212, 4500u);
    master.SetValue(kRpmElement, 2, 0xE212, 415000u);
    constexpr int kHighRow = 7;
    constexpr int kLowRow = 19;
    master.SetValue(kSystemElement, 204, 0xF201, (std::uint32_t(kHighRow) << 8) | std::uint32_t(kLowRow));
    for (int row = 1; row <= ScreenSetUp::kPlanterRows; ++row) {
        const std::uint32_t population = row == kHighRow ? 8610u : row == kLowRow ? 8120u : 8360u;
        master.SetValue(kRowElement, row, 12, population);
        master.SetValue(kRowElement, row, 0xE300, 1u | (1u << 13) | (100u << 24));
    }
}

// The planter at work as its master reports it: the implement down and the
// ground speed of its radar (kPlanterDownAtSpeed) sent at once, and each
// channel's drive as the
// diagnostics ask for it (channel element, sub-element channel + 1): PWM in
// tenths of a per cent (0xE210), the sensor's frequency in Hz (0xE211), the
// drive's RPM in hundredths (0xE212), its pulse count (0xE213) and the raw
// rate in ten-thousandths (0xE214), besides its rates and rows as it plants.
// The values are sent once and kept for the display's requests.
inline void SetPlanterAtWork(CWsmPersona& master)
{
    SetPlanterPlanting(master);
    constexpr int kChannelElement = 2;
    for (const SPlanterValue& value : kPlanterDownAtSpeed)
        master.SendValue(value.element, value.sub, value.ddi, value.value);
    // Seed meter, liquid pump, fertiliser and cover-seed meters.
    const struct
    {
        std::uint32_t pwm, frequency, rpm, pulses, raw;
    } drives[] = {
        {465, 230, 2875, 1840, 83600},
        {385, 96, 41200, 5230, 14030},
        {520, 48, 1420, 612, 16810},
        {315, 22, 685, 288, 3360},
    };
    int sub = 1;
    for (const auto& drive : drives) {
        master.SetValue(kChannelElement, sub, 0xE210, drive.pwm);
        master.SetValue(kChannelElement, sub, 0xE211, drive.frequency);
        master.SetValue(kChannelElement, sub, 0xE212, drive.rpm);
        master.SetValue(kChannelElement, sub, 0xE213, drive.pulses);
        master.SetValue(kChannelElement, sub, 0xE214, drive.raw);
        ++sub;
    }
}

// The system's own CAN manager polls the one J1939 stack of the process and
// its device table, which the rig's manager takes over on the test hub: it
// is stopped for the rest of the screen's test, so that only the rig's
// manager reaches the bus and no thread uses a device the rig deletes.
struct SSystemCanStopped
{
    SSystemCanStopped()
    {
        if (CPortManager* ports = CSystem::getPortManager())
            if (CanManager* can = ports->GetCanManager())
                can->StopAndWait(-1);
    }
};

class CProductControlRig
{
public:
    // What a screen's test sets up beyond the walk's planter master, on
    // the master and in the store, before the plugin starts (as the
    // display finds them when it starts): nothing for the walk's own.
    using SetUp = std::function<void(CWsmPersona&)>;

    explicit CProductControlRig(SetUp setUp = {})
        : m_setUp(std::move(setUp)),
          m_master(m_hub, 1, PlanterMaster()),
          m_tractor(m_hub, 1, CanTestName(77, 300, 134), CKelto::kTecuAddress, kTractorIdentification),
          m_plugin(&CanMs)
    {
    }
    ~CProductControlRig()
    {
        m_steps.stop();
        GuiHarness::CloseModals();
        m_plugin.stop();
        CKelto::SetCanManager(nullptr);
    }

    // The settings as the walk's set-up gives them, the master found, the
    // plugin started and its manager running; false (with the reason
    // logged) when the master was not reached.
    bool Start()
    {
        if (!m_hub.IsListening() || !m_hub.WaitForClients(0, 1) || !m_hub.WaitForClients(1, 1)) {
            ADD_FAILURE() << "the CAN manager did not reach the test hub";
            return false;
        }
        CKelto::SetCanManager(&m_can);
        SetUpPlanterMaster(m_master);
        m_tractor.Claim();
        m_master.Claim();
        ScreenSetUp::PlanterImplementCurrent();
        ScreenSetUp::ProductControlChannels();
        if (m_setUp)
            m_setUp(m_master);
        m_plugin.start();
        m_plugin.setActive(true);
        QObject::connect(&m_steps, &QTimer::timeout, [this] {
            m_master.Tick();
            KeltoStep(m_can, m_hub, m_plugin.Kelto());
        });
        m_steps.start(1);
        const bool running = GuiHarness::ProcessUntil(
            [this] { return m_plugin.HasManager() && m_plugin.Kelto().GetCommsState() == CKelto::eStateRunning; },
            ScaledTimeoutMs(30000));
        EXPECT_TRUE(running) << "the product-control manager did not reach its master (state "
                             << (m_plugin.HasManager() ? m_plugin.Kelto().GetCommsState() : -1) << ")";
        // Until the values asked at the start have come.
        GuiHarness::ProcessUntil(
            [this] {
                CKeltoLocker guard(m_plugin.Kelto().GetMutex());
                return m_plugin.Kelto().GetCheckListSize() == 0 && m_plugin.Kelto().GetRequestQueueSize() == 0;
            },
            ScaledTimeoutMs(10000));
        return running;
    }

    // The bus and its clock stand still while a form is judged (its values
    // stay as they came); then they go on.
    void Pause() { m_steps.stop(); }
    void Resume() { m_steps.start(1); }

    CKeltoPlugin& Plugin() { return m_plugin; }
    CKelto& Kelto() { return m_plugin.Kelto(); }
    CWsmPersona& Master() { return m_master; }

private:
    SetUp m_setUp;
    SSystemCanStopped m_systemCanStopped;
    SFakeCanClock m_clock;
    CCanHub m_hub;
    CanManager m_can;
    CWsmPersona m_master;
    CCanIdentifyingNode m_tractor;
    CKeltoPlugin m_plugin;
    QTimer m_steps;
};

// The planter master on the CAN test hub for the program's own CAN manager
// (on the real clock, as the program runs), planting with its hopper and
// speed sensors (put in the set-up made before it): it reports its values
// at the intervals the display asks, from a timer of the GUI thread.
class CPlanterMasterOnTheBus
{
public:
    CPlanterMasterOnTheBus()
        : m_master(m_hub, 1, PlanterMaster()),
          m_tractor(m_hub, 1, CanTestName(77, 300, 134), CKelto::kTecuAddress, kTractorIdentification)
    {
        SetUpPlanterMaster(m_master);
        SetUpPlanterSensors(m_master);
        SetPlanterPlanting(m_master);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { m_master.Tick(); });
        m_ticks.start(10);
    }
    // Claims its address once the program's CAN manager is on the hub.
    bool Claim()
    {
        if (!m_hub.IsListening() || !m_hub.WaitForClients(1, 1))
            return false;
        m_tractor.Claim();
        m_master.Claim();
        return true;
    }

    // The driver lifts the planter (to drive to refill) or lowers it again,
    // as its master reports it: raised, the work state 0 and every
    // channel's meter stopped (its rate and flow 0, kept for the display's
    // intervals); lowered, the work state down and each channel at its
    // rate and flow again as it plants.
    void LiftTheImplement(bool up)
    {
        constexpr int kChannelElement = 2;
        if (!up)
            SetPlanterPlanting(m_master);
        auto report = [this, up](int element, int sub, int ddi) {
            std::uint32_t value = 0;
            if (up)
                m_master.SetValue(element, sub, ddi, value);
            else
                m_master.GetValue(element, sub, ddi, value);
            m_master.SendValue(element, sub, ddi, value);
        };
        const SPlanterValue& workState = kPlanterDownAtSpeed[0];
        report(workState.element, workState.sub, workState.ddi);
        // Each channel's actual rate, then its flow (the seed meter's, the
        // starter's, the fertiliser's and the cover seed's).
        const struct
        {
            int sub, rateDdi, flowDdi;
        } channels[] = {{1, 12, 47}, {2, 2, 37}, {3, 7, 42}, {4, 7, 42}};
        for (const auto& channel : channels) {
            report(kChannelElement, channel.sub, channel.rateDdi);
            report(kChannelElement, channel.sub, channel.flowDdi);
        }
    }

private:
    CCanHub m_hub;
    CWsmPersona m_master;
    CCanIdentifyingNode m_tractor;
    QTimer m_ticks;
};

// ---- the Swiftarm boom controller --------------------------------------------

// The Swiftarm on the test hub, as on a sprayer: it answers the display's
// request for its identification, and a step of the rig sends what it
// reports while the display commands it: its rate switch on Rate 1, every
// boom switch on, its logging (master) switch as the driver has it (on
// until switched off), and while the master is on and the display gives a
// speed and opens valves, the valves it commands open, 276 kPa, the flow
// and the rate it applies (187.00 L/ha, near the 187.08 L/ha target the
// preferences give, on a 24 m boom at 9.5 km/h: 1185 mL/s). With the
// master off the boom is off: every valve closed, whatever the display
// commands.
class CSwiftarmNode : public CCanGenericNode
{
public:
    explicit CSwiftarmNode(CCanHub& hub) : CCanGenericNode(hub, 1, CanTestName(54, 77, 140), NalveProtocol::kAddress)
    {
    }
    // Off the hub before this node's own part goes: the hub's thread may be
    // delivering a frame to it.
    ~CSwiftarmNode() override { m_hub.Detach(m_number); }

    // An error the controller reports at its next step (code, reason and
    // data, little-endian, as its error message carries them).
    void QueueError(std::uint16_t code, std::uint16_t reason, std::int32_t data)
    {
        const auto value = static_cast<std::uint32_t>(data);
        m_errors.push_back({Byte(code, 0), Byte(code, 1), Byte(reason, 0), Byte(reason, 1), Byte(value, 0),
                            Byte(value, 1), Byte(value, 2), Byte(value, 3)});
    }

    // The reports of one step, sent from the GUI thread.
    void Report(std::uint64_t now)
    {
        using namespace NalveProtocol;
        if (m_identificationAsked.exchange(false)) {
            const std::string id = "Swiftarm;01.01.00.00;SN 20417*";
            SendMessage(kSoftwareIdPgn, 255, std::vector<std::uint8_t>(id.begin(), id.end()));
        }
        // One error a step: the driver logs each new one.
        if (!m_errors.empty()) {
            SendMessage(kErrorPgn, 255, m_errors.front());
            m_errors.erase(m_errors.begin());
        }
        if (now < m_nextReport)
            return;
        m_nextReport = now + 100;
        if (now >= m_nextSwitch) {
            m_nextSwitch = now + 500;
            SendMessage(kRateSwitchPgn, 255, {0x00});
        }
        // Product flows only through the valves it opens, and none with the
        // master switch off.
        const bool logging = m_masterOn.load();
        const bool spraying = logging && m_speed.load() > 0 && m_slots.load() != 0;
        const std::uint32_t valves = spraying ? m_slots.load() : 0u;
        // The pump builds the line's pressure while it runs, moving or not.
        const std::uint16_t kPa = spraying || m_pumpRunning.load() ? 276 : 0;
        const std::uint32_t mlPerSecond = spraying ? 1185u : 0u;
        const std::uint32_t mlPerHectare = spraying ? 187000u : 0u;
        // The boom switches, the logging (master) switch and the pressures.
        SendMessage(kPressureSwitchPgn, 255,
                    {static_cast<std::uint8_t>(kPa & 0xFF), static_cast<std::uint8_t>(kPa >> 8), 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, static_cast<std::uint8_t>(logging ? 0xC3 : 0x03)});
        SendMessage(kFlowPgn, 255, {0xFF, Byte(mlPerSecond, 0), Byte(mlPerSecond, 1), Byte(mlPerSecond, 2),
                                    Byte(mlPerSecond, 3), 0xFF, 0xFF, 0xFF});
        SendMessage(kAppliedRatePgn, 255, {0xFF, 0xFF, 0xFF, Byte(mlPerHectare, 0), Byte(mlPerHectare, 1),
                                           Byte(mlPerHectare, 2), Byte(mlPerHectare, 3), 0xFF});
        SendMessage(kValveStatePgn, 255, {0xFF, 0xFF, 0xFF, 0xFF, Byte(valves, 0), Byte(valves, 1), 0xFF, 0xFF});
    }

    // The sprayer parked with its pump running, as for a sensor's
    // calibration against the gauge.
    void RunPump(bool running) { m_pumpRunning = running; }

    // The driver's master (logging) switch on the switch box: on for the
    // day's work, off on the way to refill (the controller reports it,
    // moving or not, and closes its valves while it is off).
    void SwitchMasterOn(bool on) { m_masterOn = on; }

protected:
    void OnRequest(int pgn, std::uint8_t from) override
    {
        if (pgn == NalveProtocol::kSoftwareIdPgn)
            m_identificationAsked = true;
        else
            CCanGenericNode::OnRequest(pgn, from);
    }
    // The display's speed (code 1, cm/s) and section (code 10) commands.
    void OnStored(const CanPersonaMessage& message) override
    {
        const std::vector<std::uint8_t>& d = message.data;
        if (message.pgn != NalveProtocol::kCommandPgn || d.size() != 8 || d[0] != 1)
            return;
        if (d[1] == 1) {
            m_speed = d[2] | (d[3] << 8);
        } else if (d[1] == 10) {
            // Twelve 2-bit states from the last byte down; 1 is open.
            std::uint32_t valves = 0;
            for (int slot = 0; slot < NalveProtocol::kSlots; ++slot)
                if (((d[7 - slot / 4] >> (6 - 2 * (slot % 4))) & 3) == 1)
                    valves |= 1u << slot;
            m_slots = valves;
        }
    }

private:
    static std::uint8_t Byte(std::uint32_t value, int n) { return static_cast<std::uint8_t>(value >> (8 * n)); }

    std::vector<std::vector<std::uint8_t>> m_errors;
    std::atomic<bool> m_identificationAsked{false};
    std::atomic<bool> m_pumpRunning{false};
    std::atomic<bool> m_masterOn{true};
    std::atomic<int> m_speed{0};
    std::atomic<std::uint32_t> m_slots{0};
    std::uint64_t m_nextReport = 0;
    std::uint64_t m_nextSwitch = 0;
};

// The boom controller's driver as the Swiftarm plugin makes it, on a
// sprayer's boom (eight sections of 3 m and both fence nozzles: the ten
// outputs the controller takes) with its primary pressure sensor set up;
// the rig steps the driver as the controller manager does and the CAN
// clock runs three times real time (a form's ticks, 100 ms apart, keep its
// hand commands alive). The preference it sets is put back at the end.
class CSwiftarmRig
{
public:
    CSwiftarmRig() : m_node(m_hub)
    {
        if (g_pPreferences) {
            m_pressureSensorBefore = g_pPreferences->m_nalvePressureSensorEnabled.Get();
            g_pPreferences->m_nalvePressureSensorEnabled.Set(true);
        }
        m_boom.setName(QStringLiteral("Sprayer boom"));
        m_boom.setWidth(24.0);
        m_boom.setSectionCount(8);
        m_boom.setSectionWidth(-1, 3.0);
        m_boom.setFenceSections(true, true);
        m_driver = std::make_unique<CVRNalve>(nullptr, &m_boom);
        m_driver->SetDeviceFinder([this] { return m_can.FindDevice(NalveProtocol::kAddress); }, [] {});
        m_driver->SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
        QObject::connect(&m_steps, &QTimer::timeout, [this] { Step(); });
    }
    ~CSwiftarmRig()
    {
        m_steps.stop();
        GuiHarness::CloseModals();
        m_driver.reset();
        if (g_pPreferences)
            g_pPreferences->m_nalvePressureSensorEnabled.Set(m_pressureSensorBefore);
    }

    // The controller found and connected; false (with the reason) when not.
    bool Start()
    {
        if (!m_hub.IsListening() || !m_hub.WaitForClients(0, 1) || !m_hub.WaitForClients(1, 1)) {
            ADD_FAILURE() << "the CAN manager did not reach the test hub";
            return false;
        }
        m_node.Claim();
        m_real.start();
        m_steps.start(1);
        const bool connected =
            GuiHarness::ProcessUntil([this] { return m_driver->IsConnected(); }, ScaledTimeoutMs(30000));
        EXPECT_TRUE(connected) << "the Swiftarm driver did not connect (state " << m_driver->GetCommsState() << ")";
        return connected;
    }

    void Pause()
    {
        m_steps.stop();
        m_real.invalidate();
    }
    void Resume()
    {
        m_real.start();
        m_steps.start(1);
    }

    CVRNalve& Driver() { return *m_driver; }
    CImplement& Boom() { return m_boom; }
    // The controller reports an error at its next step.
    void ReportError(std::uint16_t code, std::uint16_t reason, std::int32_t data) { m_node.QueueError(code, reason, data); }
    CSwiftarmNode& Node() { return m_node; }

private:
    void Step()
    {
        const qint64 elapsed = m_real.isValid() ? m_real.restart() : 0;
        Platform::CanClock::Advance(static_cast<std::uint64_t>(std::max<qint64>(elapsed, 1) * 3));
        m_can.PollOnce();
        m_hub.Settle();
        PluginServices::RunControllersLocked([this] { m_driver->Update(); });
        m_node.Report(static_cast<std::uint64_t>(Platform::CanClock::NowMs()));
        m_can.PollOnce();
        m_hub.Settle();
    }

    SSystemCanStopped m_systemCanStopped;
    SFakeCanClock m_clock;
    CCanHub m_hub;
    CanManager m_can;
    CSwiftarmNode m_node;
    CImplement m_boom;
    std::unique_ptr<CVRNalve> m_driver;
    QTimer m_steps;
    QElapsedTimer m_real;
    bool m_pressureSensorBefore = false;
};

// Where a rig lives while a test uses it.
template <class TRig>
std::unique_ptr<TRig>& RigSlot()
{
    static std::unique_ptr<TRig> rig;
    return rig;
}

// The product-control plugin running with its master, made on first use
// in a screen's test with `setUp` beyond the walk's planter master (the
// next test makes the walk's own again).
inline CProductControlRig& ProductControl(CProductControlRig::SetUp setUp = {})
{
    std::unique_ptr<CProductControlRig>& rig = RigSlot<CProductControlRig>();
    if (!rig) {
        rig = std::make_unique<CProductControlRig>(std::move(setUp));
        rig->Start();
    }
    return *rig;
}

// The Swiftarm driver connected to its controller; made on first use.
inline CSwiftarmRig& Swiftarm()
{
    std::unique_ptr<CSwiftarmRig>& rig = RigSlot<CSwiftarmRig>();
    if (!rig) {
        rig = std::make_unique<CSwiftarmRig>();
        rig->Start();
    }
    return *rig;
}

// ---- steering ----------------------------------------------------------------

class CSteeringRig
{
public:
    // The tractor's model, as its controller names it and as the display
    // remembers it from the driver's choice.
    static constexpr const char* kModel = "Row crop 240";

    // The display's settings while its steering controller is in use, as
    // the started steering plugin has them (a plugin made and not started
    // by an earlier test says otherwise), put back at the end: connected to
    // the controller, and the model it remembers. A pump-steered tractor
    // (platform type 2) keeps its pump knees where a valve-steered one keeps
    // its valve deadzones.
    explicit CSteeringRig(bool pumpSteered = false)
    {
        if (g_pPreferences) {
            m_connectedBefore = g_pPreferences->m_connectedToSteerline.Get();
            g_pPreferences->m_connectedToSteerline.Set(true);
            m_modelBefore = g_pPreferences->m_steerlineControllerVehicleModel.Get();
            g_pPreferences->m_steerlineControllerVehicleModel.Set(kModel);
        }
        Script(m_controller);
        if (pumpSteered)
            ScriptPumps(m_controller);
        // On the Steerline plugin's receiver settings, as the plugin makes
        // its manager.
        m_receiver = std::make_unique<CGPSConfig>(CSystem::getConfigRoot()->getItem("plugins.Steerline.gps", true));
        m_manager = std::make_unique<SteeringTest::CWiredManager>(eSteeringPurposeVehicle, &m_port, m_controller,
                                                                  m_receiver.get());
        m_manager->cardReady = true;
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            // The receiver's fix every 200 ms, when asked for, and the
            // guidance's record of it a centimetre or so off the line.
            if (m_fixes && ++m_ticks % 20 == 0) {
                SGPSData fix = ScreenSetUp::TypicalFix();
                fix.m_DataSource = eSteeringPurposeVehicle;
                g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(fix));
                g_Dispatcher.Publish(ScreenSetUp::Record(fix, 0.04));
            }
            m_manager->Drain();
            m_manager->DoTask();
        });
        m_tasks.start(1);
        const bool ready = GuiHarness::ProcessUntil([this] { return m_manager->IsReady(); }, ScaledTimeoutMs(30000));
        EXPECT_TRUE(ready) << "the steering manager did not get ready with its controller";
    }
    ~CSteeringRig()
    {
        m_tasks.stop();
        GuiHarness::CloseModals();
        m_manager.reset();
        if (g_pPreferences) {
            g_pPreferences->m_steerlineControllerVehicleModel.Set(m_modelBefore);
            g_pPreferences->m_connectedToSteerline.Set(m_connectedBefore);
        }
    }

    // The controller's receiver gives fixes (a day's work, as the walk's
    // set-up has them), which pace the manager's reads of the readings a
    // form shows live, and the guidance its records.
    void GiveFixes() { m_fixes = true; }

    // The manager's tasks and their clock stand still while a form is
    // judged (its readings stay as they came); then they go on.
    void Pause() { m_tasks.stop(); }
    void Resume() { m_tasks.start(1); }

    SteeringTest::CScriptedSteeringController& Controller() { return m_controller; }
    SteeringTest::CWiredManager& Manager() { return *m_manager; }

    // A tractor's controller as a dealer left it: its options, platform and
    // model, a calibration menu of every procedure the calibration hub has a
    // form for, the calibration record of a set-up tractor and the readings
    // of one standing at the line.
    // The sensors a valve-steered tractor's controller lists ("ei1" ..
    // "ei14": steering angle 5, wheel speed 6, engine RPM 8, manual override
    // 9, pressures right 11 and left 12, OPS switch 24, remote engage 18,
    // the rest none) with their raw volts or hertz and scaled readings: the
    // wheels a little left, 9.5 km/h (2.64 m/s), the driver in the seat
    // (OPS active), hands off the wheel and the remote switch not pressed.
    static void ScriptSensors(SteeringTest::CScriptedSteeringController& c)
    {
        const int items[14] = {5, 6, 8, 9, 11, 12, 24, 18};
        for (int i = 0; i < 14; ++i)
            c.values["ei" + std::to_string(i + 1)] = std::to_string(items[i]);
        const std::pair<const char*, const char*> readings[] = {
            {"ROMeasSteeringAngleRaw", "2.38000"},      {"ROWheelSpeedRaw", "146.00000"},
            {"ROWheelSpeedScaled", "2.64000"},          {"ROMeasPumpPressureRightRaw", "2.91000"},
            {"ROMeasPumpPressureLeftRaw", "1.12000"},   {"ROManualOverrideScaled", "0"},
            {"RODiagOpsSwitchRaw", "4.82000"},          {"RODiagOpsSwitchScaled", "1"},
            {"RODiagRemoteEngageSwitchRaw", "0.21000"}, {"RODiagRemoteEngageSwitchScaled", "0"},
        };
        for (const auto& [label, value] : readings)
            c.values[label] = value;
    }

    static void Script(SteeringTest::CScriptedSteeringController& c)
    {
        // A calibration menu of every procedure the calibration hub has a
        // form for.
        SteeringTest::ScriptCalibrationController(c, {"1", "2", "3", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                                      "15", "16", "19", "21", "22"});
        c.values["vtt"] = "2";
        c.values["vms"] = std::string("\"") + kModel + "\"";
        // Its software's date, and its own receiver (the one the panels
        // walk's cab has) on RTK corrections from the farm's base on
        // network 42 (no OmniSTAR subscription, so no OmniSTAR id).
        const std::pair<const char*, const char*> identity[] = {
            {"AppVerCVYear", "2025"}, {"AppVerCVMonth", "3"}, {"AppVerCVDay", "14"}, {"gct", "8"},
            {"grx", "2"}, {"ROGPSVersion", "4.20"}, {"RORcvrTypeString", "\"Internal RTK\""},
            {"RORcvrSerialNumberString", "\"4417A04410\""}, {"RORcvrOmniStarIDString", "\"\""}, {"rnie", "42"},
        };
        for (const auto& [label, value] : identity)
            c.values[label] = value;
        const std::pair<const char*, const char*> values[] = {
            // Mounting, antenna and vehicle.
            {"iay", "90.00000"}, {"iap", "0.00000"}, {"iar", "0.00000"}, {"alx", "1.52000"}, {"aly", "0.00000"},
            {"alz", "-3.20000"}, {"rod", "0.05000"}, {"trw", "1.83000"},
            // Override, line acquisition, engine speed, gains and deadzones.
            {"orv", "1.20000"}, {"var", "2.50000"}, {"vad", "2.50000"}, {"sfm", "1.00000"}, {"pgr", "25.0"},
            {"pgl", "24.0"}, {"dzr", "3.5"}, {"dzl", "4.5"}, {"igr", "1.8"}, {"igl", "1.7"}, {"swl", "1"},
            {"gud", "0"},
            // Its steering angle limit (degrees), the range of the angles it
            // shows and takes.
            {"msn", "30.0"},
            // Readings of a tractor at idle beside its line.
            {"ROManualOverrideRaw", "1.25000"}, {"ROEngineRPMRaw", "1500.00000"}, {"ROEngineRPMScaled", "1500.00000"},
            {"ROXTE", "0.04"}, {"ROHeadingError", "1.5"}, {"ROFiltRoll", "-0.8"}, {"ROVehDirection", "1"},
            {"ROSwathOffset", "0.0"}, {"ROMeasSteeringAngleScaled", "-2.5"}, {"ROCmdSteeringAngle", "-2.0"},
            {"ROSystemVoltage", "13.8"}, {"ROPWM1", "40.7"}, {"ROPWM2", "12.2"},
            // Turning gently right on its line: the turn rates (degrees a
            // second) and the valve pressures commanded and measured (psi).
            {"ROCmdYawRate", "1.8"}, {"ROFiltYawRate", "1.6"}, {"ROCmdPressureLeft", "45.0"},
            {"ROCmdPressureRight", "165.0"}, {"ROMeasPumpPressureLeftScaled", "42.5"},
            {"ROMeasPumpPressureRightScaled", "158.0"},
            // Its steering interface calibration idle, with its own word
            // for that.
            {"JD30TCalStatus", "0"}, {"JD30TCalStatusStr", "\"Ready to calibrate\""},
        };
        for (const auto& [label, value] : values)
            c.values[label] = value;
        ScriptSensors(c);
        // The manual override's bias as its calibration page reports it
        // (page 10, command 4: the current and the new bias, the state).
        SteeringTest::Bytes bias;
        SteeringTest::CScriptedSteeringController::PutFloatBE(bias, 2.1f);
        SteeringTest::CScriptedSteeringController::PutFloatBE(bias, 2.1f);
        SteeringTest::CScriptedSteeringController::PutU32BE(bias, 0);
        c.calibrationAnswers[{0x0A, 4}] = bias;
        // The steering angle sensor as its calibration page reports it
        // (page 11, command 0: the sensor's volts, then the wheels' angle
        // in degrees): wheels a little left of straight, as the readings
        // above have them.
        SteeringTest::Bytes angle;
        SteeringTest::CScriptedSteeringController::PutFloatBE(angle, 2.31f);
        SteeringTest::CScriptedSteeringController::PutFloatBE(angle, -2.5f);
        c.calibrationAnswers[{0x0B, 0}] = angle;
        // The profiles of its own table, each within the 16 characters a
        // name of the table carries.
        c.vehicleModels = {kModel, "Articulated 600", "Sprayer SP 36"};
        c.status.system = 2;
        c.status.steering = kSX_Steering;
    }

    // Steered by its hydraulic pumps: the knees set up on it, each within
    // the 25 to 75 its calibration takes (right "dk0", left "dk1").
    static void ScriptPumps(SteeringTest::CScriptedSteeringController& c)
    {
        c.values["vti"] = "2";
        c.values["dk0"] = "41.5";
        c.values["dk1"] = "39.0";
    }

private:
    CTestPortClock m_clock;
    CPortThread m_port{0};
    SteeringTest::CScriptedSteeringController m_controller;
    std::unique_ptr<CGPSConfig> m_receiver;
    std::unique_ptr<SteeringTest::CWiredManager> m_manager;
    QTimer m_tasks;
    bool m_fixes = false;
    unsigned m_ticks = 0;
    std::string m_modelBefore;
    bool m_connectedBefore = true;
};

// The vehicle's steering controller answering; made on first use (steered
// by its pumps when so asked then).
inline CSteeringRig& Steering(bool pumpSteered = false)
{
    std::unique_ptr<CSteeringRig>& rig = RigSlot<CSteeringRig>();
    if (!rig)
        rig = std::make_unique<CSteeringRig>(pumpSteered);
    return *rig;
}

// The rigs made so far stand still while a form is judged, and go on.
inline void PauseAll()
{
    if (auto& steering = RigSlot<CSteeringRig>())
        steering->Pause();
    if (auto& product = RigSlot<CProductControlRig>())
        product->Pause();
    if (auto& swiftarm = RigSlot<CSwiftarmRig>())
        swiftarm->Pause();
}

inline void ResumeAll()
{
    if (auto& steering = RigSlot<CSteeringRig>())
        steering->Resume();
    if (auto& product = RigSlot<CProductControlRig>())
        product->Resume();
    if (auto& swiftarm = RigSlot<CSwiftarmRig>())
        swiftarm->Resume();
}

// Every controller gone, as at the end of a screen's test.
inline void ReleaseAll()
{
    RigSlot<CSteeringRig>().reset();
    RigSlot<CProductControlRig>().reset();
    RigSlot<CSwiftarmRig>().reset();
}

} // namespace ScreenRigs

#endif
