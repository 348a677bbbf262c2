#include "hotkeys/hotkeys.h"

#include <chrono>
#include <stdexcept>

#include "win/os.h"

namespace quorvel {

int VK(std::string_view key_name) {
    if (key_name == "F6") return 0x75;
    if (key_name == "F7") return 0x76;
    if (key_name == "F8") return 0x77;
    if (key_name == "ESC") return 0x1B;
    throw std::invalid_argument("no such key");
}

const std::vector<Binding>& default_bindings() {
    static const std::vector<Binding> bindings = {
        {"record", VK("F6")}, {"play", VK("F7")}, {"stop", VK("F8")}, {"abort", VK("ESC")}};
    return bindings;
}

Hotkeys::Hotkeys(CommandQueue& q, KeyStateOs& os, std::vector<Binding> keys, std::function<void()> on_queued)
    : q_(q), os_(os), keys_(std::move(keys)), on_queued_(std::move(on_queued)), _was_down(keys_.size(), false) {}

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
    bool queued = false;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        bool down = (os_.async_key_state(keys_[i].vk) & KEY_DOWN_BIT) != 0;
        if (down && !_was_down[i]) {
            q_.put(keys_[i].action);
            queued = true;
        }
        _was_down[i] = down;
    }
    if (queued && on_queued_) on_queued_();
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
