#pragma once
#include <atomic>
#include <map>
#include <mutex>

#include "os/os.h"

namespace quorvel {

// Keys are pressed and released by the test; the poller reads them from its own thread.
class FakeKeyStateOs final : public KeyStateOs {
public:
    void press(int vk) { set(vk, true); }
    void release(int vk) { set(vk, false); }
    std::uint16_t async_key_state(int vk) override {
        std::lock_guard lock(mutex_);
        ++reads_;
        return down_[vk] ? 0x8000 : 0;
    }
    int reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    void set(int vk, bool down) {
        std::lock_guard lock(mutex_);
        down_[vk] = down;
    }
    std::mutex mutex_;
    std::map<int, bool> down_;
    int reads_ = 0;
};

}  // namespace quorvel
