#ifndef TESTS_CORE_RECEIVER_SCRIPTEDKOLPPEER_H
#define TESTS_CORE_RECEIVER_SCRIPTEDKOLPPEER_H

// A simulated binary-protocol GPS receiver on a pseudo-terminal whose
// answers a test sets up beforehand: it answers the break with its product
// text, echoes the mode switch, answers the KOLP requests of the connection
// and configuration sequences (identification, options, corrections,
// OmniSTAR subscriptions, DCX network id, RTK link) from its script, records
// every packet the display sent, and streams NMEA once configured, or its
// screen lines while the remote screen is open. Packets are built and summed
// here, independently of the code under test.

#include "core/Receiver/GPSReceiver.h"
#include "libs/records/KOLPPacket.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "ReceiverSystemFixture.h"
#include "../../libs/records/ReceiverTestPackets.h"
#include "ReceiverTestSupport.h"

#include "core/PortThread.h"
#include "utilities/ProgramLog.h"
#include "platform/SerialLine.h"
#include "core/System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace ReceiverTest {

// What the simulated receiver answers. Positions are those of the in-memory
// report (byte 0 the DLE, 1 the id, 2 the sub-id).
struct SKOLPScript
{
    int machineId = 96;
    int productId = 50;
    int rateCapability = 4;
    int layout = 3;           // byte 30 of the options report
    int omniByte = 0xFF;      // OmniSTAR options byte
    int rtkByte = 0;          // RTK option, byte 121 in layouts 3 and 4
    std::size_t optionsSize = 136; // in-memory size of the options report
    std::string name = "Scripted Rx";
    std::string serial;       // at byte 32 in layouts 3 and 4
    std::uint32_t omniId = 0; // at byte 50 behind 0x00 0xC5 when not 0
    int dgpsSource = 3;       // group A report 0x8F/0x89, byte 3
    int correctionSource = 3; // group B report 0x8F/0x9E, byte 7
    int correctionByte3 = 0;
    int correctionByte10 = 0;
    int vbsMonth = 6, vbsDay = 30, vbsYear = 2031; // deactivation date
    bool vbsWrongService = false; // byte 3 of the VBS report not 4
    std::uint32_t hpxpEnd = 0;    // GPS seconds
    int hpxpType = 0;             // 0 HP, 1 XP
    int autoseed = 1;             // byte 6 of the HP/XP control report
    bool answerDCX = true;
    int dcxNetworkId = 42;
    // The network id reply: its DCX data (dcxLead, 0x35, the id, then 0x50
    // filler up to dcxDataLength bytes; fewer than 3 cut the id and 0x35
    // away), and the faults it can carry (see DCXReply).
    std::size_t dcxDataLength = 6;
    std::uint8_t dcxLead = 0x50;
    int dcxLengthByte = -1;
    int dcxSumAdjust = 0;
    std::size_t dcxCut = 0;
    bool answerRTKLink = true;
    int rtkLink = 77;
    std::size_t rtkReplySize = 16; // in-memory size of the 0x89/0x33 report
    std::string maker = "Scripted"; // in the product text answering a break
    bool silent = false;            // answers nothing, not even the break
    bool answerConfigRequest = true; // the first 0xBB request
    bool streamsFixes = true;        // NMEA once configured (off: its output switched off)
};

class ScriptedKOLPPeer : public ScriptedPeer
{
public:
    std::atomic<bool> configured{false};
    std::atomic<int> configurations{0};
    std::atomic<int> identifications{0};
    std::atomic<bool> remote{false}; // the remote screen is open
    std::atomic<int> keys{0};        // remote screen keys taken
    std::atomic<int> lastKey{-1};

    explicit ScriptedKOLPPeer(PtyPeer& pty) : ScriptedPeer(pty) {}
    ~ScriptedKOLPPeer() override { Stop(); }

    void SetScript(const SKOLPScript& script)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_script = script;
    }
    SKOLPScript Script()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_script;
    }
    // Packets the display sent with this id and, when not negative, byte 2.
    std::vector<Bytes> Sent(std::uint8_t id, int byte2 = -1)
    {
        std::vector<Bytes> out;
        for (const Bytes& p : Received())
            if (p.size() > 2 && p[1] == id && (byte2 < 0 || p[2] == byte2))
                out.push_back(p);
        return out;
    }

