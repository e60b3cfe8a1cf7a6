// The levelling plugin's peers, for trying the display by hand
// (scripts/run-levelling starts it):
//
//     levelling_peer ROOT [--height METRES] [--at LAT LON ALT]
//
// ROOT/dev/ttyS0 (port P5) becomes a symbolic link to a pseudo-terminal on
// which the blade's receiver gives RTK-fixed GGA ten times a second, and the
// CAN test hub listens at the root's bus devices with a valve module on bus
// 0. The local origin is LAT LON ALT (degrees, metres; default -33.86 151.20
// 40, scripts/run-levelling gives the demo field's origin, the A point of
// its A-B line, which runs north), the blade's bench on that line 10 m north
// of it. The blade plant starts METRES (default 0.3)
// above the local origin and
// moves by the module's valve commands; the tractor stands (for the bench)
// until the first valve command (automatic control is on), then drives north
// along the line at 2 m/s over ground that rises and falls 8 cm every 40 m,
// so that the commands follow the blade off and back onto the design. Every change of
// valve command is printed with the blade's height. SIGINT or SIGTERM ends
// it and removes the link.
#include "BladeReceiverPeer.h"
#include "CanHub.h"

#include "platform/Paths.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

// Waves of 8 cm every 40 m driven from the bench, level at the bench itself.
double Ground(double travelled)
{
    constexpr double kPi = 3.14159265358979323846;
    return 0.08 * std::sin(2.0 * kPi * travelled / 40.0);
}

void OnSignal(int)
{
    g_stop = true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [--height METRES] [--at LAT LON ALT]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    double height = 0.3;
    LLAPoint origin{-33.86, 151.20, 40.0};
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--height") == 0) {
            char* end = nullptr;
            height = std::strtod(argv[i + 1], &end);
            if (!end || *end != '\0' || !(std::fabs(height) <= 0.5)) {
                std::fprintf(stderr, "--height takes metres between -0.5 and 0.5\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--at") == 0 && i + 3 < argc) {
            double v[3];
            for (int k = 0; k < 3; ++k) {
                char* end = nullptr;
                v[k] = std::strtod(argv[i + 1 + k], &end);
                if (!end || *end != '\0' || !std::isfinite(v[k]))
                    v[0] = 1000.0;
            }
            if (!(std::fabs(v[0]) <= 89.0) || !(std::fabs(v[1]) <= 180.0) || !(std::fabs(v[2]) <= 9000.0)) {
                std::fprintf(stderr, "--at takes a latitude, a longitude and a height\n");
                return 2;
            }
            origin = {v[0], v[1], v[2]};
            i += 2;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Platform::SetRoot(root);
    FPL_ltp_set_origin(origin);

    PtyPeer pty;
    if (!pty.Open()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const std::string link = root + "/dev/ttyS0";
    std::error_code error;
    std::filesystem::create_directories(root + "/dev", error);
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(pty.SlavePath(), link, error);
    if (error) {
        std::fprintf(stderr, "cannot link %s: %s\n", link.c_str(), error.message().c_str());
        return 1;
    }
    int status = 0;
    {
        CCanHub hub;
        if (!hub.IsListening()) {
            std::fprintf(stderr, "the CAN hub cannot listen in %s\n", root.c_str());
            status = 1;
        } else {
            CValvePersona module(hub, 0, 0x80, CValvePersona::Settings());
            module.Claim();
            BladeReceiverPeer::CBladeReceiver receiver(pty, module, BladeReceiverPeer::kAntennaHeight);
            receiver.SetHeight(height);
            receiver.DriveOnFirstCommand();
            receiver.SetGround(&Ground);
            receiver.Start();
            std::printf("blade receiver on %s, valve module at 0x80 on CAN bus 0\n", link.c_str());
            std::fflush(stdout);
            int magnitude = -1;
            int code = -1;
            while (!g_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                CValvePersona::Command command{};
                if (module.LastCommand(0, command) && (command.magnitude != magnitude || command.code != code)) {
                    magnitude = command.magnitude;
                    code = command.code;
                    std::printf("valve %+.0f%%, blade at %.3f m\n", SBladePlant::Percent(magnitude, code),
                                receiver.BladeHeight());
                    std::fflush(stdout);
                }
            }
            receiver.Stop();
        }
    }
    std::filesystem::remove(link, error);
    return status;
}
