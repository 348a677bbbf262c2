#include "model/event_store.h"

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

namespace {

EventStore::Chunk allocate_chunk() {
    // Raw storage: constructing all its events up front would touch every page at once.
    return EventStore::Chunk(static_cast<Event*>(::operator new(EventStore::CHUNK_EVENTS * sizeof(Event))));
}

}  // namespace

EventStore::Chunk EventStore::make_chunk() {
    Chunk chunk = allocate_chunk();
    auto* bytes = reinterpret_cast<volatile unsigned char*>(chunk.get());
    for (std::size_t i = 0; i < CHUNK_EVENTS * sizeof(Event); i += 4096) bytes[i] = 0;
    return chunk;
}

EventStore::Chunk EventStore::reuse_chunk(EventStore&& old) {
    if (old.spare_) return std::move(old.spare_);
    if (old.chunks_.empty()) return {};
    Chunk chunk = std::move(old.chunks_.back());
    old = EventStore{};
    return chunk;
}

bool EventStore::append(const Event& e) {
    const std::size_t slot = size_ % CHUNK_EVENTS;
    const bool begins_chunk = slot == 0;
    if (begins_chunk) chunks_.push_back(spare_ ? std::move(spare_) : allocate_chunk());
    std::construct_at(chunks_.back().get() + slot, e);
    ++size_;
    if (is_press(e.kind)) ++clicks_;
    last_t_ = e.t;
    return begins_chunk;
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
