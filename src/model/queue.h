#pragma once
// A FIFO shared between threads; only the GUI thread takes, and never waits.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvel {

template <class T>
class SyncQueue {
public:
    // `on_arrival` runs on the putting thread, outside the lock, when an item finds the queue
    // empty: the consumer takes everything that waits, so later items need no call of their own.
    explicit SyncQueue(std::function<void()> on_arrival = {}) : _on_arrival(std::move(on_arrival)) {}

    void put(T item) {
        bool first = false;
        {
            std::lock_guard lock(_mutex);
            first = _items.empty();
            _items.push_back(std::move(item));
        }
        if (first && _on_arrival) _on_arrival();
    }
    // Like put, except that once `limit` items wait and both the newest of them and `item` are
    // `mergeable`, `item` takes the newest's place: a producer that outruns the consumer then
    // holds at most `limit` items, plus those it never merges.
    template <class Mergeable>
    void put_merging(T item, std::size_t limit, Mergeable mergeable) {
        bool first = false;
        {
            std::lock_guard lock(_mutex);
            first = _items.empty();
            if (_items.size() >= limit && !_items.empty() && mergeable(_items.back()) && mergeable(item))
                _items.back() = std::move(item);
            else
                _items.push_back(std::move(item));
        }
        if (first && _on_arrival) _on_arrival();
    }
    std::optional<T> try_take() {
        std::lock_guard lock(_mutex);
        if (_items.empty()) return std::nullopt;
        T item = std::move(_items.front());
        _items.pop_front();
        return item;
    }
    // What waits now, oldest first. What is put meanwhile waits for the next call, so a consumer
    // that takes this way does a bounded amount of work however fast the producer puts.
    std::deque<T> take_all() {
        std::lock_guard lock(_mutex);
        return std::exchange(_items, {});
    }

private:
    const std::function<void()> _on_arrival;
    std::mutex _mutex;
    std::deque<T> _items;
};

}  // namespace quorvel
