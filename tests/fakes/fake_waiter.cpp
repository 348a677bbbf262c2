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
    std::lock_guard lock(_mutex);
    return _t;
}

bool FakeWaiter::wait_until(double deadline, const std::atomic<bool>& stop) {
    std::unique_lock lock(_mutex);
    const std::size_t index = _waits.size();
    _waits.push_back({_t, deadline, false});
    // As with the real waiters, what ends this wait is a stop seen from here on.
    _interrupted.erase(&stop);
    if (stop.load()) return false;
    // NaN waits for nothing, as the real waiters do.
    const double target = deadline > _t ? deadline + _oversleep : _t;
    while (!_actions.empty() && _actions.begin()->first <= target) {
        auto node = _actions.extract(_actions.begin());
        _t = std::max(_t, node.key());
        // The action may call back into the player (stop) or this fake (now): run it unlocked.
        lock.unlock();
        waiting_on = &stop;
        node.mapped()();
        waiting_on = nullptr;
        lock.lock();
        if (stop.load()) return false;
    }
    _t = target;
    _waits[index].completed = true;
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
            std::lock_guard lock(_mutex);
            if (_interrupted.count(flag) != 0) return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeWaiter::interrupt(const std::atomic<bool>& stop) {
    std::lock_guard lock(_mutex);
    _interrupted.insert(&stop);
    ++_interrupts;
}

int FakeWaiter::interrupts() const {
    std::lock_guard lock(_mutex);
    return _interrupts;
}

void FakeWaiter::set_send_cost(double seconds) {
    std::lock_guard lock(_mutex);
    _send_cost = seconds;
}

void FakeWaiter::set_oversleep(double seconds) {
    std::lock_guard lock(_mutex);
    _oversleep = seconds;
}

double FakeWaiter::send_done() {
    std::lock_guard lock(_mutex);
    _t += _send_cost;
    return _t;
}

void FakeWaiter::begin_playback() {
    std::lock_guard lock(_mutex);
    ++_begins;
}

void FakeWaiter::end_playback() {
    std::lock_guard lock(_mutex);
    ++_ends;
}

void FakeWaiter::at(double t, std::function<void()> action) {
    std::lock_guard lock(_mutex);
    _actions.emplace(t, std::move(action));
}

std::vector<FakeWait> FakeWaiter::waits() const {
    std::lock_guard lock(_mutex);
    return _waits;
}

int FakeWaiter::begins() const {
    std::lock_guard lock(_mutex);
    return _begins;
}

int FakeWaiter::ends() const {
    std::lock_guard lock(_mutex);
    return _ends;
}

}  // namespace quorvel
