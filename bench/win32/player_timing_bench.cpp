// How punctually the real player replays under the real clock and SendInput: lateness of every
// wait, drift over the whole replay, waits that began after their deadline and the CPU it used.
// Side by side in the same run: the player's schedule (each event due one gap after the previous
// one was due) and the chained timing it replaced (each gap timed from when the previous wait
// ended, every move sent), both on the Windows waiter; then the schedule on the plain 10 ms-chunk
// sleep. Two recordings: 1000 events with irregular gaps over SECONDS, and 30 s of 100 Hz motion.
// Usage: player_timing_bench [SECONDS]  (default 10)
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "os/clock.h"
#include "os/mouse_output.h"
#include "os/waiter.h"
#include "player/player.h"
#include "win/platform_win32.h"

using namespace quorvel;

namespace {

double cpu_seconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& f) {
        return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// Forwards to the real output and notes when each input went out, and the CPU used by then.
class TimedMouse final : public MouseOs {
public:
    TimedMouse(MouseOs& real, Waiter& clock) : _real(real), _clock(clock) {}
    std::optional<std::uint32_t> send_input(const MouseInput& in) override {
        const double t = _clock.now();
        const auto refused = _real.send_input(in);
        const double sent = _clock.now();
        std::lock_guard lock(_mutex);
        if (times.empty()) first_cpu = cpu_seconds();
        times.push_back(t);
        // The desktop is read just before each positioned input: both are the output's cost.
        costs.push_back(sent - (_desktop_read_at >= 0.0 ? _desktop_read_at : t));
        _desktop_read_at = -1.0;
        last_cpu = cpu_seconds();
        return refused;
    }
    Point cursor_pos() override { return _real.cursor_pos(); }
    VirtualDesktop virtual_desktop() override {
        _desktop_read_at = _clock.now();
        return _real.virtual_desktop();
    }
    std::vector<MonitorRect> monitors() override { return _real.monitors(); }
    DoubleClick double_click() override { return _real.double_click(); }

    std::vector<double> times;
    std::vector<double> costs;  // seconds each event spent in the output
    double first_cpu = 0.0;
    double last_cpu = 0.0;

private:
    std::mutex _mutex;
    MouseOs& _real;
    Waiter& _clock;
    double _desktop_read_at = -1.0;
};

// Forwards to the waiter under test and notes how late each completed wait returned.
class TimedWaiter final : public Waiter {
public:
    explicit TimedWaiter(Waiter& real) : _real(real) {}
    double now() override { return _real.now(); }
    bool wait_until(double deadline, const std::atomic<bool>& stop) override {
        // A wait that begins after its deadline (the output took longer than the gap) has nothing
        // to do with the waiter: it is counted apart.
        const bool overrun = _real.now() >= deadline;
        const bool reached = _real.wait_until(deadline, stop);
        if (overrun)
            ++overruns;
        else if (reached)
            late.push_back(_real.now() - deadline);
        return reached;
    }
    void interrupt(const std::atomic<bool>& stop) override { _real.interrupt(stop); }
    void begin_playback() override { _real.begin_playback(); }
    void end_playback() override { _real.end_playback(); }
    std::vector<double> late;  // playback thread only, read after it ends
    int overruns = 0;

private:
    Waiter& _real;
};

// The plain way, side by side: sleeps of at most 10 ms until the deadline, each as long as the
// system makes it (Sleep takes whole milliseconds, so a fraction is rounded up).
class PlainWaiter final : public Waiter {
public:
    double now() override { return monotonic_seconds(); }
    bool wait_until(double deadline, const std::atomic<bool>& stop) override {
        for (;;) {
            if (stop.load()) return false;
            const double left = deadline - now();
            if (!(left > 0.0)) return true;
            Sleep(static_cast<DWORD>(std::ceil(std::min(STOP_POLL, left) * 1000.0)));
        }
    }
};

// Output switched off: what the waits alone do to the drift.
class NoMouse final : public MouseOs {
public:
    std::optional<std::uint32_t> send_input(const MouseInput&) override { return std::nullopt; }
    Point cursor_pos() override { return {}; }
    VirtualDesktop virtual_desktop() override { return {0, 0, 1920, 1080}; }
    std::vector<MonitorRect> monitors() override { return {{0, 0, 1920, 1080}}; }
    DoubleClick double_click() override { return {}; }
};

// The timing the schedule replaced, for comparison: each wait runs from when the previous one
// ended, so every wait's lateness and every send longer than its gap adds to the drift, and every
// move is sent however far behind. Moves and wheel steps only, as the recordings here hold.
void chained_replay(Waiter& waiter, MouseOs& mouse, const std::vector<Event>& events, double speed) {
    std::thread thread([&] {
        std::atomic<bool> stop{false};
        waiter.begin_playback();
        for (int n = 0; n < COUNTDOWN; ++n) waiter.wait_until(waiter.now() + 1.0, stop);
        double prev = 0.0;
        double mark = waiter.now();
        for (const Event& e : events) {
            waiter.wait_until(mark + std::max(0.0, (e.t - prev) / speed), stop);
            prev = e.t;
            mark = waiter.now();
            send(mouse, e.kind == Kind::wheel ? mouseeventf::WHEEL : mouseeventf::MOVE, Point{e.x, e.y}, e.data);
        }
        waiter.end_playback();
    });
    thread.join();
}

// 1000 events with irregular gaps, so that waits end at every fraction of a millisecond.
std::vector<Event> make_recording(double seconds, int count) {
    std::mt19937 rng(7);
    std::exponential_distribution<double> gap(1.0);
    std::vector<double> raw(count);
    double t = 0.0;
    for (double& r : raw) r = (t += 0.2 + gap(rng));
    std::vector<Event> events;
    std::uniform_int_distribution<int> px(200, 1700), py(200, 900);
    for (int i = 0; i < count; ++i) {
        const double at = round_time(raw[i] / t * seconds);
        // Wheel steps over the empty desktop are harmless; so are moves.
        events.push_back(i % 25 == 24 ? make_event(at, Kind::wheel, px(rng), py(rng), -120)
                                      : make_event(at, Kind::move, px(rng), py(rng)));
    }
    return events;
}

// 100 Hz motion in a slow circle with a wheel step every second, as a long drag or a scroll
// through a page records.
std::vector<Event> make_motion(double seconds) {
    std::vector<Event> events;
    for (int i = 1; i <= static_cast<int>(seconds * 100); ++i) {
        const double at = round_time(i * 0.01);
        const double a = at * 0.7;
        const int x = 960 + static_cast<int>(std::lround(500 * std::cos(a)));
        const int y = 540 + static_cast<int>(std::lround(300 * std::sin(a)));
        events.push_back(i % 100 == 0 ? make_event(at, Kind::wheel, x, y, -120) : make_event(at, Kind::move, x, y));
    }
    return events;
}

struct Figures {
    double p50, p99, max, drift, length, cpu_share, send_p50;
    int overruns, waits;
    std::size_t sent;
};

enum class Design { schedule, chained };

Figures replay(Design design, Waiter& real_waiter, MouseOs& real, const std::vector<Event>& events, double speed) {
    TimedWaiter waiter(real_waiter);
    TimedMouse mouse(real, waiter);
    if (design == Design::chained) {
        chained_replay(waiter, mouse, events, speed);
    } else {
        StatusQueue q;
        Player player(q, mouse, waiter);
        PlaybackOptions opts;
        opts.speed = speed;
        player.start(events, opts);
        player.wait_idle(1e6);
    }
    // The countdown's waits are not the replay's.
    std::vector<double> sorted(waiter.late.begin() + std::min<std::size_t>(COUNTDOWN, waiter.late.size()),
                               waiter.late.end());
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))]; };
    // From the first event to the last, against the recording's own span.
    const double played = mouse.times.back() - mouse.times.front();
    const double length = (events.back().t - events.front().t) / speed;
    std::vector<double> costs = mouse.costs;
    std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
    return {at(0.5),
            at(0.99),
            sorted.back(),
            played - length,
            length,
            (mouse.last_cpu - mouse.first_cpu) / played,
            costs[costs.size() / 2],
            waiter.overruns,
            static_cast<int>(waiter.late.size()) + waiter.overruns - COUNTDOWN,
            mouse.times.size()};
}

