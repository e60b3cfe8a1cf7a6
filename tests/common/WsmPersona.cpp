#include "WsmPersona.h"

#include "CanPersonas.h"

#include "platform/CanDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>

SWsmMessage SWsmMessage::Decode(const std::uint8_t d[8])
{
    SWsmMessage m;
    m.command = d[0] & 0x0F;
    m.element = d[1] >> 4;
    m.subElement = ((d[1] & 0x0F) << 4) | (d[0] >> 4);
    m.ddi = d[2] | (d[3] << 8);
    m.value = static_cast<std::uint32_t>(d[4]) | (static_cast<std::uint32_t>(d[5]) << 8)
              | (static_cast<std::uint32_t>(d[6]) << 16) | (static_cast<std::uint32_t>(d[7]) << 24);
    return m;
}

void SWsmMessage::Encode(std::uint8_t d[8]) const
{
    d[0] = static_cast<std::uint8_t>((command & 0x0F) | ((subElement & 0x0F) << 4));
    d[1] = static_cast<std::uint8_t>(((subElement >> 4) & 0x0F) | ((element & 0x0F) << 4));
    d[2] = static_cast<std::uint8_t>(ddi);
    d[3] = static_cast<std::uint8_t>(ddi >> 8);
    for (int i = 0; i < 4; ++i)
        d[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

CWsmPersona::CWsmPersona(CCanHub& hub, int bus) : CWsmPersona(hub, bus, Settings())
{
}

CWsmPersona::CWsmPersona(CCanHub& hub, int bus, const Settings& settings) : m_hub(hub), m_bus(bus), m_s(settings)
{
    for (int ddi : {0xE21F, 0xE217, 0xF005, 0xF006, 0xF00A, 0xF00B, 0xE406, 0xE407, 0xE408, 0xE40A, 0xE40B, 0xE40C,
                    0xE40D, 0xE40E, 0xE40F})
        m_packed.insert(ddi);
    m_values[Key(0, 216, 0xF206)] = (static_cast<std::uint32_t>(m_s.hardware) << 16) | (m_s.model & 0xFF);
    m_values[Key(0, 214, 0xF204)] = 1;
    m_values[Key(4, 1, 0xE403)] = m_s.masterSerial & 0xFFFFFF;
    m_values[Key(4, 1, 0xE400)] = (static_cast<std::uint32_t>(m_s.firmwareMajor) << 24)
                                  | (static_cast<std::uint32_t>(m_s.firmwareMinor) << 16);
    for (int module = 2; module <= 20; ++module)
        m_values[Key(4, module, 0xE403)] = 0xFFFFFFFFu;
    m_number = m_hub.Attach(bus, this);
}

CWsmPersona::~CWsmPersona()
{
    m_hub.Detach(m_number);
}

std::uint64_t CWsmPersona::Name() const
{
    return CanTestName(m_s.identity, 15, 128, static_cast<std::uint32_t>(m_s.vehicleSystem));
}

void CWsmPersona::Frame(std::uint8_t pf, std::uint8_t ps, const std::vector<std::uint8_t>& data, int priority)
{
    CanHubFrame f;
    f.bus = m_bus;
    f.id = (static_cast<std::uint32_t>(priority & 7) << 26) | (static_cast<std::uint32_t>(pf) << 16)
           | (static_cast<std::uint32_t>(ps) << 8) | m_s.address;
    f.length = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), 8));
    std::copy(data.begin(), data.begin() + f.length, f.data);
    f.origin = m_number;
    ++m_framesSent;
    m_hub.Send(f);
}

void CWsmPersona::ClaimLocked()
{
    const std::uint64_t name = Name();
    std::vector<std::uint8_t> d(8);
    for (int i = 0; i < 8; ++i)
        d[i] = static_cast<std::uint8_t>(name >> (8 * i));
    Frame(0xEE, 0xFF, d, 6);
}

void CWsmPersona::Claim()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ClaimLocked();
}

