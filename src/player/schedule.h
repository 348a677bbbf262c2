#pragma once
// When each step of a playback is due. Every step is due one gap after the previous step was due,
// not after it actually went out, so the lateness of a wait or the cost of a send is made up by
// the next steps instead of adding up over the playback.
#include <algorithm>
#include <limits>

namespace quorvel {

// Lateness beyond this is a stall (the thread was not run, the system was busy), not jitter: the
// schedule moves on to start afresh from now rather than catch up with a burst. Three ticks of
// Windows' default 15.6 ms timer are made up; a pause longer than this already shows to whoever
// watches, and racing through the backlog would only show a second time.
inline constexpr double STALL = 0.05;

class Schedule {
public:
    explicit Schedule(double start) : _due(start), _sent_due(start), _sent_at(start) {}

    // The moment the next step, `gap` after the one before, should happen, at the time `now`, and
    // not before `earliest` (a press kept beyond the double-click time of the one before it).
    // Catching up never shortens a gap between two sent steps below half its length, so a burst
    // never follows a delay; a step held back to `earliest` moves the rest on, as a stall does.
    double next(double gap, double now, double earliest = -std::numeric_limits<double>::infinity()) {
        _due += std::max(0.0, gap);
        const double floor = _sent_at + (_due - _sent_due) / 2;
        if (now - _due > STALL) _due = std::max(now, floor);
        if (earliest > std::max(_due, floor)) _due = earliest;
        return std::max(_due, floor);
    }
    // Whether a step `gap` after the current one is due by `now` already.
    bool due_by(double gap, double now) const { return _due + std::max(0.0, gap) <= now; }
    // The current step has gone out; `at` is when its sending ended.
    void sent(double at) {
        _sent_due = _due;
        _sent_at = at;
    }

private:
    double _due;       // of the current step
    double _sent_due;  // of the last step that went out
    double _sent_at;   // when it went out
};

}  // namespace quorvel
