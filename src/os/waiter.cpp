#include "os/waiter.h"

#include <chrono>
#include <cmath>

#include "os/clock.h"

namespace quorvel {

double SteadyWaiter::now() { return monotonic_seconds(); }

bool SteadyWaiter::wait_until(double deadline, const std::atomic<bool>& stop) {
    const auto stopped = [&] { return stop.load(std::memory_order_acquire); };
    std::unique_lock lock(_mutex);
    for (;;) {
        if (stopped()) return false;
        const double left = deadline - now();
        // NaN counts as no wait at all.
        if (!(left > 0.0)) return true;
        if (_woken.wait_for(lock, std::chrono::duration<double>(std::fmin(_stop_poll, left)), stopped)) return false;
    }
}

void SteadyWaiter::interrupt(const std::atomic<bool>&) {
    // Taken once, so that a wait which has just found the flag clear is asleep before the notice.
    { std::lock_guard lock(_mutex); }
    _woken.notify_all();
}

}  // namespace quorvel