private:
    void Reply(std::uint8_t id, const Bytes& body) { Send(KOLPWire(KOLPReport(id, body))); }

    void Answer(const Bytes& p, const SKOLPScript& s)
    {
        const std::uint8_t id = p[1];
        const std::uint8_t sub = p.size() > 2 ? p[2] : 0;
        if (id == 0x1F) {
            Bytes r(44, 0); // in-memory positions
            r[2] = 4;       // firmware 4.20
            r[3] = 20;
            r[20] = static_cast<std::uint8_t>(s.machineId);
            r[21] = 12; // embedded image: 18 bytes from byte 20
            r[25] = static_cast<std::uint8_t>(s.rateCapability);
            r[30] = static_cast<std::uint8_t>(s.productId);
            unsigned sum = 0;
            for (int i = 22; i < 34; ++i)
                sum += r[i];
            r[34] = static_cast<std::uint8_t>(sum >> 8);
            r[35] = static_cast<std::uint8_t>(sum);
            r[36] = 0x10;
            r[37] = 0x03;
            ++identifications;
            Reply(0x45, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x8E && sub == 0x7B) {
            Bytes body(157, 0x21);
            body[0] = 0x7B;
            body[1] = 0;
            Reply(0x8F, body);
        } else if (id == 0xBB && p.size() == 5 && !s.answerConfigRequest) {
        } else if (id == 0xBB && p.size() == 5) {
            Bytes body(20, 0x01);
            body[0] = 0x00;
            Reply(0xBB, body);
        } else if (id == 0xBB) {
            Reply(0xBB, Bytes(20, 0x02));
        } else if (id == 0x8E && sub == 0x7F) {
            Bytes r(136, 0);
            r[2] = 0x7F;
            r[30] = static_cast<std::uint8_t>(s.layout);
            const bool wide = s.layout == 3 || s.layout == 4;
            const int beaconAt = wide ? 95 : 94;
            const int omniAt = wide ? 101 : s.layout == 2 ? 100 : 106;
            const int waasAt = wide ? 108 : s.layout == 2 ? 107 : 117;
            r[beaconAt] = 1;
            r[omniAt] = static_cast<std::uint8_t>(s.omniByte);
            r[waasAt] = 1;
            if (wide)
                r[121] = static_cast<std::uint8_t>(s.rtkByte);
            const int nameAt = wide ? 64 : 63;
            std::memcpy(&r[nameAt], s.name.data(), std::min<std::size_t>(s.name.size(), 17));
            // Written in every layout: only layouts 3 and 4 carry them.
            if (!s.serial.empty())
                std::memcpy(&r[32], s.serial.data(), std::min<std::size_t>(s.serial.size(), 15));
            if (s.omniId != 0) {
                r[48] = 0x00;
                r[49] = 0xC5;
                PutBigEndian32(r, 50, s.omniId);
            }
            r.resize(std::max<std::size_t>(s.optionsSize, 36));
            Reply(0x8F, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x8E && sub == 0x89) {
            Reply(0x8F, {0x89, static_cast<std::uint8_t>(s.dgpsSource), 0, 0, 0, 0, 0, 0});
        } else if (id == 0x8E && sub == 0x9E && p.size() <= 7) {
            Bytes r(16, 0);
            r[2] = 0x9E;
            r[3] = static_cast<std::uint8_t>(s.correctionByte3);
            r[7] = static_cast<std::uint8_t>(s.correctionSource);
            r[10] = static_cast<std::uint8_t>(s.correctionByte10);
            Reply(0x8F, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x8E && sub == 0x8B) {
            Bytes r(40, 0);
            r[2] = 0x8B;
            r[3] = s.vbsWrongService ? 2 : 4;
            r[28] = 1;
            r[29] = 1;
            r[30] = 120; // activated 01/01/2020
            r[31] = static_cast<std::uint8_t>(s.vbsMonth);
            r[32] = static_cast<std::uint8_t>(s.vbsDay);
            r[33] = static_cast<std::uint8_t>(s.vbsYear - 1900);
            Reply(0x8F, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x8E && sub == 0xA3 && p.size() > 3 && p[3] == 0x01) {
            // Another service's report first: it must be passed over.
            Reply(0x8F, {0xA3, 0x02, 0, 0, 0, 0});
            Bytes r(32, 0);
            r[2] = 0xA3;
            r[3] = 0x01;
            PutBigEndian32(r, 4, 1000);
            PutBigEndian32(r, 8, s.hpxpEnd);
            PutBigEndian32(r, 20, static_cast<std::uint32_t>(s.hpxpType));
            Reply(0x8F, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x8E && sub == 0xA3 && p.size() < 12 && p[3] == 0x05) {
            Bytes r(42, 0);
            r[2] = 0xA3;
            r[3] = 0x05;
            r[6] = static_cast<std::uint8_t>(s.autoseed);
            Reply(0x8F, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x1A && s.answerDCX) {
            if (p.size() == 9) {
                Send(KOLPWire(DCXReply({})));
            } else if (p.size() == 16 && p[9] == 0x34) {
                // The network id is taken over; the receiver restarts.
                std::lock_guard<std::mutex> g(m_lock);
                m_script.dcxNetworkId = p[10];
            } else if (p.size() == 14 && p[9] == 0x35) {
                Bytes data(s.dcxDataLength, 0x50);
                if (!data.empty())
                    data[0] = s.dcxLead;
                if (data.size() > 1)
                    data[1] = 0x35;
                if (data.size() > 2)
                    data[2] = static_cast<std::uint8_t>(s.dcxNetworkId);
                Send(KOLPWire(DCXReply(data, s.dcxLengthByte, s.dcxSumAdjust, s.dcxCut)));
            }
        } else if (id == 0x69 && sub == 0x32 && s.answerRTKLink) {
            Bytes r(s.rtkReplySize, 0);
            r[2] = 0x33;
            if (r.size() > 8)
                r[8] = static_cast<std::uint8_t>(s.rtkLink);
            Reply(0x89, Bytes(r.begin() + 2, r.end() - 4));
        } else if (id == 0x8E && sub == 0x8C && p.size() == 8 && p[3] == 0x03) {
            Reply(0x8F, {0x8C, 0x03, 0x00});
        } else if (id == 0x8E && sub == 0x8C && p.size() == 13 && p[3] == 0x03) {
            remote = p[4] == 0x03;
        } else if (id == 0x8E && sub == 0x8C && p.size() == 13 && p[3] == 0x00) {
            lastKey = p[4];
            ++keys;
        } else if (id == 0x7C) {
            Reply(0x7D, {0x00, 0x00});
        } else if (id == 0x7A && sub == 0x80) {
            Reply(0x7B, {0x80, 0x00});
            configured = true;
            ++configurations;
        }
    }

    bool Silent() override { return Script().silent; }

    void OnBreak() override
    {
        m_binary = false;
        configured = false;
        m_text.clear();
        Send("PRODUCT," + Script().maker + ",GPS;PORT,1,9600;" + std::string(30, 'x') + "\x03");
    }

    void OnBytes(const std::string& got) override
    {
        if (got.empty()) {
            Stream();
            return;
        }
        if (!m_binary) {
            m_text += got;
            const std::size_t at = m_text.find("PLAIN SERIAL MODE OPEN");
            if (at != std::string::npos) {
                Send("PLAIN SERIAL MODE OPEN\r\n");
                m_binary = true;
                const std::string rest = m_text.substr(at + 22);
                m_text.clear();
                m_assembler.Append(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
            }
            return;
        }
        m_assembler.Append(reinterpret_cast<const std::uint8_t*>(got.data()), got.size());
        while (m_assembler.Assemble()) {
            const Bytes p = m_assembler.Packet();
            Record(p);
            Answer(p, Script());
        }
    }

    // While idle: screen lines with the remote screen open, else NMEA once
    // configured, every 100 ms.
    void Stream()
    {
        if (Clock::now() - m_lastFix <= std::chrono::milliseconds(100))
            return;
        if (remote) {
            Bytes body{0x8C, 0x01, 4, 0, 1, 0};
            const char line[] = "SV 08  HDOP 0.9";
            body.insert(body.end(), line, line + 16);
            body.push_back(0);
            body.push_back(0);
            Reply(0x8F, body);
            m_lastFix = Clock::now();
        } else if (configured && Script().streamsFixes) {
            char body[128];
            std::snprintf(body, sizeof body, "GPGGA,1200%02d.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                          m_fix % 60);
            Send(WithChecksum(body) + "\r\n");
            ++m_fix;
            m_lastFix = Clock::now();
        }
    }

    std::mutex m_lock;
    SKOLPScript m_script; // guarded by m_lock
    // The peer's thread only.
    bool m_binary = false;
    std::string m_text;
    KOLP::CPacketAssembler m_assembler;
    Clock::time_point m_lastFix = Clock::now();
    int m_fix = 0;
};

// A binary receiver thread (purpose 3, no "gps" node) with its NMEA
// processing thread. Bind makes it the port's data receiver and starts it;
// Release (and the destructor, even after a failed assertion) lets the port
// go of it first and then stops both threads.
class BoundReceiver
{
public:
    explicit BoundReceiver(bool startNMEA = true)
    {
        if (startNMEA)
            nmea.StartProcessing();
    }
    ~BoundReceiver() { Release(); }
    BoundReceiver(const BoundReceiver&) = delete;
    BoundReceiver& operator=(const BoundReceiver&) = delete;

    void Bind(CPortThread* port)
    {
        m_port = port;
        port->SetDataReceiver(nullptr);
        receiver.SetPortThread(port);
        receiver.StartProcessing();
    }
    void Release()
    {
        if (m_released)
            return;
        m_released = true;
        if (m_port)
            m_port->SetDataReceiver(nullptr);
        receiver.EndProcessing();
        nmea.EndProcessing();
    }

    CNMEAProcessingThread nmea{3};
    CGPSReceiver receiver{3, nullptr, &nmea};

private:
    CPortThread* m_port = nullptr;
    bool m_released = false;
};

// The system in a fresh root with port 0's device the scripted receiver, on
// the test clock, and a subscriber recording, besides what the system
// fixture records, notices (1), remote screen messages (10) and boxes (14).
class ScriptedKOLPFixture : public ::ReceiverSystemFixture
{
protected:
    ScriptedKOLPFixture() { m_useTestClock = true; }

    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_subscriber->Subscribe(kNoticeMessage);
        m_subscriber->Subscribe(kRemoteScreenMessage);
        m_subscriber->Subscribe(kMessageBoxMessage);
        ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
        m_device = m_port->GetDevicePath().toStdString();
        m_scripted.Start(m_device);
    }
    void TearDown() override
    {
        m_scripted.Stop();
        ReceiverSystemFixture::TearDown();
    }
    int Breaks() const { return Platform::SerialLine::Record(m_device).breakCount; }

    std::string m_device;
    ScriptedKOLPPeer m_scripted{m_peer};
};

} // namespace ReceiverTest

#endif
