#include "recorder/recorder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>

#include "os/hook_os.h"
#include "recorder/capture.h"

namespace quorvel {

// What every recorder thread shares with the recorder, so that a thread outliving it stays sound.
struct Recorder::Shared {
    Shared(std::shared_ptr<HookOs> hook_os, std::shared_ptr<Recording> list, Clock read_clock)
        : os_owner(std::move(hook_os)), os(*os_owner), recording(std::move(list)), clock(std::move(read_clock)) {}
    // A thread left running when the recorder is destroyed keeps the seam it calls alive.
    const std::shared_ptr<HookOs> os_owner;
    HookOs& os;
    const std::shared_ptr<Recording> recording;
    const Clock clock;
};

// One recording: its own flag, so that a thread from an earlier recording can never append to a
// later one, and its own thread id, so that a stop never posts to a thread left from before.
class Recorder::Session final : public HookSink {
public:
    explicit Session(std::shared_ptr<Shared> s) : _shared(std::move(s)) {}

    void on_mouse(std::uint32_t message, Point pt, std::uint32_t mouseData) noexcept override {
        // The hook's one sign of life: a plain count, as raw input is read on this same thread.
        ++_hook_calls;
        if (!recording.load(std::memory_order_relaxed)) return;
        try {
            const auto e = translate(message, pt, mouseData, _shared->clock() - _t0, _last_move);
            if (!e) return;
            if (!_filter.keep(*e, [&] { return _shared->os.own_window_at(pt); })) {
                // The moves since the last kept action led only here, if nothing kept follows.
                lead_in = {_last_action_end, _kept};
                return;
            }
            // The next spare chunk is made in this thread's loop, once the hook has returned.
            if (_shared->recording->append_while(recording, *e)) _shared->os.post_wake(_self);
            ++_kept;
            last_kept = *e;
            if (e->kind != Kind::move) {
                _last_action_end = _kept;
                last_action = *e;
                lead_in = {};
            }
        } catch (...) {
            // Losing this one event is better than losing the hook.
        }
    }

    // Raw input arrives after the hook call for the same input; raw input that keeps arriving
    // with no hook call since means Windows has removed the hook.
    void on_raw_mouse() noexcept override {
        raw_inputs.fetch_add(1, std::memory_order_relaxed);
        if (_hook_calls != _hook_calls_at_raw) {
            _hook_calls_at_raw = _hook_calls;
            _unanswered = 0;
            return;
        }
        try {
            const double now = _shared->clock();
            if (_unanswered++ == 0) _silent_since = now;
            if (_unanswered >= HOOK_LOST_INPUTS && now - _silent_since >= HOOK_LOST_AFTER) _hook_lost = true;
        } catch (...) {
            // A clock that fails now is read again at the next raw input.
        }
    }

    void run();

    // The error is published before the flag falls, so whoever sees `recording` false finds it.
    void fail(std::string text) {
        {
            std::lock_guard guard(lock);
            error = std::move(text);
        }
        recording.store(false, std::memory_order_release);
    }

    // What the recorder reads and sets from the controlling thread.
    std::atomic<bool> recording{true};
    std::atomic<std::uint64_t> raw_inputs{0};

    // Under `lock`: what the controlling thread and the recorder thread tell each other.
    mutable std::mutex lock;
    std::condition_variable changed;
    std::uint32_t thread_id = 0;
    bool ready = false;  // the thread's queue exists and the hook is installed or has failed
    bool stop_requested = false;
    bool done = false;
    std::optional<std::string> error;
    int restores = 0;
    double last_gap = 0.0;

    // The recorder thread's; read by the controlling thread once that thread has been joined: the
    // moves that led to the input last left out, when nothing kept has come since, [first, end).
    std::pair<std::size_t, std::size_t> lead_in;
    // The same: the last event kept, and the last kept press, release or wheel step.
    std::optional<Event> last_kept;
    std::optional<Event> last_action;
    // The same: the buttons pressed in this recording and not released by its end.
    std::vector<Button> held() const { return _filter.held(); }

private:
    void _run_loop();
    // Puts a removed hook back; false, with the recording failed, when Windows refuses.
    bool _restore_hook();

    void _add_spare() noexcept {
        try {
            _shared->recording->add_spare();
        } catch (...) {
            // Without a spare the hook allocates its own chunk.
        }
    }

    const std::shared_ptr<Shared> _shared;

