#ifndef TESTS_PLUGINS_STEERLINE_SCRIPTEDSTEERINGCONTROLLER_H
#define TESTS_PLUGINS_STEERLINE_SCRIPTEDSTEERINGCONTROLLER_H

// A scripted steering controller. It reads what the display sends (its own
// de-stuffing and sums, independent of the code under test), records every
// packet, and answers: a heartbeat report for every heartbeat, the value of
// every parameter read from its table (0 for labels it does not know),
// "ERROR ..." for labels it refuses, the echo of every write, and the empty
// answer of every completion label. Knobs: silence, replies cut into small
// writes or held back and glued together, bad sums, noise between packets,
// and labels whose reply never comes. Bytes go out through a sink: straight
// into a manager in-process, or onto a pseudo-terminal (PtySteeringPeer).

#include "ScriptedConfigFileStore.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace SteeringTest {

using Bytes = std::vector<std::uint8_t>;

// In-memory packet: DLE, id, body, length (body size), sum of body+length, DLE, ETX.
inline Bytes ControllerPacket(std::uint8_t id, const Bytes& body)
{
    Bytes p{0x10, id};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back(static_cast<std::uint8_t>(body.size()));
    unsigned sum = 0;
    for (std::size_t i = 2; i < p.size(); ++i)
        sum += p[i];
    p.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xff));
    p.push_back(static_cast<std::uint8_t>(sum & 0xff));
    p.push_back(0x10);
    p.push_back(0x03);
    return p;
}

inline Bytes StuffPacket(const Bytes& p)
{
    Bytes wire{0x10};
    for (std::size_t i = 1; i + 2 < p.size(); ++i) {
        wire.push_back(p[i]);
        if (p[i] == 0x10)
            wire.push_back(0x10);
    }
    wire.push_back(0x10);
    wire.push_back(0x03);
    return wire;
}

inline Bytes TAPReply(const std::string& text)
{
    Bytes body{0x40, 0x14, 0x00};
    body.insert(body.end(), text.begin(), text.end());
    return ControllerPacket(0xBF, body);
}

// A packet the display sent, as the controller read it.
struct SSentPacket
{
    Bytes bytes;
    bool sumOK = false;
    std::uint8_t sub() const { return bytes.size() > 2 ? bytes[2] : 0; }
    std::uint8_t page() const { return bytes.size() > 3 ? bytes[3] : 0; }
    std::uint8_t command() const { return bytes.size() > 4 ? bytes[4] : 0; }
    bool IsHeartbeat() const { return sub() == 0x4C && page() == 0x01 && command() == 0x00; }
    bool IsTAP() const { return sub() == 0x40 && page() == 0x14 && bytes.size() >= 10; }
    // The text of a parameter packet ("label" or "label: value").
    std::string Text() const
    {
        return bytes.size() >= 10 ? std::string(bytes.begin() + 5, bytes.end() - 5) : std::string();
    }
};

class CScriptedSteeringController
{
public:
    using Sink = std::function<void(const Bytes&)>;