// A window of our own: Wine moves the real pointer for SendInput only while the process has one.
HWND make_window() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvelTimingBench";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"timing", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr,
                             nullptr, wc.hInstance, nullptr);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    make_window();
    struct Recording {
        const char* name;
        std::vector<Event> events;
    };
    const Recording recordings[] = {{"1000 irregular", make_recording(seconds, 1000)},
                                    {"30 s at 100 Hz", make_motion(30.0)}};
    auto real_mouse = make_mouse_os();
    NoMouse no_mouse;
    auto precise = make_waiter();
    PlainWaiter plain;
    std::printf("recordings: %zu events over %.1f s, and %zu events over 30 s (each run adds the %d s countdown)\n",
                recordings[0].events.size(), seconds, recordings[1].events.size(), COUNTDOWN);
    std::printf("lateness: of each wait of the replay; drift: first to last event against the recording;\n"
                "CPU: this process over the replay, share of one core; send: median time one event spent in the output;\n"
                "overrun: waits that began after their deadline; sent: inputs that went out (stale moves are skipped)\n");
    std::printf("%-15s %-9s %-26s %6s %8s %8s %8s %9s %8s %7s %7s %12s %6s\n", "recording", "output", "timing", "speed",
                "p50 ms", "p99 ms", "max ms", "drift ms", "drift %", "CPU %", "send ms", "overrun", "sent");
    struct Run {
        const char* name;
        Design design;
        Waiter* waiter;
    };
    const Run runs[] = {{"schedule, precise", Design::schedule, precise.get()},
                        {"chained (before), precise", Design::chained, precise.get()},
                        {"schedule, plain 10 ms", Design::schedule, &plain}};
    struct Output {
        const char* name;
        MouseOs* os;
    };
    for (const Recording& rec : recordings) {
        for (Output out : {Output{"SendInput", real_mouse.get()}, Output{"none", &no_mouse}}) {
            for (double speed : {1.0, 20.0}) {
                Figures f[3];
                for (int r = 0; r < 3; ++r) {
                    f[r] = replay(runs[r].design, *runs[r].waiter, *out.os, rec.events, speed);
                    char overrun[32];
                    std::snprintf(overrun, sizeof overrun, "%d of %d", f[r].overruns, f[r].waits);
                    std::printf("%-15s %-9s %-26s %5.3gx %8.3f %8.3f %8.3f %9.1f %7.3f%% %6.2f%% %7.3f %12s %6zu\n",
                                rec.name, out.name, runs[r].name, speed, f[r].p50 * 1e3, f[r].p99 * 1e3,
                                f[r].max * 1e3, f[r].drift * 1e3, 100.0 * f[r].drift / f[r].length,
                                100.0 * f[r].cpu_share, f[r].send_p50 * 1e3, overrun, f[r].sent);
                    std::fflush(stdout);
                }
                std::printf("%-15s %-9s %-26s %5.3gx drift chained / schedule %.1fx\n", "", "", "", speed,
                            std::fabs(f[1].drift) / std::max(1e-7, std::fabs(f[0].drift)));
            }
        }
    }
    return 0;
}
