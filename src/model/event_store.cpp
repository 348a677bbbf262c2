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
    if (old._spare) return std::move(old._spare);
    if (old._chunks.empty()) return {};
    Chunk chunk = std::move(old._chunks.back());
    old = EventStore{};
    return chunk;
}

bool EventStore::append(const Event& e) {
    const std::size_t slot = _size % CHUNK_EVENTS;
    const bool begins_chunk = slot == 0;
    if (begins_chunk) _chunks.push_back(_spare ? std::move(_spare) : allocate_chunk());
    std::construct_at(_chunks.back().get() + slot, e);
    ++_size;
    if (is_press(e.kind)) ++_clicks;
    _last_t = e.t;
    return begins_chunk;
}

void EventStore::erase(std::size_t first, std::size_t end) {
    end = std::min(end, _size);
    if (first >= end) return;
    for (std::size_t i = first; i < end; ++i)
        if (is_press(_at(i).kind)) --_clicks;
    for (std::size_t from = end, to = first; from < _size; ++from, ++to) _at(to) = _at(from);
    _size -= end - first;
    // Every chunk but the last is full, as append expects; one emptied serves as the spare.
    while (_chunks.size() > (_size + CHUNK_EVENTS - 1) / CHUNK_EVENTS) {
        if (!_spare) _spare = std::move(_chunks.back());
        _chunks.pop_back();
    }
    _last_t = _size ? _at(_size - 1).t : 0.0;
}

std::vector<Event> EventStore::to_vector() const {
    // A view that owns nothing: the store outlives it, as it ends with this call.
    const std::shared_ptr<const EventStore> unowned(std::shared_ptr<const EventStore>{}, this);
    return Events(unowned).to_vector();
}

Events::Events(std::shared_ptr<const EventStore> store) : _store(std::move(store)), _size(_store->_size) {
    _chunks.reserve(_store->_chunks.size());
    for (const auto& chunk : _store->_chunks) _chunks.push_back(chunk.get());
}

}  // namespace quorvel
