#pragma once
// A Waiter on a virtual clock: every wait completes at once by moving the clock to its deadline,
// so player tests are exact and fast. Actions scheduled at a virtual time (a stop, a pointer move)
// run inside the wait that reaches that time, on the waiting thread.
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "player/waiter.h"

namespace quorvel {

struct FakeWait {
    double from = 0.0;      // virtual time when the wait began
    double deadline = 0.0;  // what it was asked to wait until
    bool completed = false; // false: it returned early for a stop
};

class FakeWaiter final : public Waiter {
public:
    double now() override;
    bool wait_until(double deadline, const std::atomic<bool>& stop) override;
    void begin_playback() override;
    void end_playback() override;

    // Runs `action` when virtual time reaches `t` (e.g. [&] { player.stop(); }).
    void at(double t, std::function<void()> action);
    std::vector<FakeWait> waits() const;
    int begins() const;
    int ends() const;

private:
    mutable std::mutex mutex_;
    double t_ = 0.0;
    std::multimap<double, std::function<void()>> actions_;
    std::vector<FakeWait> waits_;
    int begins_ = 0;
    int ends_ = 0;
};

}  // namespace quorvel
