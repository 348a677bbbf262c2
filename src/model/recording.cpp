#include "model/recording.h"

#include <utility>

namespace quorvel {

bool Recording::append_while(const std::atomic<bool>& open, const Event& e) {
    std::lock_guard guard(_lock);
    return open.load(std::memory_order_relaxed) && _events.append(e);
}

void Recording::wait_for_appends() const { std::lock_guard barrier(_lock); }

void Recording::add_spare() {
    {
        std::lock_guard guard(_lock);
        if (!_events.needs_spare()) return;
    }
    EventStore::Chunk chunk = EventStore::make_chunk();
    std::lock_guard guard(_lock);
    _events.add_spare(std::move(chunk));
}

RecordingSummary Recording::summary() const {
    std::lock_guard guard(_lock);
    return _events.summary();
}

std::vector<Event> Recording::copy() const {
    EventStore::Snapshot snapshot;
    {
        std::lock_guard guard(_lock);
        snapshot = _events.snapshot();
    }
    return snapshot.to_vector();
}

// The old list is freed after the lock is released, by the returned store's destructor.
EventStore Recording::_swap(EventStore events) {
    std::lock_guard guard(_lock);
    std::swap(_events, events);
    return events;
}

void Recording::replace(const std::vector<Event>& events) { _swap(EventStore(events)); }

void Recording::erase(std::size_t first, std::size_t end) {
    std::lock_guard guard(_lock);
    _events.erase(first, end);
}

void Recording::clear() { _swap(EventStore{}); }

void Recording::begin() {
    EventStore::Chunk spare = EventStore::reuse_chunk(_swap(EventStore{}));
    if (!spare) spare = EventStore::make_chunk();
    std::lock_guard guard(_lock);
    _events.add_spare(std::move(spare));
}

}  // namespace quorvel
