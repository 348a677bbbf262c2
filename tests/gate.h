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
            std::unique_lock lock(_m);
            _reached = true;
            _cv.notify_all();
            _cv.wait_for(lock, std::chrono::seconds(5), [this] { return _released; });
        };
    }
    bool wait_reached() {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, std::chrono::seconds(5), [this] { return _reached; });
    }
    void release() {
        std::lock_guard lock(_m);
        _released = true;
        _cv.notify_all();
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _reached = false;
    bool _released = false;
};

}  // namespace quorvel
