#pragma once
// Global hotkeys by polling the asynchronous key state: no window, no message loop, and the keys
// still reach whichever program has the focus.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/messages.h"

namespace quorvel {

class KeyStateOs;

struct Binding {
    std::string action;
    int vk;
};

// Virtual-key codes by key name.
int VK(std::string_view key_name);

// "record" F6, "play" F7, "stop" F8, "abort" Esc, in polling order.
const std::vector<Binding>& default_bindings();

inline constexpr int POLL_MS = 20;
inline constexpr std::uint16_t KEY_DOWN_BIT = 0x8000;

class Hotkeys {
public:
    // `on_queued` runs on the poller's thread after a poll that queued anything.
    Hotkeys(CommandQueue& q, KeyStateOs& os, std::vector<Binding> keys = default_bindings(),
            std::function<void()> on_queued = {});
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    void start();
    // Cleared by the controller at quit; the thread ends within one poll.
    void stop();
    bool alive() const { return alive_.load(); }

    // One pass over the bindings: queues the action of every key that went down since the last pass.
    void poll_once();

private:
    void run();

    CommandQueue& q_;
    KeyStateOs& os_;
    std::vector<Binding> keys_;
    std::function<void()> on_queued_;
    std::vector<bool> _was_down;
    std::atomic<bool> alive_{true};
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace quorvel
