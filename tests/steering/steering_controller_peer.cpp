// A scripted steering controller on a pseudo-terminal, for trying the display
// by hand (scripts/run-steering starts it):
//
//     steering_controller_peer LINK [--nmea LOG] [--rate EPOCHS_PER_SECOND]
//
// LINK (for example ROOT/dev/ttyS1, port P4) becomes a symbolic link to the
// terminal's device. The controller answers as the tests' scripted one does:
// identity, versions, parameters, heartbeats with a ready system state, path
// acknowledgements and engage commands (which move it to engaged and back).
// Its guidance reading, the cross-track error "ROXTE" that the display's
// lightbar shows while the controller steers, swings 0.25 m either side of
// the line every 16 s, settling towards the line while engaged. With a
// receiver log its sentences are relayed to the display, one epoch a beat,
// as a controller relays its receiver's; while the log's receiver has no fix
// the controller reports that it cannot engage, lets go when engaged and
// refuses engage commands. Every engage command the display sends is
// printed. SIGINT or SIGTERM ends it and removes the link.
#include "PtyPeer.h"
#include "PtySteeringPeer.h"
#include "ScriptedSteeringController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

// Whether an epoch's GGA has no position fix (quality 0).
bool WithoutFix(const std::vector<std::string>& epoch)
{
    for (const std::string& sentence : epoch) {
        if (sentence.compare(3, 3, "GGA") != 0)
            continue;
        std::size_t at = 0;
        for (int field = 0; field < 6 && at != std::string::npos; ++field)
            at = sentence.find(',', at + 1);
        return at == std::string::npos || sentence.compare(at + 1, 2, "0,") == 0;
    }
    return false;
}

// The log's sentences grouped by epoch (an epoch starts at each GGA).
std::vector<std::vector<std::string>> ReadEpochs(const char* path)
{
    std::vector<std::vector<std::string>> epochs;
    std::ifstream log(path);
    std::string line;
    while (std::getline(log, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() < 7 || line[0] != '$')
            continue;
        if (epochs.empty() || line.compare(3, 3, "GGA") == 0)
            epochs.emplace_back();
        epochs.back().push_back(line + "\r\n");
    }
    return epochs;
}

int Usage()
{
    std::fprintf(stderr, "usage: steering_controller_peer LINK [--nmea LOG] [--rate EPOCHS_PER_SECOND]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string link = argv[1];
    const char* nmea = nullptr;
    double rate = 1.0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--nmea") == 0 && i + 1 < argc)
            nmea = argv[++i];
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else
            return Usage();
    }
    if (!(rate > 0.0 && rate <= 50.0)) {
        std::fprintf(stderr, "--rate must be above 0 and at most 50\n");
        return 2;
    }
    const std::vector<std::vector<std::string>> epochs = nmea ? ReadEpochs(nmea) : std::vector<std::vector<std::string>>();
    if (nmea && epochs.empty()) {
        std::fprintf(stderr, "%s holds no sentences\n", nmea);
        return 1;
    }

    PtyPeer pty;
    if (!pty.Open()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(link).parent_path(), error);
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(pty.SlavePath(), link, error);
    if (error) {
        std::fprintf(stderr, "cannot link %s: %s\n", link.c_str(), error.message().c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    SteeringTest::CScriptedSteeringController controller;
    SteeringTest::ScriptFullController(controller);
    controller.systemState = 2; // ready to engage
    SteeringTest::CPtySteeringPeer peer(pty, controller);
    peer.Start();
    std::printf("Steering controller on %s (%s)\n", link.c_str(), pty.SlavePath().c_str());
    std::fflush(stdout);

    const auto beat = std::chrono::microseconds(static_cast<long long>(1e6 / rate));
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    std::size_t epoch = 0;
    bool engaged = false;
    bool fixLost = false;
    double amplitude = 0.25;
    while (!g_stop) {
        for (const SteeringTest::SSentPacket& sent : controller.TakeSent()) {
            if (sent.sub() != 0x4C || sent.page() != 0x01 || sent.command() != 0x0B)
                continue;
            const bool on = sent.bytes.size() > 5 && sent.bytes[5] != 0;
            engaged = on && !fixLost;
            std::printf("Engage command: %s%s\n", on ? "engage" : "disengage", on && fixLost ? " (refused: no fix)" : "");
        }
        // Steering pulls the vehicle onto the line: the swing shrinks to a
        // few centimetres while engaged and grows back when not.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        amplitude += ((engaged ? 0.03 : 0.25) - amplitude) * std::min(1.0, 0.2 / rate);
        char xte[32];
        std::snprintf(xte, sizeof xte, "%.4f", amplitude * std::sin(2.0 * 3.14159265358979 * seconds / 16.0));
        controller.SetValue("ROXTE", xte);
        // The path log is not looked at: only the newest is kept.
        controller.ClearPathSends();
        if (!epochs.empty()) {
            const bool lost = WithoutFix(epochs[epoch]);
            if (lost != fixLost) {
                fixLost = lost;
                controller.SetFixLost(lost);
                std::printf("Receiver: %s\n", lost ? (engaged ? "no fix, the controller lets go" : "no fix")
                                                   : "fix again, ready to engage");
                engaged = engaged && !lost;
            }
            for (const std::string& sentence : epochs[epoch])
                controller.RelaySentence(sentence);
            epoch = (epoch + 1) % epochs.size();
        }
        std::fflush(stdout);
        next += beat;
        std::this_thread::sleep_until(next);
    }
    peer.Stop();
    std::filesystem::remove(link, error);
    return 0;
}
