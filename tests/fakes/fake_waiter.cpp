#include "fakes/fake_waiter.h"

#include <algorithm>

namespace quorvel {

double FakeWaiter::now() {
    std::lock_guard lock(mutex_);
    return t_;
}

bool FakeWaiter::wait_until(double deadline, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    const std::size_t index = waits_.size();
    waits_.push_back({t_, deadline, false});
    if (stop.load()) return false;
    // NaN waits for nothing, as the real waiters do.
    const double target = deadline > t_ ? deadline : t_;
    while (!actions_.empty() && actions_.begin()->first <= target) {
        auto node = actions_.extract(actions_.begin());
        t_ = std::max(t_, node.key());
        // The action may call back into the player (stop) or this fake (now): run it unlocked.
        lock.unlock();
        node.mapped()();
        lock.lock();
        if (stop.load()) return false;
    }
    t_ = target;
    waits_[index].completed = true;
    return true;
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
