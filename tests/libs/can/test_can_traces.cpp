// Real traces played into a bus through the hub: the display's stack must
// take them without harm, learn each claimer's NAME, put each broadcast
// transfer together as an independent reader does, and keep out of
// transfers between other nodes. The traces are read by python-can.

#include "CanTestBench.h"

#include <QProcess>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// One trace as the Python script reports it: the frames to play, and what its reader made of them
// for comparison. Broadcasts are a multiset because the same message may be sent more than once
// and the number of times counts too.
struct Trace {
    std::string reader;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> frames;
    std::map<int, std::uint64_t> lastClaim;
    std::multiset<std::tuple<int, int, std::string>> broadcasts;
    std::set<int> rtsSenders;
    bool rtsToDisplay = false;
};

// Returns the first interpreter that can really import the module, or an empty string, which makes
// the test skip.
std::string Python()
{
    // The system's interpreter carries the Debian python3-can.
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import can"});
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        // An interpreter that cannot be started also ends up here as false, and the next one is
        // tried.
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return std::string();
}

// Takes two digits at a time and ignores an odd one at the end: "0A1" gives the single byte 0x0A.
// Writing the bound as i + 1 keeps empty text from wrapping the unsigned size.
std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Lower-case digits, two to a byte. Broadcasts are compared as text, so this spelling has to agree
// with the script's.
std::string HexOf(const std::uint8_t* data, int length)
{
    std::string out;
    char b[3];
    for (int i = 0; i < length; ++i) {
        std::snprintf(b, sizeof(b), "%02x", data[i]);
        out += b;
    }
    return out;
}

// Runs the script on one file and sorts its output lines by their first letter. Results are added
// to what trace already holds, so the caller passes a fresh one. False means a time-out or a
// failed script.
bool ReadTrace(const std::string& python, const std::string& file, Trace* trace)
{
    QProcess p;
    p.start(QString::fromStdString(python),
            {QString(PELVAN_SOURCE_DIR) + "/tests/libs/can/trace_frames.py", QString::fromStdString(file)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    std::istringstream in(p.readAllStandardOutput().toStdString());
    std::string kind;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        l >> kind;
        if (kind == "N") {
            l >> trace->reader;
        } else if (kind == "F") {
            std::string id, data;
            // A frame without data leaves data empty, which becomes a payload of no bytes.
            l >> id >> data;
            trace->frames.emplace_back(static_cast<std::uint32_t>(std::stoul(id, nullptr, 16)), Hex(data));
        } else if (kind == "C") {
            int source;
            std::string name;
            l >> source >> name;
            // A later claim from the same source overwrites the earlier one, so the last NAME
            // remains.
            trace->lastClaim[source] = std::stoull(name, nullptr, 16);
        } else if (kind == "B") {
            int source, pgn;
            std::string data;
            l >> source >> pgn >> data;
            trace->broadcasts.emplace(source, pgn, data);
        } else if (kind == "R") {
            int source, destination;
            l >> source >> destination;
            trace->rtsSenders.insert(source);
            // 0xBB is the display's address on bus 0. One such request is enough to expect the
            // display to answer.
            if (destination == 0xBB)
                trace->rtsToDisplay = true;
        }
    }
    return true;
}

// Keeps what the stack itself put together, in the same form as Trace::broadcasts, so the two sets
// can be compared directly.
class Recorder : public ICanPortListener
{
public:
    void OnDeviceAdded(CanRemoteDevice*) override {}
    void OnStackEvent(const J1939Event& e) override
    {
        // More than one frame means the message was assembled by a transport protocol. Plain
        // frames are left out, as are events without data.
        if (e.kind == eJ1939Frame && e.message.frames > 1 && e.message.data) {
            std::lock_guard<std::mutex> guard(lock);
            broadcasts.emplace(e.source, e.message.pgn, HexOf(e.message.data, e.message.length));
        }
    }
    std::mutex lock;
    std::multiset<std::tuple<int, int, std::string>> broadcasts;
};

} // namespace

TEST_F(CanBench, TracesPlayIntoABus)
{
    const std::string dir = SharedDataDir();
    if (dir.empty() || !std::filesystem::is_directory(dir + "/can"))
        GTEST_SKIP() << "no CAN traces";
    const std::string python = Python();
    if (python.empty())
        GTEST_SKIP() << "python3 with python-can is missing (scripts/install-deps installs python3-can)";

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/can"))
        if (entry.path().extension() != ".md")
            files.push_back(entry.path().string());
    // A directory is listed in no fixed order, so sorting keeps the order of play the same from
    // run to run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    Recorder recorder;
    manager->GetPort(0)->AddListener(&recorder);
    ClaimBoth();
    int played = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Trace trace;
        ASSERT_TRUE(ReadTrace(python, file, &trace));
        // A file the script finds no frames in is passed over. The check on played at the end
        // fails if that happened to them all.
        if (trace.frames.empty()) {
            std::printf("%s: no frames in a form read here\n", file.c_str());
            continue;
        }
        ++played;
        {
            std::lock_guard<std::mutex> guard(recorder.lock);
            // What the previous trace left is cleared, since the comparison below is for this file
            // alone.
            recorder.broadcasts.clear();
        }
        const std::size_t mark = hub->Frames().size();
        int n = 0;
        for (const auto& frame : trace.frames) {
            hub->Send(0, frame.first, frame.second);
            // The stack takes the frames in batches of 16, as the trace goes along. The steps
            // after the loop take the rest.
            if (++n % 16 == 0)
                Step(1);
        }
        Step(1);
        Step(1);
        std::printf("%s: %zu frames (%s), %zu claims, %zu broadcasts\n", file.c_str(), trace.frames.size(),
                    trace.reader.c_str(), trace.lastClaim.size(), trace.broadcasts.size());

        // Each claimer is known by the NAME the trace gave it last.
        for (const auto& claim : trace.lastClaim) {
            // Only port 0 is asked, because the trace is played into bus 0.
            CanRemoteDevice* device = manager->GetPort(0)->FindDevice(static_cast<std::uint8_t>(claim.first));
            ASSERT_NE(nullptr, device) << "claimer " << claim.first;
            EXPECT_EQ(claim.second, device->GetName()) << "claimer " << claim.first;
        }
        // Each broadcast the independent reader completed, the stack did too.
        {
            std::lock_guard<std::mutex> guard(recorder.lock);
            // Equality works both ways: a broadcast the stack missed fails, and so does one the
            // reader did not see.
            EXPECT_EQ(trace.broadcasts, recorder.broadcasts);
        }
        // Transfers between other nodes draw nothing from the display.
        if (!trace.rtsToDisplay) {
            const auto frames = hub->Frames();
            for (std::size_t i = mark; i < frames.size(); ++i) {
                // PF 0xEC is transport connection management and 0xEB transport data. Neither may
                // come from the display (origin -1).
                const int pf = (frames[i].id >> 16) & 0xFF;
                EXPECT_FALSE(frames[i].origin == -1 && (pf == 0xEC || pf == 0xEB)) << std::hex << frames[i].id;
            }
        }
        // Let any transfer the trace left open time out before the next one.
        Step(1300);
        Step(1300);
        EXPECT_EQ(0, J1939_TpInUse());
        // A trace that took the display's address leaves it claiming anew.
        StepUntil([] { return J1939_GetState(0) == 2; }, 1000);
    }
    EXPECT_GT(played, 0);
    manager->GetPort(0)->RemoveListener(&recorder);
}
