#pragma once
// The one place where the player waits: the countdown, the recorded gaps, the pause between
// passes and the auto-clicker all end their waits here, on a monotonic clock.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quorvel {

// How long a wait sleeps at most before it looks at its stop flag again: a stop that comes without
// interrupt() is noticed within this long, however long the wait.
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
    // From any thread, after setting `stop`: the wait that watches it ends now rather than at its
    // next step. Harmless when nothing waits on it.
    virtual void interrupt(const std::atomic<bool>& stop) { (void)stop; }
    // Bracket one playback on the thread that plays it: a finer system timer, and the effort that
    // ends waits on time, are spent only while one runs.
    virtual void begin_playback() {}
    virtual void end_playback() {}
};

// The one clock and short sleeps; precise enough where the system sleeps precisely.
class SteadyWaiter final : public Waiter {
public:
    // `stop_poll`: the longest sleep between two looks at the stop flag.
    explicit SteadyWaiter(double stop_poll = STOP_POLL) : _stop_poll(stop_poll) {}
    double now() override;
    bool wait_until(double deadline, const std::atomic<bool>& stop) override;
    void interrupt(const std::atomic<bool>& stop) override;

private:
    const double _stop_poll;
    std::mutex _mutex;
    std::condition_variable _woken;
};

}  // namespace quorvel
