// What Play's look at the monitors costs before the countdown: one read of the monitors connected
// now (EnumDisplayMonitors) and one walk over the events, for a recording of EVENTS events (1 M by
// default) made on a desktop with a second monitor on the left, so that about half of its
// positions lie on no monitor of a one-monitor desktop. The goal is 20 ms for 1 M events, under Wine.
// Usage: off_screen_bench [EVENTS] [RUNS]   (defaults 1000000 and 21)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "player/off_screen.h"
#include "win/dpi_win32.h"
#include "win/platform_win32.h"

using namespace quorvel;

namespace {

constexpr double GOAL_MS = 20.0;

// Mostly moves, a press and a release every 50 events, a wheel step every 200; the path sweeps
// across both monitors of the recording's desktop, (-1920, 0) to (1920, 1080).
Events recording(std::size_t count) {
    std::vector<Event> events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = static_cast<std::int32_t>((i * 7) % 3840) - 1920;
        const auto y = static_cast<std::int32_t>((i * 13) % 1080);
        Kind kind = Kind::move;
        if (i % 200 == 199) kind = Kind::wheel;
        else if (i % 50 == 48) kind = Kind::left_down;
        else if (i % 50 == 49) kind = Kind::left_up;
        events.push_back(make_event(static_cast<double>(i) * 0.008, kind, x, y, kind == Kind::wheel ? 120 : 0));
    }
    return events;
}

struct Figures {
    double p50 = 0, max = 0;
};

template <class Fn>
Figures time_runs(int runs, Fn&& fn) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto before = std::chrono::steady_clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    // As Quorvel's main does first: the monitors are then read in physical pixels.
    set_dpi_aware();
    const std::size_t count = argc > 1 ? static_cast<std::size_t>(std::max(1L, std::atol(argv[1]))) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const Events events = recording(count);
    auto mouse = make_mouse_os();

    // Quorvel's window exists before any Play, and with it what Windows loads for the display.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    std::vector<MonitorRect> monitors;
    const Figures first = time_runs(1, [&] { monitors = mouse->monitors(); });
    const Figures read = time_runs(runs, [&] { monitors = mouse->monitors(); });
    std::printf("%zu events, %d runs each; %zu monitor(s):", count, runs, monitors.size());
    for (const MonitorRect& m : monitors) std::printf(" (%d, %d)-(%d, %d)", m.left, m.top, m.right, m.bottom);
    std::printf("\n  %-40s %12.3f ms\n", "the first read, a window made before", first.max);
    std::printf("  %-40s p50 %8.3f ms  max %8.3f ms\n", "read the monitors (EnumDisplayMonitors)", read.p50, read.max);

    for (const bool move : {true, false}) {
        PlaybackOptions opts;
        opts.move = move;
        OffScreen off;
        const Figures check = time_runs(runs, [&] { off = off_screen(events, opts, mouse->monitors()); });
        std::printf("  %-40s p50 %8.3f ms  max %8.3f ms  (%.1f ns/event; %zu of %zu outside)  goal %.0f ms: %s\n",
                    move ? "Play's check, cursor movement on" : "Play's check, cursor movement off", check.p50,
                    check.max, check.p50 * 1e6 / static_cast<double>(count), off.outside, off.checked, GOAL_MS,
                    check.p50 <= GOAL_MS ? "met" : "missed");
    }
    DestroyWindow(window);
    return 0;
}
