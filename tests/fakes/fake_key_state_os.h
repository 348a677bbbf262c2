#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "os/os.h"

namespace quorvel {

// Keys are pressed and released by the test; the hotkeys read them from their own thread. The key
// state keeps Windows's "pressed since the last read" bit. With raw_input set (before the hotkeys
// start) each press and release is delivered as raw keyboard input as well; otherwise the hotkeys poll.
class FakeKeyStateOs final : public KeyStateOs {
public:
    bool raw_input = false;
    bool wait_fails = false;  // raw input registers, and then its wait fails

    void press(int vk) { _set(vk, true, true); }
    void release(int vk) { _set(vk, false, true); }
    // Released where raw input does not reach (a secure desktop in front): only the key state knows.
    void release_unseen(int vk) { _set(vk, false, false); }

    std::uint16_t async_key_state(int vk) override {
        std::lock_guard lock(_mutex);
        ++_reads;
        Key& key = _keys[vk];
        const std::uint16_t state = (key.down ? 0x8000 : 0) | (key.pressed ? 0x0001 : 0);
        key.pressed = false;
        return state;
    }
    bool watch_keys() override {
        std::lock_guard lock(_mutex);
        _watching = raw_input;
        return _watching;
    }
    bool wait_keys(double timeout, std::vector<KeyEvent>& events) override {
        std::unique_lock lock(_mutex);
        ++_waits;
        _last_timeout = timeout;
        if (wait_fails) return false;
        const auto ready = [&] { return _woken || !_events.empty(); };
        // "Forever" is cut short here so that a wake that never comes fails a test instead of hanging it.
        if (!_cv.wait_for(lock, std::chrono::duration<double>(timeout < 0 ? GIVE_UP_SECONDS : timeout), ready) &&
            timeout < 0)
            ++_gave_up;
        _woken = false;
        events.insert(events.end(), _events.begin(), _events.end());
        _events.clear();
        return true;
    }
    void unwatch_keys() override {
        std::lock_guard lock(_mutex);
        _watching = false;
    }
    void wake() override {
        std::lock_guard lock(_mutex);
        _woken = true;
        _cv.notify_all();
    }

    int reads() {
        std::lock_guard lock(_mutex);
        return _reads;
    }
    int waits() {
        std::lock_guard lock(_mutex);
        return _waits;
    }
    double last_timeout() {
        std::lock_guard lock(_mutex);
        return _last_timeout;
    }
    // Waits for a key or a wake that ended without either.
    int gave_up() {
        std::lock_guard lock(_mutex);
        return _gave_up;
    }
    static constexpr double GIVE_UP_SECONDS = 30.0;

private:
    struct Key {
        bool down = false;
        bool pressed = false;
    };
    void _set(int vk, bool down, bool seen) {
        std::lock_guard lock(_mutex);
        Key& key = _keys[vk];
        if (down && !key.down) key.pressed = true;
        key.down = down;
        if (seen && _watching) {
            _events.push_back({vk, down});
            _cv.notify_all();
        }
    }
    std::mutex _mutex;
    std::condition_variable _cv;
    std::map<int, Key> _keys;
    std::deque<KeyEvent> _events;
    bool _watching = false;
    bool _woken = false;
    int _reads = 0;
    int _waits = 0;
    int _gave_up = 0;
    double _last_timeout = 0.0;
};

}  // namespace quorvel
