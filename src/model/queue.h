#pragma once
// An unbounded FIFO shared between threads; only the GUI thread takes, and never waits.
#include <deque>
#include <mutex>
#include <optional>

namespace quorvel {

template <class T>
class SyncQueue {
public:
    void put(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    std::optional<T> try_take() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

private:
    std::mutex mutex_;
    std::deque<T> items_;
};

}  // namespace quorvel
