#pragma once
// A Waiter on a virtual clock: every wait completes at once by moving the clock to its deadline,
// so player tests are exact and fast. Actions scheduled at a virtual time (a stop, a pointer move)
// run inside the wait that reaches that time, on the waiting thread. A send can be given a cost,
// so that what a player does with the time spent sending shows in its schedule.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "os/waiter.h"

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
    void interrupt(const std::atomic<bool>& stop) override;
    void begin_playback() override;
    void end_playback() override;

    // Runs `action` when virtual time reaches `t` (e.g. [&] { player.stop(); }).
    void at(double t, std::function<void()> action);
    // From inside an action: stands still, in real time, until the wait running the action is
    // stopped from another thread (as a real wait would end), or `limit` seconds have passed.
    // True when it was stopped.
    bool hold_until_stopped(double limit);
    // The same, until interrupt() names the stop flag of the wait running the action: what ends a
    // real wait at once rather than at its next step. True when it was interrupted.
    bool hold_until_interrupted(double limit);
    // How long one send takes on the virtual clock (0 unless set); send_done() is called as a
    // send completes (a FakeMouseOs stamping its inputs with it), moves the clock on by the cost
    // and returns the time it completed. An action falling inside a send runs at the next wait.
    void set_send_cost(double seconds);
    double send_done();
    // How late every wait that sleeps wakes after its deadline (0 unless set), as a real system's
    // sleeps do; a wait whose deadline has passed returns at once.
    void set_oversleep(double seconds);
    std::vector<FakeWait> waits() const;
    int interrupts() const;  // calls of interrupt(): a player's stops
    int begins() const;
    int ends() const;

private:
    mutable std::mutex _mutex;
    double _t = 0.0;
    double _send_cost = 0.0;
    double _oversleep = 0.0;
    std::multimap<double, std::function<void()>> _actions;
    std::vector<FakeWait> _waits;
    int _begins = 0;
    int _ends = 0;
    int _interrupts = 0;
    std::set<const std::atomic<bool>*> _interrupted;  // since their wait began
};

}  // namespace quorvel