    // ---- the script --------------------------------------------------------
    std::map<std::string, std::string> values; // label -> value text
    // label -> values given one per read, before the table's value
    std::map<std::string, std::vector<std::string>> sequences;
    std::set<std::string> refused;            // answered "ERROR 7"
    std::set<std::string> neverAnswered;      // no reply at all
    bool silent = false;                      // not even heartbeats
    bool answerHeartbeats = true;
    std::size_t splitSize = 0;                // > 0: replies in writes of this many bytes
    bool glue = false;                        // hold replies until Flush
    int badSums = 0;                          // the next n replies carry a bad sum
    bool noise = false;                       // garbage before every reply
    bool upperCaseLabels = false;             // replies name the label in capitals
    bool answerParameters = true;             // false: no parameter request is answered
    // Every packet both ways, in order, while set: the display's as the
    // controller read them, the controller's own as sent (before stuffing),
    // each stamped by `clock` when it is set.
    bool recordTrace = false;
    struct STraceEntry
    {
        long long atMs = 0;
        bool fromDisplay = false;
        Bytes bytes;
    };
    std::vector<STraceEntry> Trace() const
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        return m_trace;
    }
    // The configuration files (sub-id 0x41).
    SConfigFileStore configFiles;
    // Configuration-file packets the display sent.
    std::vector<SSentPacket> ConfigFilePackets() const
    {
        std::vector<SSentPacket> out;
        for (const SSentPacket& p : Sent())
            if (p.sub() == 0x41)
                out.push_back(p);
        return out;
    }
    // Reset packets (sub-id 0x46) by command, in order.
    std::vector<int> ResetCommands() const
    {
        std::vector<int> out;
        for (const SSentPacket& p : Sent())
            if (p.sub() == 0x46)
                out.push_back(p.command());
        return out;
    }

    // ---- the guidance path and engage ---------------------------------------
    // With systemState >= 0 heartbeats are answered with the full status
    // (that system state: 2 ready, 3 engaged; the steering state 3 while
    // engaged, when the controller steers, and 2 otherwise; the warning,
    // fault and level of `status`; RTK fix and no reason against engaging
    // unless SetFixLost says otherwise). Path
    // packets (command 0x17) are acknowledged when ackPath is set, except
    // every dropEvery-th section transmission (counted from 1); the next
    // nackSections section acknowledgements carry status 1 and the next
    // missyncSections name another section index. Engage commands are
    // answered with a control-state report and move the system state.
    int systemState = -1;
    bool ackPath = true;
    int dropEvery = 0;
    int nackSections = 0;
    int missyncSections = 0;
    bool answerEngage = true;
    // The no-auto reason reported while the receiver has no fix.
    static constexpr std::uint16_t kNoAutoNoFix = 0x0001;
    // The controller's receiver lost its fix (true) or has it again, told
    // while the controller answers on another thread: the heartbeats report
    // no fix and kNoAutoNoFix, an engaged controller lets go (system state
    // 2) and engage commands are refused until the fix is back.
    void SetFixLost(bool lost)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_fixLost = lost;
        if (lost && systemState == 3)
            systemState = 2;
    }
    // Starts the controller's file store afresh (then lets the script set
    // it up) while a late packet of an earlier transfer may still be
    // answered on another thread.
    void ResetConfigFiles(const std::function<void(SConfigFileStore&)>& script = nullptr)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        configFiles = SConfigFileStore();
        if (script)
            script(configFiles);
    }
    // The warning (and its level) the heartbeats report from now on, told
    // while the controller answers on another thread.
    void SetWarning(int number, int level)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        status.warning = static_cast<std::uint8_t>(number);
        status.level = static_cast<std::uint8_t>(level);
    }
    // The system state now, read while the controller answers on another thread.
    int SystemState() const
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        return systemState;
    }
    std::function<long long()> clock; // stamps the path log when set

    struct SPathSend
    {
        long long atMs = 0;
        Bytes bytes;
        std::uint8_t subCommand() const { return bytes.size() > 5 ? bytes[5] : 0; }
        int swath() const { return bytes.size() > 7 ? static_cast<std::int16_t>((bytes[6] << 8) | bytes[7]) : 0; }
        int sectionIndex() const
        {
            return bytes.size() > 13 ? static_cast<std::int16_t>((bytes[12] << 8) | bytes[13]) : 0;
        }
        int sectionPoints() const { return bytes.size() > 11 ? (bytes[10] << 8) | bytes[11] : 0; }
    };
    std::vector<SPathSend> PathSends() const
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        return m_pathSends;
    }
    std::vector<SPathSend> PathSends(std::uint8_t subCommand) const
    {
        std::vector<SPathSend> out;
        for (const SPathSend& p : PathSends())
            if (p.subCommand() == subCommand)
                out.push_back(p);
        return out;
    }
    void ClearPathSends()
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_pathSends.clear();
        m_sectionTransmissions = 0;
    }
    // Field-computer packets (page 1) the display sent with this command.
    std::vector<Bytes> FieldComputerSends(std::uint8_t command) const
    {
        std::vector<Bytes> out;
        for (const SSentPacket& p : Sent())
            if (p.sub() == 0x4C && p.page() == 0x01 && p.command() == command)
                out.push_back(p.bytes);
        return out;
    }
    // Engage commands (0x0B) the display sent asking to engage (on) or to
    // disengage.
    std::size_t EngageCommands(bool on) const
    {
        std::size_t n = 0;
        for (const Bytes& b : FieldComputerSends(0x0B))
            if (b.size() > 5 && (b[5] != 0) == on)
                ++n;
        return n;
    }
    // A packet of the controller's on page 1: command and data.
    static Bytes FieldComputerPacket(std::uint8_t command, const Bytes& data)
    {
        Bytes body{0x4C, 0x01, command};
        body.insert(body.end(), data.begin(), data.end());
        return ControllerPacket(0xBF, body);
    }
    // An acknowledgement as the controller sends it: the fields at 5 .. 13,
    // the status at L-7 (L = 21, the length byte) and seven spare bytes.
    static Bytes PathAck(std::uint8_t subCommand, int swath, int swathPoints, int sectionPoints, int sectionIndex,
                         int status)
    {
        Bytes data{subCommand,
                   static_cast<std::uint8_t>(swath >> 8), static_cast<std::uint8_t>(swath),
                   static_cast<std::uint8_t>(swathPoints >> 8), static_cast<std::uint8_t>(swathPoints),
                   static_cast<std::uint8_t>(sectionPoints >> 8), static_cast<std::uint8_t>(sectionPoints),
                   static_cast<std::uint8_t>(sectionIndex >> 8), static_cast<std::uint8_t>(sectionIndex),
                   static_cast<std::uint8_t>(status >> 8), static_cast<std::uint8_t>(status),
                   0, 0, 0, 0, 0, 0, 0};
        return FieldComputerPacket(0x17, data);
    }

