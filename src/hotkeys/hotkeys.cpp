#include "hotkeys/hotkeys.h"

#include <algorithm>
#include <chrono>

#include "os/clock.h"
#include "os/os.h"

namespace quorvel {

std::string_view command_name(Command command) {
    switch (command) {
        case Command::record: return "record";
        case Command::play: return "play";
        case Command::stop: return "stop";
        case Command::abort: return "abort";
    }
    return "";
}

std::string hotkey_footer() {
    std::string line;
    for (const Binding& b : BINDINGS) {
        if (!line.empty()) line += "   \u00b7   ";
        line.append(b.label).append(" ").append(command_name(b.command));
    }
    return line;
}

Hotkeys::Hotkeys(CommandQueue& q, KeyStateOs& os, AtOnce at_once, std::vector<Binding> keys)
    : _q(q),
      _os(os),
      _at_once(std::move(at_once)),
      _keys(std::move(keys)),
      _was_down(_keys.size(), false),
      _last_input(_keys.size(), 0.0) {}

Hotkeys::~Hotkeys() {
    stop();
    if (_thread.joinable()) _thread.join();
}

void Hotkeys::start() {
    if (!_thread.joinable()) _thread = std::thread([this] { _run(); });
}

void Hotkeys::stop() {
    {
        std::lock_guard lock(_wake_mutex);
        _alive = false;
    }
    _wake.notify_all();
    _os.wake();
}

void Hotkeys::_fire(std::size_t binding) {
    const Command command = _keys[binding].command;
    if (_at_once) _at_once(command);
    _q.put(command);
}

void Hotkeys::poll_once() {
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        const std::uint16_t state = _os.async_key_state(_keys[i].vk);
        const bool down = (state & KEY_DOWN_BIT) != 0;
        // Down and up again between two polls leaves only the pressed bit.
        if (!_was_down[i] && (down || (state & KEY_PRESSED_BIT) != 0)) _fire(i);
        _was_down[i] = down;
    }
}

void Hotkeys::key_event(const KeyEvent& event, double now) {
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        if (_keys[i].vk != event.vk) continue;
        if (event.down) {
            // Auto-repeat sends more downs: only the first counts.
            if (!_was_down[i]) _fire(i);
            _last_input[i] = now;
        }
        _was_down[i] = event.down;
    }
}

void Hotkeys::reconcile(double now) {
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        // A key still auto-repeating is down for sure; only a silent one is asked about.
        if (!_was_down[i] || now - _last_input[i] < RECONCILE_SECONDS) continue;
        if ((_os.async_key_state(_keys[i].vk) & KEY_DOWN_BIT) == 0) _was_down[i] = false;
    }
}

bool Hotkeys::any_down() const { return std::find(_was_down.begin(), _was_down.end(), true) != _was_down.end(); }

void Hotkeys::_run() {
    if (_os.watch_keys()) {
        const bool failed = !_listen();
        _os.unwatch_keys();
        if (!failed) return;
    }
    _poll();
}

bool Hotkeys::_listen() {
    std::vector<KeyEvent> events;
    while (_alive) {
        events.clear();
        // Nothing to do between keys unless one is held: the thread sleeps until the next one.
        if (!_os.wait_keys(any_down() ? RECONCILE_SECONDS : -1.0, events)) return false;
        const double now = monotonic_seconds();
        for (const KeyEvent& event : events) key_event(event, now);
        reconcile(now);
    }
    return true;
}

void Hotkeys::_poll() {
    std::unique_lock lock(_wake_mutex);
    while (_alive) {
        lock.unlock();
        poll_once();
        lock.lock();
        // Waiting on the flag rather than sleeping lets quit end the thread at once.
        _wake.wait_for(lock, std::chrono::milliseconds(POLL_MS), [this] { return !_alive; });
    }
}

}  // namespace quorvel
