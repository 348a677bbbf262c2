#include "fakes/fake_waiter.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorvel {

namespace {
// The stop flag of the wait this thread is in, for actions that run inside it.
thread_local const std::atomic<bool>* waiting_on = nullptr;
}  // namespace

double FakeWaiter::now() {
    std::lock_guard lock(mutex_);
    return t_;
}

bool FakeWaiter::wait_until(double deadline, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    const std::size_t index = waits_.size();
    waits_.push_back({t_, deadline, false});
    // As with the real waiters, what ends this wait is a stop seen from here on.
    interrupted_.erase(&stop);
    if (stop.load()) return false;
    // NaN waits for nothing, as the real waiters do.
    const double target = deadline > t_ ? deadline + oversleep_ : t_;
    while (!actions_.empty() && actions_.begin()->first <= target) {
        auto node = actions_.extract(actions_.begin());
        t_ = std::max(t_, node.key());
        // The action may call back into the player (stop) or this fake (now): run it unlocked.
        lock.unlock();
        waiting_on = &stop;
        node.mapped()();
        waiting_on = nullptr;
        lock.lock();
        if (stop.load()) return false;
    }
    t_ = target;
    waits_[index].completed = true;
    return true;
}

bool FakeWaiter::hold_until_stopped(double limit) {
    if (waiting_on == nullptr) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!waiting_on->load()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool FakeWaiter::hold_until_interrupted(double limit) {
    const std::atomic<bool>* flag = waiting_on;
    if (flag == nullptr) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (interrupted_.count(flag) != 0) return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeWaiter::interrupt(const std::atomic<bool>& stop) {
    std::lock_guard lock(mutex_);
    interrupted_.insert(&stop);
}

void FakeWaiter::set_send_cost(double seconds) {
    std::lock_guard lock(mutex_);
    send_cost_ = seconds;
}

void FakeWaiter::set_oversleep(double seconds) {
    std::lock_guard lock(mutex_);
    oversleep_ = seconds;
}

double FakeWaiter::send_done() {
    std::lock_guard lock(mutex_);
    t_ += send_cost_;
    return t_;
}

void FakeWaiter::begin_playback() {
    std::lock_guard lock(mutex_);
    ++begins_;
}

void FakeWaiter::end_playback() {
    std::lock_guard lock(mutex_);
    ++ends_;
}

void FakeWaiter::at(double t, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.emplace(t, std::move(action));
}

std::vector<FakeWait> FakeWaiter::waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

int FakeWaiter::begins() const {
    std::lock_guard lock(mutex_);
    return begins_;
}

int FakeWaiter::ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
}

}  // namespace quorvel
