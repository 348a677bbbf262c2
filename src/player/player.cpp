#include "player/player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "os/mouse_output.h"
#include "os/waiter.h"

namespace quorvel {

bool sends_input(const Events& events, const PlaybackOptions& opts) {
    if (opts.fixed && events.empty()) return true;  // the auto-clicker
    return std::any_of(events.begin(), events.end(), [&](const Event& e) { return replayed(e, opts); });
}


Player::Player(StatusQueue& q, MouseOs& mouse, Waiter& waiter, IntegrityOs* integrity)
    : _q(q), _mouse(mouse), _waiter(waiter), _elevation(integrity) {}

Player::~Player() {
    stop();
    if (_thread.joinable()) _thread.join();
}

std::uint64_t Player::start(Events events, const PlaybackOptions& opts) {
    if (_playing.load(std::memory_order_acquire)) return 0;
    // The previous playback has cleared `playing` and is at most posting its "done".
    if (_thread.joinable()) _thread.join();
    _stop_flag.store(false, std::memory_order_release);
    _playing.store(true, std::memory_order_release);
    {
        std::lock_guard lock(_idle_mutex);
        _running = true;
    }
    _number = ++_last_number;
    try {
        _thread = std::thread([this, events = std::move(events), opts] { _run(events, opts); });
    } catch (...) {
        _playing.store(false, std::memory_order_release);
        std::lock_guard lock(_idle_mutex);
        _running = false;
        throw;
    }
    return _number;
}

void Player::stop() {
    _stop_flag.store(true, std::memory_order_release);
    // The wait in progress ends now, not at its next look at the flag.
    _waiter.interrupt(_stop_flag);
}

bool Player::playing() const { return _playing.load(std::memory_order_acquire); }

bool Player::wait_idle(double timeout_seconds) {
    // Bounded so that the clock's 64-bit nanoseconds cannot overflow; NaN counts as no time.
    const double seconds = std::min(std::max(0.0, timeout_seconds), 1e9);
    std::unique_lock lock(_idle_mutex);
    return _idle_cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !_running; });
}

void Player::_post(std::string text, Tone tone, StatusMessage::Type type) {
    StatusMessage m;
    m.type = type;
    m.text = std::move(text);
    m.tone = tone;
    m.playback = _number;
    post(_q, std::move(m));
}

void Player::_post_done() {
    StatusMessage m;
    m.type = StatusMessage::Type::done;
    m.error = _halt;
    m.playback = _number;
    post(_q, std::move(m));
}

bool Player::_wait_step(double gap) {
    return _waiter.wait_until(_schedule.next(gap, _waiter.now()), _stop_flag);
}

void Player::_run(const Events& events, const PlaybackOptions& opts) {
    _waiter.begin_playback();
    _halt.clear();
    _elevation.forget();
    // One schedule from the countdown to the last pass: passes and pauses keep time with each other.
    _schedule = Schedule(_waiter.now());
    // As the user has set it when Play is pressed.
    _pairs = PairTiming(_mouse.double_click(), std::max(MIN_SPEED, opts.speed));
    char text[64];
    // Passes that send nothing take no time either: they would follow each other without end.
    bool go = sends_input(events, opts);
    for (int n = COUNTDOWN; n >= 1 && go; --n) {
        if (_stopped()) break;
        std::snprintf(text, sizeof text, "Starting in %d\u2026", n);
        _post(text, Tone::warning, StatusMessage::Type::countdown);
        go = _wait_step(1.0);
    }
    std::int64_t i = 0;
    while (go && !_stopped()) {
        ++i;
        _pass = i;
        if (opts.forever)
            std::snprintf(text, sizeof text, "Playing \u2014 pass %lld", static_cast<long long>(i));
        else
            std::snprintf(text, sizeof text, "Playing \u2014 pass %lld of %lld", static_cast<long long>(i),
                          static_cast<long long>(opts.repeat));
        _post(text, Tone::success);
        _play_once(events, opts);
        // No button stays down from one pass into the pause or the next pass, whatever the
        // recording left pressed: a drag ends with its pass.
        _release_all();
        if (_stopped() || !_halt.empty()) break;
        if (!opts.forever && i >= opts.repeat) break;
        if (opts.gap > 0.0 && !_wait_step(opts.gap)) break;
    }
    // Whatever ended the playback, no button stays down (the last pass has released its own).
    _release_all();
    _waiter.end_playback();
    _playing.store(false, std::memory_order_release);
    _post_done();
    std::lock_guard lock(_idle_mutex);
    _running = false;
    _idle_cv.notify_all();
}

