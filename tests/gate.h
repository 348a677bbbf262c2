#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvel {

// Holds the player inside its wait at a virtual time, so that the test thread, standing for the
// GUI thread, can run commands while a playback is under way.
class Gate {
public:
    std::function<void()> at_player() {
        return [this] {
            std::unique_lock lock(m_);
            reached_ = true;
            cv_.notify_all();
            cv_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        };
    }
    bool wait_reached() {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return reached_; });
    }
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool reached_ = false;
    bool released_ = false;
};

}  // namespace quorvel
