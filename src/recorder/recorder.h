#pragma once
// Records the desktop's mouse activity: a thread of its own installs a low-level mouse hook and
// runs a message loop, and the hook appends one event per mouse action, leaving out what lands on
// the program's own windows (OwnInputFilter).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/event.h"
#include "model/recording.h"
#include "os/clock.h"

namespace quorvel {

class HookOs;

// How long stop waits for the recorder thread to end, unless the recorder is given its own.
inline constexpr std::chrono::milliseconds STOP_TIMEOUT{2000};

// A removed hook is taken for gone once this many raw inputs, over at least this long, have come
// with no hook call since: a hook that is merely slow still answers within LowLevelHooksTimeout.
inline constexpr int HOOK_LOST_INPUTS = 2;
inline constexpr double HOOK_LOST_AFTER = 0.2;

// How often Windows removed the current recording's hook and it was put back, and the last gap:
// from the first input the hook missed to the moment it was back.
struct HookRestores {
    int count = 0;
    double last_gap = 0.0;
};

// Called from one controlling thread (the GUI thread). The recorder thread and its hook reach only
// state they share with it, the seam included, so a thread that outlives a stop's wait, or the
// recorder itself, is harmless.
class Recorder {
public:
    // Read once per hook call; tests pass their own.
    using Clock = std::function<double()>;

    // Appends into `recording`, which a recorder thread keeps alive for as long as it runs. Tests pass
    // a shorter stop timeout, so that a thread that never ends costs them less than the real one.
    Recorder(std::shared_ptr<HookOs> os, std::shared_ptr<Recording> recording, Clock clock = monotonic_seconds,
             std::chrono::milliseconds stop_timeout = STOP_TIMEOUT);
    // Stops a recording in progress and waits for its thread, at most the stop timeout.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Empties the recording and begins recording into it; returns at once. Ignored while recording.
    void start();
    // Returns once the recorder thread has ended, or after the stop timeout; nothing is appended
    // after it returns. Ignored while not recording.
    void stop();
    // False after stop, or once the recording failed on its own thread: then error() says why.
    bool recording() const;
    std::optional<std::string> error() const;
    HookRestores hook_restores() const;
    std::uint64_t raw_inputs() const;  // raw mouse inputs seen by this recording, 0 without raw input

private:
    struct Shared;
    class Session;
    using Deadline = std::chrono::steady_clock::time_point;
    void _stop(Deadline deadline);
    // Ends our hold on the current thread: joined if it ends by `deadline` (true), else kept as a stray.
    bool _retire(Deadline deadline);
    void _reap_strays();

    const std::chrono::milliseconds _stop_timeout;
    std::shared_ptr<Shared> _shared;
    std::shared_ptr<Session> _session;  // the latest recording, kept for recording() and error()
    std::thread _thread;
    std::vector<std::pair<std::thread, std::shared_ptr<Session>>> _strays;
};

}  // namespace quorvel
