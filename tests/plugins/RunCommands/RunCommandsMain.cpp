// Entry of the run commands' test. Started by ctest it runs the orders of
// demos, each demo in a child process of this same program; as such a child
// (PELVAN_DEMO_ROOT names the shared root, PELVAN_DEMO the demo) it builds
// the system object and the display's application object on that root, in
// the order the program builds them, with what the root holds, and runs
// the demo's test. The levelling demo's valve-module bus (the CAN test
// hub) is there before the program, as scripts/run-levelling starts its
// peer first; so is the silent line at the serial port the demo leaves
// unused, which scripts/run starts (scripts/spare-ports) once the demo's
// peer is at its own port.
#include "CanHub.h"
#include "PtyPeer.h"
#include "RunCommandsDemo.h"
#include "TestTime.h"

#include "core/PelvanApp.h"
#include "core/System.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

CCanHub* RunCommandsDemo::g_hub = nullptr;
PtyPeer* RunCommandsDemo::g_pty = nullptr;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const char* shared = std::getenv("PELVAN_DEMO_ROOT");
    if (!shared || !*shared)
        return RUN_ALL_TESTS();

    Platform::SetRoot(shared);
    std::filesystem::create_directories(std::string(shared) + "/var/log");
    const std::string log = std::string(shared) + "/var/log/ProgramLog.txt";
    CProgramLog::SetLogLevel(8);
    CProgramLog::Init(log.c_str(), 64 * 1048576, 8192);
    const char* demo = std::getenv("PELVAN_DEMO");
    const bool levelling = demo && std::string(demo) == "levelling";
    std::unique_ptr<CCanHub> hub;
    if (levelling) {
        hub = std::make_unique<CCanHub>();
        RunCommandsDemo::g_hub = hub.get();
    }
    // P5 is "/dev/ttyS0", P4 "/dev/ttyS1".
    PtyPeer pty;
    const std::string port = std::string(shared) + (levelling ? "/dev/ttyS0" : "/dev/ttyS1");
    std::error_code error;
    std::filesystem::create_directories(std::string(shared) + "/dev", error);
    std::filesystem::remove(port, error);
    if (pty.Open()) {
        std::filesystem::create_symlink(pty.SlavePath(), port, error);
        RunCommandsDemo::g_pty = &pty;
    }
    // The unused port's silent line, as scripts/run starts it. It ends
    // with this program (SIGTERM, on which it takes its links away), also
    // when the program is killed.
    const pid_t parent = getpid();
    const pid_t spare = fork();
    if (spare == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(1);
        const std::string script = PELVAN_SOURCE_DIR "/scripts/spare-ports";
        execl(script.c_str(), script.c_str(), shared, static_cast<char*>(nullptr));
        _exit(127);
    }
    WaitUntil([shared] {
        return std::filesystem::exists(std::string(shared) + "/dev/ttyS0") &&
               std::filesystem::exists(std::string(shared) + "/dev/ttyS1");
    }, 5000);
    CSystem::create();
    int result = 0;
    {
        CPelvanApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        CSystem::stop();
        CProgramLog::Close();
        CSystem::destroy();
    }
    RunCommandsDemo::g_hub = nullptr;
    RunCommandsDemo::g_pty = nullptr;
    hub.reset();
    std::filesystem::remove(port, error);
    if (spare > 0) {
        kill(spare, SIGTERM);
        waitpid(spare, nullptr, 0);
    }
    return result;
}
