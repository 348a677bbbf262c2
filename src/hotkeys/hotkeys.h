#pragma once
// Global hotkeys by polling the asynchronous key state: no window, no message loop, and the keys
// still reach whichever program has the focus.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/messages.h"

namespace quorvel {

class KeyStateOs;

struct Binding {
    Command command;
    std::string_view label;  // as the footer names the key
    int vk;
};

// Virtual-key codes by key name. Evaluated while compiling, so an unknown name cannot reach a run.
consteval int VK(std::string_view key_name) {
    if (key_name == "F6") return 0x75;
    if (key_name == "F7") return 0x76;
    if (key_name == "F8") return 0x77;
    if (key_name == "ESC") return 0x1B;
    throw "no such key";
}

// In polling order, which is also the order of commands seen in one poll.
inline constexpr std::array<Binding, 4> BINDINGS = {{
    {Command::record, "F6", VK("F6")},
    {Command::play, "F7", VK("F7")},
    {Command::stop, "F8", VK("F8")},
    {Command::abort, "Esc", VK("ESC")},
}};

std::string_view command_name(Command command);
// The footer's line of keys, "F6 record   ·   F7 play   ·   …", from the bindings themselves.
std::string hotkey_footer();

inline constexpr int POLL_MS = 20;
inline constexpr std::uint16_t KEY_DOWN_BIT = 0x8000;

class Hotkeys {
public:
    Hotkeys(CommandQueue& q, KeyStateOs& os, std::vector<Binding> keys = {BINDINGS.begin(), BINDINGS.end()});
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    void start();
    // Cleared by the controller at quit; the thread ends within one poll.
    void stop();
    bool alive() const { return _alive.load(); }

    // One pass over the bindings: queues the command of every key that went down since the last pass.
    void poll_once();

private:
    void _run();

    CommandQueue& _q;
    KeyStateOs& _os;
    std::vector<Binding> _keys;
    std::vector<bool> _was_down;
    std::atomic<bool> _alive{true};
    std::mutex _wake_mutex;
    std::condition_variable _wake;
    std::thread _thread;
};

}  // namespace quorvel
