#ifndef TESTS_LIBS_J1939_J1939BENCH_H
#define TESTS_LIBS_J1939_J1939BENCH_H

// The stack on devices of the test's own: each bus's device keeps the
// records written to it and hands out the records the test queues, and the
// clock moves only when the test (or a sleep on it) moves it. Every frame
// the stack writes is stamped with the clock's time, every event it raises
// and every line it logs is kept.

#include "libs/j1939/CanFrame.h"
#include "libs/j1939/J1939.h"
#include "libs/records/RecordLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A NAME from its fields, laid out here bit by bit (independent of the
// stack's own setters).
inline std::uint64_t TestName(std::uint32_t identity, std::uint32_t manufacturer, std::uint32_t function,
                              bool arbitraryCapable = false, std::uint32_t industryGroup = 2)
{
    return (identity & 0x1FFFFFull) | (std::uint64_t(manufacturer & 0x7FF) << 21)
        | (std::uint64_t(function & 0xFF) << 40) | (std::uint64_t(industryGroup & 7) << 60)
        | (std::uint64_t(arbitraryCapable ? 1 : 0) << 63);
}

inline Bytes NameBytes(std::uint64_t name)
{
    Bytes b(8);
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(name >> (8 * i));
    return b;
}

// Bytes 0, 7, 14, ... of a message of size bytes.
inline Bytes Pattern(int size, int seed = 0)
{
    Bytes data(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    return data;
}

class FakeCanClock : public CanFrameClock
{
public:
    std::uint64_t NowMs() override { return now; }
    void SleepMs(int ms) override
    {
        sleeps.push_back(ms);
        if (ms > 0)
            now += static_cast<std::uint64_t>(ms);
    }

    std::uint64_t now = 0;
    std::vector<int> sleeps;
};

struct WrittenFrame {
    std::uint32_t id = 0;
    Bytes data;
    std::uint64_t atMs = 0;
    Bytes record; // the 26 bytes the device was given
};

class MemoryCanDevice : public CanFrameDevice
{
public:
    explicit MemoryCanDevice(FakeCanClock& clock) : m_clock(clock) {}

    int Read(void* buffer, int capacity) override
    {
        if (incoming.empty())
            return 0;
        const Bytes record = incoming.front();
        incoming.pop_front();
        const int size = static_cast<int>(record.size());
        std::memcpy(buffer, record.data(), static_cast<std::size_t>(size < capacity ? size : capacity));
        return size;
    }
    int Write(const void* record, int size) override
    {
        ++writeCalls;
        if (refuseWrites > 0) {
            --refuseWrites;
            errno = EAGAIN;
            return -1;
        }
        if (broken) {
            errno = EIO;
            return -1;
        }
        WrittenFrame f;
        f.record.assign(static_cast<const std::uint8_t*>(record), static_cast<const std::uint8_t*>(record) + size);
        CanData frame;
        if (CanDecodeDeviceFrame(f.record.data(), size, &frame)) {
            f.id = frame.identifier;
            f.data.assign(frame.data, frame.data + frame.length);
        }
        f.atMs = m_clock.now;
        written.push_back(f);
        return size;
    }

    // Queues a frame for the stack to read.
    void Queue(std::uint32_t id, const Bytes& data)
    {
        CanData frame;
        frame.identifier = id;
        frame.length = static_cast<std::uint8_t>(data.size());
        if (!data.empty())
            std::memcpy(frame.data, data.data(), std::min(data.size(), sizeof frame.data));
        Bytes record(kCanDeviceFrameSize);
        CanEncodeDeviceFrame(frame, record.data());
        incoming.push_back(record);
    }
    // The frames written since the last call.
    std::vector<WrittenFrame> Take()
    {
        std::vector<WrittenFrame> out(written.begin() + static_cast<std::ptrdiff_t>(m_taken), written.end());
        m_taken = written.size();
        return out;
    }

    std::deque<Bytes> incoming;
    std::vector<WrittenFrame> written;
    int refuseWrites = 0; // the next writes fail with EAGAIN
    bool broken = false;  // every write fails with EIO
    bool present = true;  // false: the device is not there (not opened)
    int writeCalls = 0;

    bool IsPresent() override { return present; }

private:
    FakeCanClock& m_clock;
    std::size_t m_taken = 0;
};

struct SeenEvent {
    int bus, kind, status, value, value2, source, pgn, frames;
    Bytes data;
};

class J1939Bench : public ::testing::Test
{
public:
    static constexpr std::uint8_t kDisplay = 0xBB;
    static constexpr std::uint32_t kIdentity = 0x12345;

protected:
    void SetUp() override
    {
        s_bench = this;
        Records::SetLogHook(&KeepLine);
        clock.now = 5000000;
        CanSetFrameClock(&clock);
        CanRestartClock();
        CanSetFrameDevice(0, &devices[0]);
        CanSetFrameDevice(1, &devices[1]);
    }
    void TearDown() override
    {
        CanSetFrameDevice(0, nullptr);
        CanSetFrameDevice(1, nullptr);
        CanSetFrameClock(nullptr);
        Records::SetLogHook(nullptr);
        s_bench = nullptr;
    }

    // Sets up the stack of a bus as the CAN manager does (function 130,
    // broadcast pacing on), with the test's callbacks.
    void Start(int bus, std::uint8_t address = kDisplay, bool arbitraryCapable = true, bool pacing = true)
    {
        J1939Params params;
        params.bus = bus;
        ASSERT_EQ(1, J1939_Init(0, &params));
        params.bus = bus;
        params.identityNumber = static_cast<int>(kIdentity);
        params.preferredAddress = address;
        params.function = 130;
        params.broadcastPacing = pacing ? 1 : 0;
        params.arbitraryAddressCapable = arbitraryCapable ? 1 : 0;
        params.receive = &OnEvent;
        params.sleep = &OnSleep;
        params.addressChange = &OnAddressChange;
        ASSERT_EQ(1, J1939_Init(1, &params));
    }
    // Starts the bus and lets its claim stand; the frames written so far
    // are taken.
    void StartClaimed(int bus, std::uint8_t address = kDisplay, bool arbitraryCapable = true, bool pacing = true)
    {
        Start(bus, address, arbitraryCapable, pacing);
        Step(bus, 0);
        Step(bus, 250);
        ASSERT_EQ(2, J1939_GetState(bus));
        devices[bus].Take();
        events.clear();
    }
    // Moves the clock on by ms and polls the bus once.
    void Step(int bus, int ms = 10)
    {
        clock.now += static_cast<std::uint64_t>(ms);
        J1939_Poll(bus);
    }
    static std::uint32_t Id(int priority, int pf, int ps, std::uint8_t source)
    {
        return static_cast<std::uint32_t>(priority) << 26 | static_cast<std::uint32_t>(pf) << 16
            | static_cast<std::uint32_t>(ps) << 8 | source;
    }
    std::vector<SeenEvent> EventsOf(int kind) const
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    int CountLines(const std::string& what) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(what) != std::string::npos;
        return n;
    }

    FakeCanClock clock;
    MemoryCanDevice devices[2] = {MemoryCanDevice(clock), MemoryCanDevice(clock)};
    std::vector<SeenEvent> events;
    std::vector<J1939AddressChange> addressChanges;
    std::vector<std::string> lines;
    // What the receive callback answers (the CAN manager's ports answer 3).
    int answer = 3;

private:
    static int OnEvent(const J1939Event& e)
    {
        SeenEvent seen{e.bus, e.kind, e.status, e.value, e.value2, e.source, e.message.pgn, e.message.frames, {}};
        if (e.message.data)
            seen.data.assign(e.message.data, e.message.data + e.message.length);
        s_bench->events.push_back(seen);
        return s_bench->answer;
    }
    static void OnSleep(int ms) { s_bench->clock.SleepMs(ms); }
    static void OnAddressChange(const J1939AddressChange& c) { s_bench->addressChanges.push_back(c); }
    static void KeepLine(int level, const char* text)
    {
        if (s_bench)
            s_bench->lines.push_back(std::to_string(level) + " " + text);
    }

    static inline J1939Bench* s_bench = nullptr;
};

#endif
