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
    : q_(q), os_(os), keys_(std::move(keys)), _was_down(keys_.size(), false) {}

Hotkeys::~Hotkeys() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void Hotkeys::start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void Hotkeys::stop() {
    {
        std::lock_guard lock(wake_mutex_);
        alive_ = false;
    }
    wake_.notify_all();
}

void Hotkeys::poll_once() {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        bool down = (os_.async_key_state(keys_[i].vk) & KEY_DOWN_BIT) != 0;
        if (down && !_was_down[i]) {
            q_.put(keys_[i].command);
        }
        _was_down[i] = down;
    }
}

void Hotkeys::run() {
    std::unique_lock lock(wake_mutex_);
    while (alive_) {
        lock.unlock();
        poll_once();
        lock.lock();
        // Waiting on the flag rather than sleeping lets quit end the thread at once.
        wake_.wait_for(lock, std::chrono::milliseconds(POLL_MS), [this] { return !alive_; });
    }
}

}  // namespace quorvel