void Player::_play_once(const Events& events, const PlaybackOptions& opts) {
    const double speed = std::max(MIN_SPEED, opts.speed);
    if (opts.fixed && events.empty()) {
        _event = nullptr;
        while (!_stopped()) {
            const Point p = cursor_pos(_mouse);
            // Held between its two halves, so that a refused release is tried again by the clean-up.
            if (!_may_press(p) || !_press(Button::left, p) || !_release(Button::left, p)) return;
            // The click is the step the pass is on: the interval runs from when it was due.
            _schedule.sent(_waiter.now());
            if (!_wait_step(opts.interval)) return;
            if (!opts.forever) return;
        }
        return;
    }
    double prev = 0.0;
    _event_count = events.size();
    _pairs.new_pass();
    for (std::size_t index = 0; index < events.size(); ++index) {
        const Event& e = events[index];
        if (_stopped()) return;
        if (!replayed(e, opts)) continue;  // prev stays: the next wait covers it
        // The fixed interval is the user's choice, double-clicks and all.
        const double gap = opts.fixed ? (e.kind == Kind::move ? 0.0 : opts.interval)
                                      : _recorded_gap(events, index, prev, speed);
        prev = e.t;
        const double deadline =
            _schedule.next(gap, _waiter.now(), opts.fixed ? -std::numeric_limits<double>::infinity() : _pairs.earliest(index));
        // Behind, the pointer goes straight to where it should be by now, not along the backlog;
        // looked at again after the wait, which may have woken late.
        if (_stale_move(events, index, opts, speed)) continue;
        // A stop seen during the wait drops the event waited for.
        if (!_waiter.wait_until(deadline, _stop_flag)) return;
        if (_stale_move(events, index, opts, speed)) continue;
        _event_index = index + 1;
        _event = &e;
        const std::optional<Point> pos = e.has_pos ? std::optional<Point>(Point{e.x, e.y}) : std::nullopt;
        bool sent = true;
        switch (e.kind) {
            case Kind::move:
                sent = _send(mouseeventf::MOVE, pos);
                break;
            case Kind::wheel:
                sent = _send(mouseeventf::WHEEL, pos, e.data);
                break;
            case Kind::left_down:
            case Kind::right_down:
            case Kind::middle_down:
            case Kind::x1_down:
            case Kind::x2_down:
                sent = _may_press(pos) && _press(*button_of(e.kind), pos);
                break;
            case Kind::left_up:
            case Kind::right_up:
            case Kind::middle_up:
            case Kind::x1_up:
            case Kind::x2_up:
                sent = _release(*button_of(e.kind), pos);
                break;
        }
        if (!sent) return;
        const double at = _waiter.now();
        _schedule.sent(at);
        if (!opts.fixed && is_press(e.kind)) _pairs.pressed(events, index, at);
    }
}

double Player::_recorded_gap(const Events& events, std::size_t index, double prev, double speed) const {
    return (events[index].t - prev) / speed * _pairs.scale(index);
}

bool Player::_press(Button button, std::optional<Point> pos) {
    const ButtonFlags& b = button_flags(button);
    if (!_send(b.down, pos, b.data)) return false;
    _held.push_back(button);
    return true;
}

bool Player::_release(Button button, std::optional<Point> pos) {
    const ButtonFlags& b = button_flags(button);
    // A refused release leaves the button down: it stays on _held for the clean-up to try again.
    if (!_send(b.up, pos, b.data)) return false;
    if (auto it = std::find(_held.begin(), _held.end(), button); it != _held.end()) _held.erase(it);
    return true;
}

bool Player::_send(std::uint32_t flags, std::optional<Point> pos, std::int64_t data) {
    const std::optional<std::uint32_t> refused = send(_mouse, flags, pos, data);
    if (!refused) return true;
    // Windows refuses all input while another desktop is in front; going on would replay blind.
    _halt = "The playback stopped: Windows refused its input (error " + std::to_string(*refused) + ") at " +
            _where() +
            ".\n\nThe screen may have been locked, or a UAC prompt or the Ctrl+Alt+Del screen was in front. "
            "Unlock the screen or answer the prompt, then play again.";
    return false;
}

bool Player::_may_press(std::optional<Point> pos) {
    if (!_elevation.enabled()) return true;
    const std::string* program = _elevation.blocked_at(pos ? *pos : cursor_pos(_mouse));
    if (program == nullptr) return true;
    // UIPI would drop the press without a word, and the rest would replay against a screen that
    // never saw it: stopping here, with the reason, is the only honest outcome.
    _halt = "The playback stopped before " + _where() + ".\n\n" + elevated_notice(*program);
    return false;
}

bool Player::_stale_move(const Events& events, std::size_t index, const PlaybackOptions& opts,
                         double speed) {
    // With fixed timing the moves between two clicks are meant to go at once, as a path.
    if (opts.fixed || events[index].kind != Kind::move || index + 1 == events.size()) return false;
    const Event& next = events[index + 1];
    // Presses, releases and wheel steps are never skipped, nor the move that leads up to one.
    if (next.kind != Kind::move) return false;
    return _schedule.due_by(_recorded_gap(events, index + 1, events[index].t, speed), _waiter.now());
}

std::string Player::_where() const {
    char text[128];
    if (_event == nullptr) {
        std::snprintf(text, sizeof text, "an auto-click, pass %lld", static_cast<long long>(_pass));
    } else {
        const std::string kind(kind_name(_event->kind));
        if (_event->has_pos)
            std::snprintf(text, sizeof text, "event %zu of %zu (%s at %d, %d), pass %lld", _event_index,
                          _event_count, kind.c_str(), static_cast<int>(_event->x), static_cast<int>(_event->y),
                          static_cast<long long>(_pass));
        else
            std::snprintf(text, sizeof text, "event %zu of %zu (%s), pass %lld", _event_index, _event_count,
                          kind.c_str(), static_cast<long long>(_pass));
    }
    return text;
}

void Player::_release_all() {
    for (Button button : _held) {
        const ButtonFlags& b = button_flags(button);
        send(_mouse, b.up, std::nullopt, b.data);
    }
    _held.clear();
}

}  // namespace quorvel
