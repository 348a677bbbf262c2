#include "hotkeys/hotkeys.h"

#include <chrono>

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

Hotkeys::Hotkeys(CommandQueue& q, KeyStateOs& os, std::vector<Binding> keys)
    : _q(q), _os(os), _keys(std::move(keys)), _was_down(_keys.size(), false) {}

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
}

void Hotkeys::poll_once() {
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        bool down = (_os.async_key_state(_keys[i].vk) & KEY_DOWN_BIT) != 0;
        if (down && !_was_down[i]) {
            _q.put(_keys[i].command);
        }
        _was_down[i] = down;
    }
}

void Hotkeys::_run() {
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