void CWsmPersona::SendLocked(const SWsmMessage& m, std::uint8_t to)
{
    if (m_mute || m_silent)
        return;
    std::uint8_t d[8];
    m.Encode(d);
    Frame(0xCB, to, std::vector<std::uint8_t>(d, d + 8), m_s.priority);
}

void CWsmPersona::SetModule(int number, int type, std::uint32_t serial, int rows)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[Key(4, number, 0xE403)] = (static_cast<std::uint32_t>(type) << 24) | (serial & 0xFFFFFF);
    m_values[Key(4, number, 0xE400)] = (static_cast<std::uint32_t>(m_s.firmwareMajor) << 24)
                                       | (static_cast<std::uint32_t>(m_s.firmwareMinor) << 16);
    m_values[Key(4, number, 0xE406)] = (static_cast<std::uint32_t>(rows) & 0xFF) | (1u << 8)
                                       | (static_cast<std::uint32_t>(rows > 0 ? 1 : 0) << 16)
                                       | ((static_cast<std::uint32_t>(rows) & 0xFF) << 24);
}

void CWsmPersona::SetCapability(int number, int ddi, std::uint32_t packed)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[Key(4, number, ddi)] = packed;
}

void CWsmPersona::SetModuleCount(int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[Key(0, 214, 0xF204)] = static_cast<std::uint32_t>(count);
}

void CWsmPersona::SetModel(int model, int hardware)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_s.model = model;
    m_s.hardware = hardware;
    m_values[Key(0, 216, 0xF206)] = (static_cast<std::uint32_t>(hardware) << 16) | (model & 0xFF);
}

void CWsmPersona::SetValue(int element, int subElement, int ddi, std::uint32_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[Key(element, subElement, ddi)] = value;
}

bool CWsmPersona::GetValue(int element, int subElement, int ddi, std::uint32_t& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_values.find(Key(element, subElement, ddi));
    if (found == m_values.end())
        return false;
    value = found->second;
    return true;
}

void CWsmPersona::SetEcho(int ddi, EEcho mode, std::uint32_t mismatchValue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_echo[ddi] = {mode, mismatchValue};
}

void CWsmPersona::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_silent = silent;
}

void CWsmPersona::SetMute(bool mute)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mute = mute;
}

void CWsmPersona::SetPackedDDI(int ddi, bool packed)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (packed)
        m_packed.insert(ddi);
    else
        m_packed.erase(ddi);
}

void CWsmPersona::SendValue(int element, int subElement, int ddi, std::uint32_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    SWsmMessage m;
    m.command = 3;
    m.element = element;
    m.subElement = subElement;
    m.ddi = ddi;
    m.value = value;
    SendLocked(m, m_display);
}

void CWsmPersona::Tick()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::uint64_t now = Platform::CanClock::NowMs();
    for (auto& entry : m_intervals) {
        if (now - entry.second.lastMs < entry.second.periodMs)
            continue;
        entry.second.lastMs = now;
        SWsmMessage m;
        m.command = 3;
        m.element = std::get<0>(entry.first);
        m.subElement = std::get<1>(entry.first);
        m.ddi = std::get<2>(entry.first);
        auto found = m_values.find(entry.first);
        m.value = found != m_values.end() ? found->second : 0;
        SendLocked(m, m_display);
    }
}

void CWsmPersona::SendFrame(std::uint8_t pf, std::uint8_t ps, const std::vector<std::uint8_t>& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_mute)
        Frame(pf, ps, data, 6);
}

std::vector<SWsmMessage> CWsmPersona::Received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

std::vector<SWsmMessage> CWsmPersona::Received(int command)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<SWsmMessage> out;
    for (const SWsmMessage& m : m_received)
        if (m.command == command)
            out.push_back(m);
    return out;
}

