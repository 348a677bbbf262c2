// The hook path's cost per call with a million events already recorded, while another thread does
// what the GUI does: a summary every 60 ms and now and then a copy of the whole list (Play, Save).
// Windows silently drops a hook that takes some 300 ms, so the worst call matters as much as p99.
// A sink that does nothing, timed the same way under the same memory traffic, gives this machine's
// floor (timer, scheduler, cold caches).
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "fakes/fake_hook_os.h"
#include "recorder/capture.h"
#include "recorder/recorder.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t BURST = 50;
constexpr auto PHASE = 6s;

std::vector<FakeHookOs::HookCall> clicks(std::size_t n) {
    // Buttons are never throttled, so every call appends.
    std::vector<FakeHookOs::HookCall> calls(n);
    for (std::size_t i = 0; i < n; ++i)
        calls[i] = {i % 2 ? wm::LBUTTONUP : wm::LBUTTONDOWN, {int(i % 1920), 5}, 0};
    return calls;
}

struct Figures {
    std::size_t n = 0;
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
};

Figures figures(std::vector<std::int64_t> ns) {
    Figures f;
    if (ns.empty()) return f;
    std::sort(ns.begin(), ns.end());
    auto at = [&](double p) {
        return static_cast<double>(ns[static_cast<std::size_t>(p * double(ns.size() - 1))]) / 1000.0;
    };
    f.n = ns.size();
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    f.p999 = at(0.999);
    f.max = static_cast<double>(ns.back()) / 1000.0;
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("  %-44s n %7zu  p50 %7.3f us  p99 %7.3f us  p99.9 %7.3f us  max %8.1f us\n", what, f.n,
                f.p50, f.p99, f.p999, f.max);
}

// Mouse input arrives in bursts about every millisecond; the first call of a burst finds the
// thread just woken with cold caches, as a lone mouse event does.
std::vector<std::int64_t> drive(FakeHookOs& os, std::vector<std::int64_t>* first_calls) {
    os.time_hook_calls(true);
    const auto burst = clicks(BURST);
    const auto end = SteadyClock::now() + PHASE;
    while (SteadyClock::now() < end) {
        os.inject(burst);
        std::this_thread::sleep_for(1ms);
    }
    std::vector<std::int64_t> ns = os.hook_call_nanoseconds();
    os.time_hook_calls(false);
    for (std::size_t i = 0; i < ns.size(); i += BURST) first_calls->push_back(ns[i]);
    return ns;
}

struct NullSink final : HookSink {
    void on_mouse(std::uint32_t, Point, std::uint32_t) noexcept override {
        calls.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<std::size_t> calls{0};
};

volatile std::size_t benchmark_sink = 0;

std::size_t heap_in_use() { return mallinfo2().uordblks; }
double max_of(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

int run() {
    std::vector<std::int64_t> floor_first, rec_first;
    std::vector<std::int64_t> floor_all;
    {
        FakeHookOs os;
        NullSink sink;
        std::thread pump([&] {
            os.ensure_message_queue();
            UniqueHook hook = os.install_mouse_hook(sink);
            while (os.pump_message() > 0) {
            }
        });
        os.wait_for_hook(5s);
        // The same memory traffic as the GUI's copies below, so that the floor's caches are as cold.
        const std::vector<Event> list(1000000, make_event(1.0, Kind::left_down, 1, 2));
        std::atomic<bool> go{true};
        std::thread gui([&] {
            for (int tick = 1; go; ++tick) {
                std::this_thread::sleep_for(60ms);
                if (tick % 8 == 0) {
                    const std::vector<Event> copy = list;
                    benchmark_sink = copy.size();
                }
            }
        });
        floor_all = drive(os, &floor_first);
        go = false;
        gui.join();
        os.quit_all();
        pump.join();
    }

    auto os_owner = std::make_shared<FakeHookOs>();
    FakeHookOs& os = *os_owner;
    auto recording = std::make_shared<Recording>();
    Recorder rec(os_owner, recording);
    rec.start();
    if (!os.wait_for_hook(5s)) {
        std::printf("the hook was not installed\n");
        return 1;
    }
    const std::size_t heap_before = heap_in_use();
    const auto batch = clicks(10000);
    const auto fill_start = SteadyClock::now();
    for (int i = 0; i < 100; ++i) os.inject(batch);
    const double fill_s = std::chrono::duration<double>(SteadyClock::now() - fill_start).count();
    const std::size_t filled = recording->summary().events;
    const double bytes_per_event = double(heap_in_use() - heap_before) / double(filled);

    std::atomic<bool> go{true};
    std::vector<double> summary_us, copy_ms;
    std::thread gui([&] {
        for (int tick = 1; go; ++tick) {
            std::this_thread::sleep_for(60ms);
            auto t = SteadyClock::now();
            volatile std::size_t n = recording->summary().events;
            (void)n;
            summary_us.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - t).count());
            if (tick % 8 == 0) {
                t = SteadyClock::now();
                const auto copy = recording->copy();
                copy_ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count());
            }
        }
    });
    const std::vector<std::int64_t> rec_all = drive(os, &rec_first);
    go = false;
    gui.join();
    const std::size_t final_events = recording->summary().events;
    rec.stop();

    const Figures floor_f = figures(floor_all), floor_first_f = figures(floor_first);
    const Figures all = figures(rec_all), first = figures(rec_first);
    std::printf(
        "filled %zu events in %.2f s (%.0f ns a call, the fake's hand-over included); heap %.1f bytes an "
        "event\n",
        filled, fill_s, fill_s * 1e9 / double(filled), bytes_per_event);
    std::printf(
        "timed phase: %zu more events in bursts of %zu about every ms; meanwhile the GUI thread took %zu "
        "summaries (worst %.1f us) and %zu copies of over 1 M events (worst %.1f ms)\n",
        final_events - filled, BURST, summary_us.size(), max_of(summary_us), copy_ms.size(), max_of(copy_ms));
    std::printf("hook call cost:\n");
    print("recorder, every call", all);
    print("recorder, first call after a wake", first);
    print("floor (empty sink), every call", floor_f);
    print("floor (empty sink), first call after a wake", floor_first_f);
    std::printf("ratios recorder / floor: p99 %.1f, max %.1f\n",
                floor_f.p99 > 0 ? all.p99 / floor_f.p99 : 0.0, floor_f.max > 0 ? all.max / floor_f.max : 0.0);
    std::printf("goals: p99 <= 2 us: %s (%.2f of the goal); max <= 100 us: %s (%.2f of the goal)\n",
                all.p99 <= 2.0 ? "met" : "MISSED", all.p99 / 2.0, all.max <= 100.0 ? "met" : "MISSED",
                all.max / 100.0);
    return 0;
}

}  // namespace
}  // namespace quorvel

int main() { return quorvel::run(); }
