#include "model/recording.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvel {

bool Recording::append_while(const std::atomic<bool>& open, const Event& e) {
    std::lock_guard guard(_lock);
    return open.load(std::memory_order_relaxed) && _events->append(e);
}

void Recording::append(const Event& e) {
    std::lock_guard guard(_lock);
    _events->append(e);
}

void Recording::wait_for_appends() const { std::lock_guard barrier(_lock); }

void Recording::add_spare() {
    {
        std::lock_guard guard(_lock);
        if (!_events->needs_spare()) return;
    }
    EventStore::Chunk chunk = EventStore::make_chunk();
    std::lock_guard guard(_lock);
    _events->add_spare(std::move(chunk));
}

RecordingSummary Recording::summary() const {
    std::lock_guard guard(_lock);
    return _events->summary();
}

Events Recording::events() const {
    std::lock_guard guard(_lock);
    return Events(_events);
}

// The old list is freed after the lock is released, by the returned pointer's destructor, unless
// Events still share it.
std::shared_ptr<EventStore> Recording::_swap(std::shared_ptr<EventStore> events) {
    std::lock_guard guard(_lock);
    std::swap(_events, events);
    return events;
}

void Recording::replace(const std::vector<Event>& events) { _swap(std::make_shared<EventStore>(events)); }

void Recording::erase(std::size_t first, std::size_t end) {
    {
        std::lock_guard guard(_lock);
        // Alone under the lock, it stays alone: Events are made under it.
        if (_events.use_count() == 1) {
            _events->erase(first, end);
            return;
        }
    }
    std::vector<Event> kept = copy();
    const auto at = [&](std::size_t i) { return kept.begin() + static_cast<std::ptrdiff_t>(std::min(i, kept.size())); };
    kept.erase(at(first), at(end));
    replace(kept);
}

void Recording::clear() { _swap(std::make_shared<EventStore>()); }

void Recording::begin() {
    std::shared_ptr<EventStore> old = _swap(std::make_shared<EventStore>());
    // A chunk still shared is still read.
    EventStore::Chunk spare = old.use_count() == 1 ? EventStore::reuse_chunk(std::move(*old)) : EventStore::Chunk{};
    if (!spare) spare = EventStore::make_chunk();
    std::lock_guard guard(_lock);
    _events->add_spare(std::move(spare));
}

}  // namespace quorvel
