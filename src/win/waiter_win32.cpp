// The player's waits on Windows, by the program's one clock: the system sleep that wakes
// closest to when it was asked (measured, not assumed), and a short spin for the last fraction.
// A stop ends a wait at once: it queues an APC to the waiting thread, whose sleeps are alertable,
// all but the last short stretch where a finer sleep that cannot be alerted is the more precise.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "os/clock.h"
#include "os/waiter.h"
#include "win/platform_win32.h"
#include "win/system_dll_win32.h"
#include "win/unique_handle_win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace quorvel {

namespace {

// How late a sleep may wake before the spin can no longer hide it: the quantile of recent
// oversleeps that the next sleep is shortened by.
constexpr double MARGIN_QUANTILE = 0.98;
// Spinning longer than this per wait costs more CPU than lateness is worth...
constexpr double MAX_MARGIN = 0.006;
// ...and so does spinning through more than this share of a wait: short waits at high speed stay cheap.
constexpr double MAX_SPIN_SHARE = 0.1;
constexpr double FIRST_MARGIN = 0.001;
// Calibration runs inside the first wait at least this long, so it delays nothing.
constexpr double CALIBRATION_ROOM = 0.1;
constexpr int CALIBRATION_SLEEPS = 12;
// Where the thread delay is the finer sleep it takes only this last stretch before the margin: it
// cannot be alerted, and a stop must not wait for it longer than this.
constexpr double DELAY_TAIL = 0.002;

using NtDelayExecutionFn = LONG(WINAPI*)(BOOLEAN, const LARGE_INTEGER*);
using TimerPeriodFn = UINT(WINAPI*)(UINT);

// A relative due time in 100 ns units, as SetWaitableTimer and NtDelayExecution take it.
LARGE_INTEGER relative_due(double seconds) {
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(1, std::llround(seconds * 1e7));
    return due;
}

// Each waiting thread gets its own timer, one timer cannot serve two waits at once, and a handle
// to itself that other threads may queue an APC to: every sleep below is alertable, so an APC ends
// it at once.
struct ThreadHandles {
    UniqueHandle timer;
    bool high_resolution = false;
    UniqueHandle thread;
    ThreadHandles() {
        // Windows 10 1803 and later: wakes within a fraction of a millisecond, whatever the tick.
        timer.reset(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS));
        high_resolution = bool(timer);
        if (!timer) timer.reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
        HANDLE duplicate = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &duplicate, THREAD_SET_CONTEXT,
                            FALSE, 0))
            thread.reset(duplicate);
    }
};

// Kept in fiber-local storage, whose callback closes them when the thread ends. Not a C++
// thread_local: with MinGW's emulated TLS the storage of one can be freed before its destructor
// runs, which corrupted the heap now and then when a waiting thread ended.
ThreadHandles& thread_handles() {
    static const DWORD slot = FlsAlloc([](void* handles) { delete static_cast<ThreadHandles*>(handles); });
    auto* handles = static_cast<ThreadHandles*>(FlsGetValue(slot));
    if (handles == nullptr) {
        handles = new ThreadHandles;
        FlsSetValue(slot, handles);
    }
    return *handles;
}

HANDLE this_thread_handle() { return thread_handles().thread.get(); }

// Queued to a waiting thread only to end its alertable sleep.
void CALLBACK wake_up(ULONG_PTR) {}

// The most recent oversleeps of the chosen sleep.
class Oversleeps {
public:
    void add(double seconds) {
        _samples[_next] = seconds;
        _next = (_next + 1) % _samples.size();
        _count = std::min(_count + 1, _samples.size());
    }
    double quantile(double q) const {
        if (_count == 0) return FIRST_MARGIN;
        std::array<double, 64> sorted = _samples;
        const std::size_t k = std::min(_count - 1, static_cast<std::size_t>(q * static_cast<double>(_count)));
        std::nth_element(sorted.begin(), sorted.begin() + k, sorted.begin() + _count);
        return sorted[k];
    }

private:
    std::array<double, 64> _samples{};
    std::size_t _next = 0;
    std::size_t _count = 0;
};

