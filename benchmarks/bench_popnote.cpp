// popnote as a script on the board meets it: the time from exec to the
// usage text written (the program's end), and from exec to its box mapped
// on the screen, under a private Xvfb watched through its own X connection
// (the map event, not a polling tool). Each iteration is one program run.
#include "PopnoteProcess.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <memory>
#include <string>

using namespace popnote_test;

namespace {

void BM_UsageText(benchmark::State& state)
{
    for (auto _ : state) {
        CChild child;
        if (!child.Start({POPNOTE_PROGRAM}, {{"DISPLAY", std::nullopt}})) {
            state.SkipWithError("popnote did not start");
            return;
        }
        if (!child.Wait(std::chrono::seconds(10)) || child.ExitCode() != 255 ||
            child.Stdout().find("-qws") == std::string::npos) {
            state.SkipWithError("no usage text");
            return;
        }
        state.SetIterationTime(child.Seconds());
    }
}
BENCHMARK(BM_UsageText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Waits for a top-level window to be mapped; false after the time-out.
bool WaitForMap(xcb_connection_t* connection, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd = {fd, POLLIN, 0};
        ::poll(&pfd, 1, static_cast<int>(std::max<long long>(1, left.count())));
    }
    return false;
}

void BM_DialogMapped(benchmark::State& state)
{
    if (!CXvfb::MissingTools().empty()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    CXvfb x;
    if (!x.Start()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    xcb_connection_t* connection = xcb_connect(x.Display().c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        state.SkipWithError("no X connection");
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    EnvChanges env = x.ClientEnvironment();
    for (auto _ : state) {
        CChild child;
        const Clock::time_point start = Clock::now();
        if (!child.Start({POPNOTE_PROGRAM, "-title", "Sections", "-buttons", "Fill,Skip", "Tank is low"}, env)) {
            state.SkipWithError("popnote did not start");
            break;
        }
        if (!WaitForMap(connection, std::chrono::seconds(20))) {
            state.SkipWithError("the box was not mapped");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        child.Signal(SIGTERM);
        child.Wait(std::chrono::seconds(10));
        // Unmap and destroy events of the ended box go before the next run.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
    }
    xcb_disconnect(connection);
}
BENCHMARK(BM_DialogMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
