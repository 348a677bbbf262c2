#pragma once
// The one place where the player waits: the countdown, the recorded gaps, the pause between
// passes and the auto-clicker all end their waits here, on a monotonic clock.
#include <atomic>

namespace quorvel {

// A stop is noticed within this long, however long the wait.
inline constexpr double STOP_POLL = 0.01;

class Waiter {
public:
    virtual ~Waiter() = default;
    // Seconds on a monotonic high-resolution clock with an arbitrary origin: monotonic_seconds(),
    // or virtual time in tests.
    virtual double now() = 0;
    // Returns true once now() >= deadline, or false as soon as it sees `stop` set (also when it is
    // set on entry, so a stopped playback never takes one more step). Safe from several threads.
    virtual bool wait_until(double deadline, const std::atomic<bool>& stop) = 0;
    // Bracket one playback on the thread that plays it: a finer system timer, and the effort that
    // ends waits on time, are spent only while one runs.
    virtual void begin_playback() {}
    virtual void end_playback() {}
};

// The one clock and short sleeps; precise enough where the system sleeps precisely.
class SteadyWaiter final : public Waiter {
public:
    double now() override;
    bool wait_until(double deadline, const std::atomic<bool>& stop) override;
};

}  // namespace quorvel
