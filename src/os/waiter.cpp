#include "os/waiter.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "os/clock.h"

namespace quorvel {

double SteadyWaiter::now() { return monotonic_seconds(); }

bool SteadyWaiter::wait_until(double deadline, const std::atomic<bool>& stop) {
    for (;;) {
        if (stop.load(std::memory_order_acquire)) return false;
        const double left = deadline - now();
        // NaN counts as no wait at all.
        if (!(left > 0.0)) return true;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::fmin(STOP_POLL, left)));
    }
}

}  // namespace quorvel