    // The recorder thread's own; the hook runs on it.
    std::uint32_t _self = 0;
    double _t0 = 0.0;
    double _last_move = 0.0;
    OwnInputFilter _filter;
    std::size_t _kept = 0;             // events appended by this recording
    std::size_t _last_action_end = 0;  // events up to its last kept press, release or wheel step
    UniqueHook _hook;
    bool _watching_raw = false;
    std::uint64_t _hook_calls = 0;
    std::uint64_t _hook_calls_at_raw = 0;
    int _unanswered = 0;
    double _silent_since = 0.0;
    bool _hook_lost = false;
};

namespace {

std::string with_code(const char* before, std::uint32_t code) { return before + std::to_string(code) + ")."; }

}  // namespace

Recorder::Recorder(std::shared_ptr<HookOs> os, std::shared_ptr<Recording> recording, Clock clock,
                   std::chrono::milliseconds stop_timeout)
    : _stop_timeout(stop_timeout),
      _shared(std::make_shared<Shared>(std::move(os), std::move(recording), std::move(clock))) {}

Recorder::~Recorder() {
    // One bound for everything, so that closing the window never hangs for longer.
    const Deadline deadline = std::chrono::steady_clock::now() + _stop_timeout;
    _stop(deadline);
    _retire(deadline);
    for (auto& [thread, session] : _strays) {
        std::unique_lock guard(session->lock);
        if (session->changed.wait_until(guard, deadline, [&] { return session->done; })) {
            guard.unlock();
            thread.join();
        } else {
            // It holds the state it touches, so it may safely finish after we are gone.
            thread.detach();
        }
    }
}

void Recorder::start() {
    if (recording()) return;
    _retire(std::chrono::steady_clock::now() + _stop_timeout);
    _reap_strays();
    _shared->recording->begin();
    auto session = std::make_shared<Session>(_shared);
    _session = session;
    try {
        _thread = std::thread([s = std::move(session)] { s->run(); });
    } catch (const std::system_error& e) {
        const auto code = static_cast<std::uint32_t>(e.code().value());
        _session->fail(with_code("Could not start the recording thread (error ", code));
    }
}

void Recorder::stop() { _stop(std::chrono::steady_clock::now() + _stop_timeout); }

void Recorder::_stop(Deadline deadline) {
    if (!recording()) return;
    Session& s = *_session;
    s.recording.store(false, std::memory_order_relaxed);
    // An append that passed the flag before it fell finishes before stop returns.
    _shared->recording->wait_for_appends();
    bool post = false;
    std::uint32_t tid = 0;
    {
        std::lock_guard guard(s.lock);
        // A thread not yet ready sees this request itself and never enters its loop.
        s.stop_requested = true;
        post = s.ready && !s.done;
        tid = s.thread_id;
    }
    if (post) _shared->os.post_quit(tid);
    // A thread not joined may still hold what follows.
    if (!_retire(deadline)) return;
    std::optional<Event> end = s.last_kept;
    // Moves that lead only to a click on our own window at the end (the click that ended the
    // recording) are no part of the macro either.
    if (s.lead_in.first < s.lead_in.second) {
        _shared->recording->erase(s.lead_in.first, s.lead_in.second);
        end = s.last_action;
    }
    // A recording stopped with a button still down (F6 in the middle of a drag) ends with its
    // release where and when it ends, so that a replay never leaves the button held.
    if (!end) return;
    for (const Button button : s.held()) {
        Event release = *end;
        release.kind = release_of(button);
        release.data = 0;
        _shared->recording->append(release);
    }
}

bool Recorder::_retire(Deadline deadline) {
    if (!_thread.joinable()) return false;
    Session& s = *_session;
    std::unique_lock guard(s.lock);
    if (s.changed.wait_until(guard, deadline, [&] { return s.done; })) {
        guard.unlock();
        _thread.join();
        return true;
    }
    guard.unlock();
    _strays.emplace_back(std::move(_thread), _session);
    return false;
}

void Recorder::_reap_strays() {
    std::erase_if(_strays, [](auto& stray) {
        {
            std::lock_guard guard(stray.second->lock);
            if (!stray.second->done) return false;
        }
        stray.first.join();
        return true;
    });
}

HookRestores Recorder::hook_restores() const {
    if (!_session) return {};
    std::lock_guard guard(_session->lock);
    return {_session->restores, _session->last_gap};
}

std::uint64_t Recorder::raw_inputs() const {
    return _session ? _session->raw_inputs.load(std::memory_order_relaxed) : 0;
}

bool Recorder::recording() const { return _session && _session->recording.load(std::memory_order_acquire); }

std::optional<std::string> Recorder::error() const {
    if (!_session) return std::nullopt;
    std::lock_guard guard(_session->lock);
    return _session->error;
}

void Recorder::Session::_run_loop() {
    HookOs& os = _shared->os;
    const std::uint32_t tid = os.current_thread_id();
    _self = tid;
    os.ensure_message_queue();
    _t0 = _shared->clock();
    _last_move = 0.0;
    // Before the hook, so that every input the hook sees is followed by its raw input.
    // Without raw input the recording works as before; it just cannot notice a removed hook.
    _watching_raw = os.watch_raw_mouse(*this);
    _hook = os.install_mouse_hook(*this);
    std::optional<std::string> failure;
    if (!_hook) failure = with_code("Could not install the mouse hook (error ", os.last_error());
    bool loop = false;
    {
        std::lock_guard guard(lock);
        thread_id = tid;
        ready = true;
        loop = !failure && !stop_requested;
    }
    changed.notify_all();
    if (failure) {
        fail(std::move(*failure));
        return;
    }
    while (loop) {
        const int result = os.pump_message();
        if (result == 0) break;
        if (result == -1) {
            fail(with_code("The recording stopped: the message loop failed (error ", os.last_error()));
            break;
        }
        _add_spare();
        if (_hook_lost && !_restore_hook()) break;
    }
}

bool Recorder::Session::_restore_hook() {
    _hook_lost = false;
    _unanswered = 0;
    HookOs& os = _shared->os;
    // Windows has forgotten the handle; ours is dropped so that this thread can hook again.
    _hook.reset();
    _hook = os.install_mouse_hook(*this);
    if (!_hook) {
        // As a failed first install: what was recorded before the gap stays.
        fail(with_code("Windows removed the mouse hook, and it could not be put back (error ", os.last_error()));
        return false;
    }
    double gap = 0.0;
    try {
        gap = std::max(0.0, _shared->clock() - _silent_since);
    } catch (...) {
    }
    std::lock_guard guard(lock);
    ++restores;
    last_gap = gap;
    return true;
}

void Recorder::Session::run() {
    try {
        _run_loop();
    } catch (...) {
        fail("The recording stopped: the recorder thread failed.");
    }
    // The thread that installed the hook removes it.
    _hook.reset();
    if (_watching_raw) _shared->os.unwatch_raw_mouse();
    {
        std::lock_guard guard(lock);
        thread_id = 0;
        done = true;
    }
    changed.notify_all();
}

}  // namespace quorvel
