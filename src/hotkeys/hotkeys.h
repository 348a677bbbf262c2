#pragma once
// Global hotkeys from raw keyboard input, delivered to a thread of their own whichever program is in
// front, or, where raw input cannot be had, by polling the asynchronous key state. Neither takes the
// keys from the program that has the focus, and neither needs the window thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/messages.h"

namespace quorvel {

class KeyStateOs;
struct KeyEvent;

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

// Polling, where raw input cannot be had.
inline constexpr int POLL_MS = 20;
inline constexpr std::uint16_t KEY_DOWN_BIT = 0x8000;
// Set when the key went down since the last read: a press shorter than a poll still counts.
inline constexpr std::uint16_t KEY_PRESSED_BIT = 0x0001;
// Raw input: a key that has been down with no input for it this long is asked about again, this
// often, so that a release that never came (the secure desktop was in front) cannot keep it down.
inline constexpr double RECONCILE_SECONDS = 0.5;

class Hotkeys {
public:
    // Runs on the hotkeys' thread for each command, before it is queued for the window.
    using AtOnce = std::function<void(Command)>;

    Hotkeys(CommandQueue& q, KeyStateOs& os, AtOnce at_once = {},
            std::vector<Binding> keys = {BINDINGS.begin(), BINDINGS.end()});
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    void start();
    // Cleared by the controller at quit; the thread ends at once.
    void stop();
    bool alive() const { return _alive.load(); }

    // What the thread does, one step at a time (the tests call them directly):
    // one pass of polling: the command of every key that went down since the last pass, however briefly;
    void poll_once();
    // one raw key event, seen `now` (seconds on the monotonic clock): a key's first down fires;
    void key_event(const KeyEvent& event, double now);
    // a key down by the books with no input for RECONCILE_SECONDS that Windows reports up is up.
    void reconcile(double now);
    bool any_down() const;

private:
    void _run();
    // Raw input until stopped; false when the watch failed and polling must take over.
    bool _listen();
    void _poll();
    void _fire(std::size_t binding);

    CommandQueue& _q;
    KeyStateOs& _os;
    AtOnce _at_once;
    std::vector<Binding> _keys;
    // The hotkeys' thread only (or the test's, while it is not started).
    std::vector<bool> _was_down;
    std::vector<double> _last_input;  // raw input: when each key's last down came
    std::atomic<bool> _alive{true};
    std::mutex _wake_mutex;
    std::condition_variable _wake;
    std::thread _thread;
};

}  // namespace quorvel