private:
    Bytes PathHeartbeat() const
    {
        const std::uint8_t steering = systemState == 3 ? 3 : 2;
        const std::uint16_t noAuto = m_fixLost ? kNoAutoNoFix : 0;
        return FieldComputerPacket(0x01, {0x1A, steering, 0x0A, static_cast<std::uint8_t>(systemState), status.warning,
                                          status.fault, status.level,
                                          static_cast<std::uint8_t>(m_fixLost ? 0 : 4),
                                          static_cast<std::uint8_t>(noAuto >> 8),
                                          static_cast<std::uint8_t>(noAuto & 0xff)});
    }
    bool OnPathPacket(const SSentPacket& sent)
    {
        if (sent.sub() != 0x4C || sent.page() != 0x01)
            return false;
        const Bytes& b = sent.bytes;
        if (sent.command() == 0x0B && b.size() >= 11) {
            if (!answerEngage)
                return true;
            const std::uint8_t on = b[5] != 0 && !m_fixLost ? 1 : 0;
            if (systemState >= 0)
                systemState = on ? 3 : 2;
            Emit(FieldComputerPacket(0x0B, {on}));
            return true;
        }
        if (sent.command() != 0x17 || b.size() < 11)
            return false;
        SPathSend send;
        send.atMs = clock ? clock() : 0;
        send.bytes = b;
        m_pathSends.push_back(send);
        if (!ackPath)
            return true;
        const std::uint8_t sub = send.subCommand();
        if (sub == 17) {
            ++m_sectionTransmissions;
            if (dropEvery > 0 && m_sectionTransmissions % dropEvery == 0)
                return true;
            const int swathPoints = (b[8] << 8) | b[9];
            int index = send.sectionIndex();
            int status = 0;
            if (missyncSections > 0) {
                --missyncSections;
                index += 1;
            } else if (nackSections > 0) {
                --nackSections;
                status = 1;
            }
            Emit(PathAck(sub, send.swath(), swathPoints, send.sectionPoints(), index, status));
        } else if (sub == 16 || sub == 19 || sub == 6) {
            Emit(PathAck(sub, sub == 6 ? 0 : send.swath(), 0, 0, 0, 0));
        }
        return true;
    }
    std::vector<SPathSend> m_pathSends;
    long long m_sectionTransmissions = 0;
    bool m_fixLost = false;

