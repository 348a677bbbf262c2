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

    void press(int vk) { set(vk, true, true); }
    void release(int vk) { set(vk, false, true); }
    // Released where raw input does not reach (a secure desktop in front): only the key state knows.
    void release_unseen(int vk) { set(vk, false, false); }

    std::uint16_t async_key_state(int vk) override {
        std::lock_guard lock(mutex_);
        ++reads_;
        Key& key = keys_[vk];
        const std::uint16_t state = (key.down ? 0x8000 : 0) | (key.pressed ? 0x0001 : 0);
        key.pressed = false;
        return state;
    }
    bool watch_keys() override {
        std::lock_guard lock(mutex_);
        watching_ = raw_input;
        return watching_;
    }
    bool wait_keys(double timeout, std::vector<KeyEvent>& events) override {
        std::unique_lock lock(mutex_);
        ++waits_;
        last_timeout_ = timeout;
        if (wait_fails) return false;
        const auto ready = [&] { return woken_ || !events_.empty(); };
        // "Forever" is cut short here so that a wake that never comes fails a test instead of hanging it.
        if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout < 0 ? GIVE_UP_SECONDS : timeout), ready) &&
            timeout < 0)
            ++gave_up_;
        woken_ = false;
        events.insert(events.end(), events_.begin(), events_.end());
        events_.clear();
        return true;
    }
    void unwatch_keys() override {
        std::lock_guard lock(mutex_);
        watching_ = false;
    }
    void wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    }

    int reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    int waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    double last_timeout() {
        std::lock_guard lock(mutex_);
        return last_timeout_;
    }
    // Waits for a key or a wake that ended without either.
    int gave_up() {
        std::lock_guard lock(mutex_);
        return gave_up_;
    }
    static constexpr double GIVE_UP_SECONDS = 30.0;

private:
    struct Key {
        bool down = false;
        bool pressed = false;
    };
    void set(int vk, bool down, bool seen) {
        std::lock_guard lock(mutex_);
        Key& key = keys_[vk];
        if (down && !key.down) key.pressed = true;
        key.down = down;
        if (seen && watching_) {
            events_.push_back({vk, down});
            cv_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<int, Key> keys_;
    std::deque<KeyEvent> events_;
    bool watching_ = false;
    bool woken_ = false;
    int reads_ = 0;
    int waits_ = 0;
    int gave_up_ = 0;
    double last_timeout_ = 0.0;
};

}  // namespace quorvel
