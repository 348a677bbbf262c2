#include "recorder/event_store.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>

namespace quorvel {

static_assert(std::is_trivially_destructible_v<Event> && std::is_trivially_copyable_v<Event>,
              "chunks are raw storage: events are constructed in place and never destroyed");

void EventStore::FreeChunk::operator()(Event* chunk) const noexcept { ::operator delete(chunk); }

EventStore::EventStore(const std::vector<Event>& events) {
    for (const Event& e : events) append(e);
}

void EventStore::append(const Event& e) {
    const std::size_t slot = size_ % CHUNK_EVENTS;
    if (slot == 0) {
        // Raw storage: constructing all 4096 events up front would touch every page at once.
        chunks_.emplace_back(static_cast<Event*>(::operator new(CHUNK_EVENTS * sizeof(Event))));
    }
    std::construct_at(chunks_[size_ / CHUNK_EVENTS].get() + slot, e);
    ++size_;
    if (is_press(e.kind)) ++clicks_;
    last_t_ = e.t;
}

EventStore::Snapshot EventStore::snapshot() const {
    Snapshot s;
    s.size_ = size_;
    s.chunks_.reserve(chunks_.size());
    for (const auto& chunk : chunks_) s.chunks_.push_back(chunk.get());
    return s;
}

std::vector<Event> EventStore::Snapshot::to_vector() const {
    std::vector<Event> out;
    out.reserve(size_);
    for (std::size_t done = 0, i = 0; done < size_; ++i) {
        const std::size_t n = std::min(CHUNK_EVENTS, size_ - done);
        out.insert(out.end(), chunks_[i], chunks_[i] + n);
        done += n;
    }
    return out;
}

}  // namespace quorvel