std::vector<std::uint32_t> CWsmPersona::SetsOf(int element, int subElement, int ddi)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::uint32_t> out;
    for (const SWsmMessage& m : m_received)
        if (m.command == 3 && m.element == element && m.subElement == subElement && m.ddi == ddi)
            out.push_back(m.value);
    return out;
}

int CWsmPersona::CountOf(int command, int element, int subElement, int ddi)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::count_if(m_received.begin(), m_received.end(), [&](const SWsmMessage& m) {
        return m.command == command && m.element == element && m.subElement == subElement && m.ddi == ddi;
    }));
}

int CWsmPersona::FrameCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
}

int CWsmPersona::SentFrameCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_framesSent;
}

void CWsmPersona::SetSpeedSensorConstant(double pulsesPer100m)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sensorConstant = pulsesPer100m;
}

void CWsmPersona::MoveSpeedSensor(double metres)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_counting)
        return;
    m_sensorMetres += metres;
    m_values[Key(0, 22, 0xE213)] = static_cast<std::uint32_t>(std::floor(m_sensorConstant * m_sensorMetres / 100.0));
}

bool CWsmPersona::IsCountingPulses()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counting;
}

int CWsmPersona::HeartbeatCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_heartbeats;
}

std::vector<std::vector<std::uint8_t>> CWsmPersona::SpeedMessages()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_speed;
}

void CWsmPersona::ClearRecords()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.clear();
    m_speed.clear();
    m_heartbeats = 0;
    m_frames = 0;
    m_framesSent = 0;
    m_sectionStates[0].clear();
    m_sectionStates[1].clear();
}

bool CWsmPersona::WaitFor(const std::function<bool(const std::vector<SWsmMessage>&)>& done, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return done(m_received); });
}

std::uint8_t CWsmPersona::DisplayAddress()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_display;
}

void CWsmPersona::OnProcessData(const SWsmMessage& m, std::uint8_t from)
{
    m_received.push_back(m);
    const Key key(m.element, m.subElement, m.ddi);
    switch (m.command) {
    case 2: { // value request
        if (!m_s.answerRequests)
            break;
        auto echo = m_echo.find(m.ddi);
        if (echo == m_echo.end())
            echo = m_echo.find(-1);
        if (echo != m_echo.end() && echo->second.first == eEchoSilent)
            break; // a silent DDI is not answered at all
        auto found = m_values.find(key);
        SWsmMessage answer = m;
        answer.command = 3;
        answer.value = found != m_values.end() ? found->second : 0;
        SendLocked(answer, from);
        break;
    }
    case 3: { // set value
        std::uint32_t stored = m.value;
        auto found = m_values.find(key);
        if (m_packed.count(m.ddi)) {
            const std::uint32_t old = found != m_values.end() ? found->second : 0;
            for (int b = 0; b < 4; ++b) {
                const std::uint32_t mask = 0xFFu << (8 * b);
                if ((m.value & mask) == mask)
                    stored = (stored & ~mask) | (old & mask);
            }
        }
        m_values[key] = stored;
        if (m.element == 0 && m.subElement == 14 && m.ddi == 0xF008 && (m.value == 1001 || m.value == 1002)) {
            m_counting = m.value == 1001;
            if (m_counting) {
                m_sensorMetres = 0.0;
                m_values[Key(0, 22, 0xE213)] = 0;
            }
        }
        auto echo = m_echo.find(m.ddi);
        if (echo == m_echo.end())
            echo = m_echo.find(-1);
        const EEcho mode = echo != m_echo.end() ? echo->second.first : eEchoNormal;
        if (mode == eEchoSilent)
            break;
        // A mismatching master keeps its own value and reports it.
        if (mode == eEchoMismatch)
            m_values[key] = echo->second.second;
        SWsmMessage answer = m;
        answer.value = m_values[key];
        SendLocked(answer, from);
        OnModuleSetupCommand(m, from);
        // The section masks are switched as told and their states reported.
        if (m.element == 0 && m.ddi == 0xF013 && (m.subElement == 31 || m.subElement == 32)) {
            SWsmMessage states = answer;
            states.subElement = m.subElement == 31 ? 218 : 219;
            states.ddi = 0xF207;
            m_values[Key(0, states.subElement, 0xF207)] = states.value;
            m_sectionStates[m.subElement == 32 ? 1 : 0].push_back(states.value);
            SendLocked(states, from);
        }
        break;
    }
    case 4: // measurement time interval (0 stops it)
        if (m.value == 0)
            m_intervals.erase(key);
        else
            m_intervals[key] = SInterval{m.value, Platform::CanClock::NowMs()};
        break;
    case 14:
        ++m_heartbeats;
        break;
    default:
        break; // intervals and thresholds are only kept
    }
}

