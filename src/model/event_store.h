#pragma once
// The storage of a recording: chunks that never move once written, so an append never copies what
// is already recorded (the hook must not stall while a million events are moved), and a reader can
// share the written part while appends go on. Not thread-safe by itself: Recording holds its lock.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "model/event.h"

namespace quorvel {

struct RecordingSummary {
    std::size_t events = 0;
    std::size_t clicks = 0;
    double duration = 0.0;  // the last event's time, which is not necessarily the largest in a loaded file
    friend bool operator==(const RecordingSummary&, const RecordingSummary&) = default;
};

class EventStore {
public:
    static constexpr std::size_t CHUNK_EVENTS = 4096;

    struct FreeChunk {
        void operator()(Event* chunk) const noexcept;
    };
    // Room for CHUNK_EVENTS events.
    using Chunk = std::unique_ptr<Event, FreeChunk>;
    // With every page already touched, so that appending into it never waits for the system to
    // supply a page. Slow: never call it under the recording's lock or in the hook.
    static Chunk make_chunk();
    // A touched chunk of a list no longer wanted, to serve the next one; empty if it had none.
    static Chunk reuse_chunk(EventStore&& old);

    EventStore() = default;
    explicit EventStore(const std::vector<Event>& events);
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;
    EventStore(EventStore&&) noexcept = default;
    EventStore& operator=(EventStore&&) noexcept = default;

    // True when the event began a chunk, using up the spare: time to add another.
    bool append(const Event& e);
    bool needs_spare() const { return !_spare; }
    // The next chunk to begin; without one, append allocates its own, untouched.
    void add_spare(Chunk chunk) {
        if (!_spare) _spare = std::move(chunk);
    }

    // Removes the events [first, end), moving those after them up. For the controlling thread once
    // appends have ended and nothing shares the store: shared Events would see them move.
    void erase(std::size_t first, std::size_t end);

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    std::size_t click_count() const { return _clicks; }
    double duration() const { return _last_t; }
    RecordingSummary summary() const { return {_size, _clicks, _last_t}; }

    std::vector<Event> to_vector() const;

private:
    friend class Events;
    Event& _at(std::size_t i) { return _chunks[i / CHUNK_EVENTS].get()[i % CHUNK_EVENTS]; }

    std::vector<Chunk> _chunks;
    Chunk _spare;
    std::size_t _size = 0;
    std::size_t _clicks = 0;
    double _last_t = 0.0;
};

// The events of a store at one moment, shared and never changed: made in time proportional to the
// number of chunks, whatever the number of events, so that a playback of millions of events takes no
// copy of them. Its events stay as they were for as long as it lives, while the store goes on
// appending or is replaced by a Load or a new recording; the last one of them to go frees them.
class Events {
public:
    Events() = default;
    // A store of their own, for events that are no recording's.
    Events(const std::vector<Event>& events) : Events(std::make_shared<const EventStore>(events)) {}
    Events(std::initializer_list<Event> events) : Events(std::vector<Event>(events)) {}
    // The store must not erase while it is shared (Recording sees to that).
    explicit Events(std::shared_ptr<const EventStore> store);

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const Event& operator[](std::size_t i) const {
        return _chunks[i / EventStore::CHUNK_EVENTS][i % EventStore::CHUNK_EVENTS];
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Event;
        using difference_type = std::ptrdiff_t;
        using pointer = const Event*;
        using reference = const Event&;
        const_iterator() = default;
        reference operator*() const { return (*_events)[_index]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            ++_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++_index;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class Events;
        const_iterator(const Events* events, std::size_t index) : _events(events), _index(index) {}
        const Events* _events = nullptr;
        std::size_t _index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _size}; }

    std::vector<Event> to_vector() const { return {begin(), end()}; }

private:
    std::shared_ptr<const EventStore> _store;  // keeps the chunks alive
    std::vector<const Event*> _chunks;
    std::size_t _size = 0;
};

}  // namespace quorvel
