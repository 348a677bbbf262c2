#pragma once
// Replays a recording as synthetic mouse input on a thread of its own: a countdown, then passes
// over the events with the recorded gaps scaled by the speed or replaced by a fixed interval.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/event.h"
#include "model/event_store.h"
#include "model/messages.h"
#include "os/integrity.h"
#include "os/os.h"
#include "player/double_click.h"
#include "player/playback_options.h"
#include "player/schedule.h"

namespace quorvel {

class Waiter;

// Seconds of countdown, one status message each.
inline constexpr int COUNTDOWN = 3;

// Whether a pass with `opts` sends `e` at all: moves go only when the cursor's movement is replayed.
inline bool replayed(const Event& e, const PlaybackOptions& opts) { return e.kind != Kind::move || opts.move; }

// Whether a pass over `events` with `opts` sends any input at all; a playback that would not ends
// at once, without a countdown.
bool sends_input(const Events& events, const PlaybackOptions& opts);

class Player {
public:
    // `integrity`, when given, is asked before each press whether Windows would drop it.
    Player(StatusQueue& q, MouseOs& mouse, Waiter& waiter, IntegrityOs* integrity = nullptr);
    ~Player();  // stops and joins the playback thread
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Ignored while playing (returns 0); else returns this playback's number (1, 2, ...), which
    // every StatusMessage of the playback carries in `playback`. The playback keeps `events` to
    // itself: they are shared, not copied, and nothing can change them under it.
    std::uint64_t start(Events events, const PlaybackOptions& opts);
    // From any thread (the hotkeys' own included); returns at once. The wait in progress ends
    // there and then, and nothing more is sent after the event going out at that moment.
    void stop();
    bool playing() const;
    // For quit: true once the clean-up of the last playback has run, false after the timeout.
    bool wait_idle(double timeout_seconds);

private:
    void _run(const Events& events, const PlaybackOptions& opts);
    void _play_once(const Events& events, const PlaybackOptions& opts);
    // Waits for the next step of the schedule, `gap` after the current one; false when stopped.
    bool _wait_step(double gap);
    // Whether the move at `index` is stale: the move after it is due already, and goes instead.
    bool _stale_move(const Events& events, std::size_t index, const PlaybackOptions& opts,
                     double speed);
    // The recorded gap before the event at `index`, from `prev`, scaled by the speed and the pairs.
    double _recorded_gap(const Events& events, std::size_t index, double prev, double speed) const;
    // False when Windows refused the input (see _halt).
    bool _press(Button button, std::optional<Point> pos);
    bool _release(Button button, std::optional<Point> pos);
    void _release_all();
    // One output of the event being played; false once Windows has refused it (see _halt).
    bool _send(std::uint32_t flags, std::optional<Point> pos, std::int64_t data = 0);
    // False, with the reason in _halt, when the press at `pos` would go to a program above us.
    bool _may_press(std::optional<Point> pos);
    // Where the pass is, for the reason a playback stopped: "event 3 of 10 (ld at 5, 6), pass 2".
    std::string _where() const;
    bool _stopped() const { return _stop_flag.load(std::memory_order_acquire); }
    void _post(std::string text, Tone tone, StatusMessage::Type type = StatusMessage::Type::status);
    void _post_done();

    StatusQueue& _q;
    MouseOs& _mouse;
    Waiter& _waiter;
    std::atomic<bool> _stop_flag{false};
    std::atomic<bool> _playing{false};
    std::uint64_t _number = 0;         // of the playback now running, read by its own thread
    std::uint64_t _last_number = 0;    // GUI thread only
    std::vector<Button> _held;         // playback thread only: pressed here, not yet released
    // Playback thread only: why the playback ended early, for the box shown after its "done".
    std::string _halt;
    std::int64_t _pass = 0;
    std::size_t _event_index = 0;      // 1-based; 0 for an auto-click
    const Event* _event = nullptr;
    std::size_t _event_count = 0;
    Schedule _schedule{0.0};           // playback thread only
    PairTiming _pairs{DoubleClick{}, 1.0};  // playback thread only; read afresh by each playback
    ElevationCheck _elevation;
    std::mutex _idle_mutex;
    std::condition_variable _idle_cv;
    bool _running = false;             // guarded by _idle_mutex: the thread has not finished its clean-up
    std::thread _thread;
};

}  // namespace quorvel