void CWsmPersona::SwapModulesLocked(int a, int b)
{
    if (a == b || a < 1 || b < 1 || a > 20 || b > 20)
        return;
    std::map<Key, std::uint32_t> moved;
    for (auto it = m_values.begin(); it != m_values.end();) {
        const int element = std::get<0>(it->first);
        const int sub = std::get<1>(it->first);
        const int ddi = std::get<2>(it->first);
        if (element == 4 && ddi != 0xE405 && (sub == a || sub == b)) {
            moved[Key(element, sub == a ? b : a, ddi)] = it->second;
            it = m_values.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& entry : moved)
        m_values[entry.first] = entry.second;
}

void CWsmPersona::OnModuleSetupCommand(const SWsmMessage& m, std::uint8_t from)
{
    if (m.element == 4 && m.ddi == 0xE405) {
        SwapModulesLocked(m.subElement, static_cast<int>(m.value));
    } else if (m.element == 0 && m.subElement == 2 && m.ddi == 0xF001 && m.value == 1000) {
        SWsmMessage state = m;
        for (std::uint32_t value : {1u, 0u}) {
            state.value = value;
            m_values[Key(0, 2, 0xF001)] = value;
            SendLocked(state, from);
        }
    } else if (m.element == 0 && m.subElement == 14 && m.ddi == 0xF008 && m.value == 4321) {
        ++m_resets;
        m_silent = true;
        m_silentUntilMs = Platform::CanClock::NowMs() + static_cast<std::uint64_t>(m_s.resetSilenceMs);
    }
}

int CWsmPersona::ResetCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_resets;
}

bool CWsmPersona::IsResetting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_silentUntilMs != 0;
}

void CWsmPersona::OnFrame(CCanHub&, const CanHubFrame& frame)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_mute)
        return;
    // Back from a reset: the master talks again.
    if (m_silentUntilMs != 0 && Platform::CanClock::NowMs() >= m_silentUntilMs) {
        m_silentUntilMs = 0;
        m_silent = false;
    }
    ++m_frames;
    const std::uint8_t pf = static_cast<std::uint8_t>(frame.id >> 16);
    const std::uint8_t ps = static_cast<std::uint8_t>(frame.id >> 8);
    const std::uint8_t* d = frame.data;
    if (pf == 0xEA && (ps == 0xFF || ps == m_s.address) && frame.length >= 3 && d[0] == 0 && d[1] == 0xEE
        && d[2] == 0) {
        ClaimLocked();
        return;
    }
    if (pf == 0xF0 && ps == 0x22 && frame.length == 8) {
        m_speed.emplace_back(d, d + 8);
        m_changed.notify_all();
        return;
    }
    if (pf != 0xCB || ps != m_s.address || frame.length != 8)
        return;
    m_display = frame.Source();
    OnProcessData(SWsmMessage::Decode(d), frame.Source());
    m_changed.notify_all();
}

std::vector<std::uint32_t> CWsmPersona::SectionStates(bool wet)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sectionStates[wet ? 1 : 0];
}

void CWsmPersona::SendRowBurst(int firstRow, int lastRow, std::uint32_t value)
{
    for (int row = firstRow; row <= lastRow; ++row)
        SendValue(3, row, 0xE300, value);
}