public:

    // ---- status, faults, vehicle models and calibration pages --------------
    // What each heartbeat reply reports.
    struct SStatus
    {
        std::uint8_t version = 42, steering = 2, api = 10, system = 2, warning = 0, fault = 0, level = 0, fix = 4;
        std::uint16_t noAuto = 0;
    };
    SStatus status;
    bool shortHeartbeat = false; // replies stop after the fault number
    // The active diagnostic items: the walk ("DiagGetNextActiveItem") names
    // them in order, asked for an item's text (page 5 command 6) the
    // controller sends it, asked for its report (command 2) the report.
    struct SFault
    {
        std::string text;
        float values[3];
    };
    std::map<int, SFault> activeFaults;
    std::vector<std::string> vehicleModels; // page 20 answers
    int shortModelAnswers = 0;              // the next n model answers are cut short
    // (page, command) of a calibration request -> the data after the
    // command byte of the answer (sub-id 0x4A, same page and command).
    std::map<std::pair<int, int>, Bytes> calibrationAnswers;
    // Calibration pages that run a state machine of their own: each sees
    // every calibration request (sub-id 0x4A) before the fixed answers above
    // and returns true when it took the request, with the bodies of its
    // answers (sub-id, page, command, data) in `answers` (none is fine).
    using CalibrationPage = std::function<bool(const SSentPacket& request, std::vector<Bytes>& answers)>;
    std::vector<CalibrationPage> calibrationPages;

    static Bytes HeartbeatBody(const SStatus& s, bool cut)
    {
        Bytes body{0x4C, 0x01, 0x01, s.version, s.steering, s.api, s.system, s.warning, s.fault};
        if (!cut) {
            body.insert(body.end(), {s.level, s.fix, static_cast<std::uint8_t>(s.noAuto >> 8),
                                     static_cast<std::uint8_t>(s.noAuto & 0xff)});
        }
        return body;
    }
    static void PutFloatBE(Bytes& out, float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    static void PutU16BE(Bytes& out, unsigned value)
    {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value & 0xff));
    }
    static void PutU32BE(Bytes& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    // Answers of the status pages; false for packets they do not cover.
    bool AnswerStatusPages(const SSentPacket& sent)
    {
        const Bytes& p = sent.bytes;
        const std::size_t dataEnd = p.size() - 5;
        const unsigned word = dataEnd >= 7 ? (p[5] << 8 | p[6]) : 0;
        if (sent.sub() == 0x47 && sent.page() == 0x05) {
            auto it = activeFaults.find(static_cast<int>(word));
            if (it == activeFaults.end())
                return true;
            Bytes body{0x47, 0x05, sent.command()};
            if (sent.command() == 6) {
                PutU16BE(body, word);
                body.insert(body.end(), it->second.text.begin(), it->second.text.end());
                body.push_back(0);
            } else if (sent.command() == 2) {
                PutU16BE(body, word);
                PutU32BE(body, 7);  // error type
                PutU32BE(body, 4);  // level
                PutU32BE(body, 12); // component
                PutU16BE(body, 1);  // count
                PutU16BE(body, 0);  // timeout
                for (float v : it->second.values)
                    PutFloatBE(body, v);
                PutU16BE(body, word);
            } else {
                return true;
            }
            Emit(ControllerPacket(0xBF, body));
            return true;
        }
        if (sent.sub() == 0x47 && sent.page() == 0x14) {
            Bytes body{0x47, 0x14, sent.command()};
            if (sent.command() == 0) {
                PutU32BE(body, static_cast<std::uint32_t>(vehicleModels.size()));
            } else if (sent.command() == 1 && word < vehicleModels.size()) {
                PutU16BE(body, word);
                Bytes first(16, 0), name(16, 0);
                const std::string& model = vehicleModels[word];
                std::copy_n(model.begin(), std::min<std::size_t>(16, model.size()), name.begin());
                body.insert(body.end(), first.begin(), first.end());
                body.insert(body.end(), name.begin(), name.end());
                if (shortModelAnswers > 0) {
                    --shortModelAnswers;
                    body.resize(20);
                }
            } else {
                return true;
            }
            Emit(ControllerPacket(0xBF, body));
            return true;
        }
        if (sent.sub() == 0x4A) {
            for (const CalibrationPage& page : calibrationPages) {
                std::vector<Bytes> answers;
                if (!page(sent, answers))
                    continue;
                for (const Bytes& answer : answers)
                    Emit(ControllerPacket(0xBF, answer));
                return true;
            }
            auto it = calibrationAnswers.find({sent.page(), sent.command()});
            if (it == calibrationAnswers.end())
                return true;
            Bytes body{0x4A, sent.page(), sent.command()};
            body.insert(body.end(), it->second.begin(), it->second.end());
            Emit(ControllerPacket(0xBF, body));
            return true;
        }
        return false;
    }
    // "DiagGetNextActiveItem": the next active item after the last one
    // named, 0 at the end; a write of "DiagInitNextActiveItem" starts again.
    bool AnswerFaultWalk(const std::string& label, std::string& value)
    {
        if (label != "DiagGetNextActiveItem")
            return false;
        auto it = activeFaults.upper_bound(m_walkAfter);
        m_walkAfter = it == activeFaults.end() ? 1 << 30 : it->first;
        value = it == activeFaults.end() ? "0" : std::to_string(it->first);
        return true;
    }
    int m_walkAfter = 0;

    // A table value changed while the controller answers on another thread.
    void SetValue(const std::string& label, const std::string& value)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        values[label] = value;
    }

    void SetSink(Sink sink)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_sink = std::move(sink);
    }

    // Bytes the display wrote (any split).
    void OnDisplayBytes(const std::uint8_t* data, std::size_t count)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        for (std::size_t i = 0; i < count; ++i)
            Feed(data[i]);
    }

    // Sends a packet of the controller's own (a relayed sentence, say).
    void SendPacket(const Bytes& packet)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        Emit(packet);
    }
    void RelaySentence(const std::string& sentence)
    {
        Bytes body{0x1A, 0x01, 0x00};
        body.insert(body.end(), sentence.begin(), sentence.end());
        SendPacket(ControllerPacket(0xBF, body));
    }
    // Sends what glue held back, in one write.
    void Flush()
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (!m_held.empty() && m_sink)
            m_sink(m_held);
        m_held.clear();
    }

    std::vector<SSentPacket> Sent() const
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        return m_sent;
    }
    void ClearSent()
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_sent.clear();
    }
    // What the display sent since the last take, taken in one step: a
    // packet that comes meanwhile is in this take or the next.
    std::vector<SSentPacket> TakeSent()
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        std::vector<SSentPacket> taken;
        taken.swap(m_sent);
        return taken;
    }
    // Texts of the parameter packets sent so far, in order.
    std::vector<std::string> TAPTexts() const
    {
        std::vector<std::string> out;
        for (const SSentPacket& p : Sent())
            if (p.IsTAP())
                out.push_back(p.Text());
        return out;
    }
    std::size_t CountTAP(const std::string& text) const
    {
        std::size_t n = 0;
        for (const std::string& t : TAPTexts())
            if (t == text)
                ++n;
        return n;
    }
    std::size_t HeartbeatsSeen() const
    {
        std::size_t n = 0;
        for (const SSentPacket& p : Sent())
            if (p.IsHeartbeat())
                ++n;
        return n;
    }
    std::size_t BadSumsSeen() const
    {
        std::size_t n = 0;
        for (const SSentPacket& p : Sent())
            if (!p.sumOK)
                ++n;
        return n;
    }