enum class Sleeper { timer, delay };

// Spinning is for playbacks; any other wait on this thread (a poller, say) only sleeps.
thread_local int t_playbacks = 0;

class Win32Waiter final : public Waiter {
public:
    explicit Win32Waiter(double stop_poll) : _stop_poll(stop_poll) {
        // The thread delay honours 100 ns requests where the system sleeps finely; it is only
        // chosen when it measures better than the timer.
        _delay = reinterpret_cast<NtDelayExecutionFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")));
        _high_resolution = thread_handles().high_resolution;
        if (!_high_resolution) {
            // winmm is not a known DLL: linked normally it would be searched for beside the
            // program first, where anyone could plant one.
            if (HMODULE winmm = load_system_library(L"winmm.dll")) {
                _begin_period = reinterpret_cast<TimerPeriodFn>(
                    reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
                _end_period = reinterpret_cast<TimerPeriodFn>(
                    reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
                if (!_begin_period || !_end_period) _begin_period = _end_period = nullptr;
            }
        }
    }

    double now() override { return monotonic_seconds(); }

    bool wait_until(double deadline, const std::atomic<bool>& stop) override {
        const double entry = now();
        // Before the first look at the flag: a stop set after that look finds this wait to interrupt.
        const Interruptible registered(*this, stop);
        for (;;) {
            if (stop.load(std::memory_order_acquire)) return false;
            const double start = now();
            const double left = deadline - start;
            if (!(left > 0.0)) return true;
            const bool precise = t_playbacks > 0;
            if (precise && left > CALIBRATION_ROOM && _needs_calibration()) {
                _calibrate(stop);
                continue;
            }
            Sleeper kind = Sleeper::timer;
            const double learned = _margin(kind);
            const double margin = precise ? std::min(learned, MAX_SPIN_SHARE * (deadline - entry)) : 0.0;
            if (left > margin) {
                const double to_margin = left - margin;
                const bool ahead = kind == Sleeper::delay && to_margin > DELAY_TAIL;
                const double asked = std::min(_stop_poll, ahead ? to_margin - DELAY_TAIL : to_margin);
                const bool slept = _sleep(ahead ? Sleeper::timer : kind, asked);
                // Every sleep of the chosen kind teaches the margin: the long waits' many sleeps keep
                // it up to date with a system whose wake-ups come later at times.
                if (slept && precise && !ahead) _learn(now() - (start + asked));
                // Cut short, it has only to look at the flag again: a stop, or a stray wake-up.
                if (!slept || ahead || asked == _stop_poll) continue;
            }
            // The last fraction: nothing sleeps this precisely, and it is short enough to watch the stop.
            while (now() < deadline) {
                if (stop.load(std::memory_order_acquire)) return false;
                YieldProcessor();
            }
            return !stop.load(std::memory_order_acquire);
        }
    }

    void interrupt(const std::atomic<bool>& stop) override {
        std::lock_guard lock(_waiting_mutex);
        for (const auto& [flag, thread] : _waiting)
            if (flag == &stop && thread != nullptr) QueueUserAPC(wake_up, thread, 0);
    }

    void begin_playback() override {
        // Without the high-resolution timer, the 1 ms period is what makes sleeps short; it costs
        // the whole system power, so it is held only while a playback runs.
        if (_begin_period && _playbacks.fetch_add(1) == 0) _begin_period(1);
        if (t_playbacks++ == 0) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    }

    void end_playback() override {
        if (--t_playbacks == 0) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        if (_end_period && _playbacks.fetch_sub(1) == 1) _end_period(1);
    }

private:
    // The wait on one thread that watches one stop flag, for interrupt() to find while it lasts.
    class Interruptible {
    public:
        Interruptible(Win32Waiter& waiter, const std::atomic<bool>& stop) : _waiter(waiter) {
            std::lock_guard lock(_waiter._waiting_mutex);
            _waiter._waiting.emplace_back(&stop, this_thread_handle());
        }
        ~Interruptible() {
            std::lock_guard lock(_waiter._waiting_mutex);
            auto& waiting = _waiter._waiting;
            const HANDLE self = this_thread_handle();
            waiting.erase(std::find_if(waiting.begin(), waiting.end(), [&](const auto& w) { return w.second == self; }));
        }
        Interruptible(const Interruptible&) = delete;
        Interruptible& operator=(const Interruptible&) = delete;

    private:
        Win32Waiter& _waiter;
    };

    // False when an APC (interrupt) ended the sleep early. The thread delay is never alertable: under
    // Wine an alertable one is a wait in the server, as coarse as the timer it was chosen over.
    bool _sleep(Sleeper kind, double seconds) {
        const LARGE_INTEGER due = relative_due(seconds);
        if (kind == Sleeper::delay && _delay != nullptr) {
            _delay(FALSE, &due);
            return true;
        }
        const HANDLE timer = thread_handles().timer.get();
        if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            if (WaitForSingleObjectEx(timer, INFINITE, TRUE) != WAIT_IO_COMPLETION) return true;
            CancelWaitableTimer(timer);
            return false;
        }
        return SleepEx(static_cast<DWORD>(std::ceil(seconds * 1000.0)), TRUE) != WAIT_IO_COMPLETION;
    }

    bool _needs_calibration() {
        std::lock_guard lock(_mutex);
        return !_calibrated && _delay != nullptr;
    }

    // Times a few short sleeps of each kind and keeps the kind that oversleeps less: on Windows
    // that is the timer; where timer waits are rounded to whole milliseconds, the thread delay.
    void _calibrate(const std::atomic<bool>& stop) {
        Oversleeps timer, delay;
        for (int i = 0; i < 2 * CALIBRATION_SLEEPS; ++i) {
            if (stop.load(std::memory_order_acquire)) return;
            const Sleeper kind = i % 2 == 0 ? Sleeper::timer : Sleeper::delay;
            // Fractional lengths, as the last sleep of a wait mostly is.
            const double asked = 0.0011 + 0.00037 * (i % 5);
            const double start = now();
            _sleep(kind, asked);
            (kind == Sleeper::timer ? timer : delay).add(now() - (start + asked));
        }
        std::lock_guard lock(_mutex);
        const bool use_delay = delay.quantile(0.5) + delay.quantile(MARGIN_QUANTILE) <
                               timer.quantile(0.5) + timer.quantile(MARGIN_QUANTILE);
        _kind = use_delay ? Sleeper::delay : Sleeper::timer;
        _oversleeps = use_delay ? delay : timer;
        _calibrated = true;
    }

    double _margin(Sleeper& kind) {
        std::lock_guard lock(_mutex);
        kind = _kind;
        return std::clamp(_oversleeps.quantile(MARGIN_QUANTILE), 0.0, MAX_MARGIN);
    }

    void _learn(double oversleep) {
        std::lock_guard lock(_mutex);
        _oversleeps.add(std::max(0.0, oversleep));
    }

    const double _stop_poll;
    NtDelayExecutionFn _delay = nullptr;
    bool _high_resolution = false;
    TimerPeriodFn _begin_period = nullptr;  // only without the high-resolution timer
    TimerPeriodFn _end_period = nullptr;
    std::atomic<int> _playbacks{0};
    std::mutex _mutex;
    bool _calibrated = false;
    Sleeper _kind = Sleeper::timer;
    Oversleeps _oversleeps;
    std::mutex _waiting_mutex;
    std::vector<std::pair<const std::atomic<bool>*, HANDLE>> _waiting;  // by _waiting_mutex
};

}  // namespace

std::unique_ptr<Waiter> make_waiter(double stop_poll) { return std::make_unique<Win32Waiter>(stop_poll); }

}  // namespace quorvel