private:
    void Feed(std::uint8_t b)
    {
        if (!m_inPacket) {
            if (b == 0x10) {
                m_inPacket = true;
                m_dle = false;
                m_packet.assign(1, 0x10);
            }
            return;
        }
        if (m_dle) {
            m_dle = false;
            if (b == 0x10) {
                m_packet.push_back(0x10);
                return;
            }
            if (b == 0x03) {
                m_packet.push_back(0x10);
                m_packet.push_back(0x03);
                m_inPacket = false;
                OnPacket(m_packet);
                return;
            }
            // A lone DLE: a new packet starts here.
            m_packet.assign(1, 0x10);
            m_packet.push_back(b);
            return;
        }
        if (b == 0x10) {
            m_dle = true;
            return;
        }
        m_packet.push_back(b);
    }

    void OnPacket(const Bytes& p)
    {
        SSentPacket sent;
        sent.bytes = p;
        if (p.size() >= 9) {
            unsigned sum = 0;
            for (std::size_t i = 2; i + 4 < p.size(); ++i)
                sum += p[i];
            sent.sumOK = p[p.size() - 4] == ((sum >> 8) & 0xff) && p[p.size() - 3] == (sum & 0xff) &&
                         p[p.size() - 5] == p.size() - 7;
        }
        m_sent.push_back(sent);
        if (recordTrace)
            m_trace.push_back({clock ? clock() : 0, true, p});
        if (silent || !sent.sumOK)
            return;
        if (sent.IsHeartbeat()) {
            if (answerHeartbeats)
                Emit(systemState >= 0 ? PathHeartbeat()
                                      : ControllerPacket(0xBF, HeartbeatBody(status, shortHeartbeat)));
            return;
        }
        if (sent.sub() == 0x41) {
            for (const Bytes& body : configFiles.OnPacket(sent.bytes))
                Emit(ControllerPacket(0xBF, body));
            return;
        }
        if (OnPathPacket(sent))
            return;
        if (!sent.IsTAP()) {
            AnswerStatusPages(sent);
            return;
        }
        const std::string text = sent.Text();
        const std::size_t colon = text.find(": ");
        std::string label = colon == std::string::npos ? text : text.substr(0, colon);
        if (!answerParameters || neverAnswered.count(label))
            return;
        std::string value;
        if (refused.count(label)) {
            value = "ERROR 7";
        } else if (colon != std::string::npos) {
            value = text.substr(colon + 2);
            values[label] = value;
            if (label == "DiagInitNextActiveItem")
                m_walkAfter = 0;
        } else if (label.rfind("Pelvan", 0) == 0) {
            value = "";
        } else if (AnswerFaultWalk(label, value)) {
        } else if (!sequences[label].empty()) {
            value = sequences[label].front();
            sequences[label].erase(sequences[label].begin());
        } else {
            auto it = values.find(label);
            value = it == values.end() ? "0" : it->second;
        }
        if (upperCaseLabels)
            for (char& c : label)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Emit(TAPReply(label + ": " + value));
    }

    void Emit(Bytes packet)
    {
        if (recordTrace)
            m_trace.push_back({clock ? clock() : 0, false, packet});
        if (badSums > 0) {
            --badSums;
            packet[packet.size() - 3] ^= 0x5A;
        }
        Bytes wire = StuffPacket(packet);
        if (noise) {
            static const Bytes kNoise{0x03, 0x55, 0xFF, 0x00};
            wire.insert(wire.begin(), kNoise.begin(), kNoise.end());
        }
        if (glue) {
            m_held.insert(m_held.end(), wire.begin(), wire.end());
            return;
        }
        if (!m_sink)
            return;
        if (splitSize == 0) {
            m_sink(wire);
            return;
        }
        for (std::size_t i = 0; i < wire.size(); i += splitSize)
            m_sink(Bytes(wire.begin() + static_cast<long>(i),
                         wire.begin() + static_cast<long>(std::min(wire.size(), i + splitSize))));
    }

    mutable std::recursive_mutex m_lock;
    Sink m_sink;
    Bytes m_packet;
    Bytes m_held;
    bool m_inPacket = false;
    bool m_dle = false;
    std::vector<SSentPacket> m_sent;
    std::vector<STraceEntry> m_trace;
};

// The controller of the full setup: identity, versions, radio, platform.
inline void ScriptFullController(CScriptedSteeringController& c)
{
    c.values["OptionsSerialNum"] = "\"SN100\"";
    c.values["OptionsNumDefinedOptions"] = "3";
    c.values["OptionsOption1"] = "1";
    c.values["AppVerCVMajor"] = "2";
    c.values["AppVerCVMinor"] = "60";
    c.values["rnie"] = "5";
    c.values["vti"] = "7";
    c.values["vtt"] = "5";
    c.values["vms"] = "\"Tractor A\"";
    c.values["ROCalMaxScreens"] = "2";
    c.values["ROCalActiveScreenID"] = "17";
    c.values["dk0"] = "1.25";
}

} // namespace SteeringTest

#endif
