#pragma once
// The storage of a recording: chunks that never move once written, so an append never copies what
// is already recorded (the hook must not stall while a million events are moved), and a reader can
// copy the written part while appends go on. Not thread-safe by itself: Recording holds its lock.
#include <cstddef>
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
    // appends have ended: events a snapshot points at may move.
    void erase(std::size_t first, std::size_t end);

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    std::size_t click_count() const { return _clicks; }
    double duration() const { return _last_t; }
    RecordingSummary summary() const { return {_size, _clicks, _last_t}; }

    // The events written so far, taken in time proportional to the number of chunks. Its events
    // stay readable while later ones are appended, until the store is replaced or destroyed.
    class Snapshot {
    public:
        // Removes the events [first, end), moving those after them up. For the controlling thread once
    // appends have ended: events a snapshot points at may move.
    void erase(std::size_t first, std::size_t end);

    std::size_t size() const { return _size; }
        std::vector<Event> to_vector() const;

    private:
        friend class EventStore;
        std::vector<const Event*> _chunks;
        std::size_t _size = 0;
    };
    Snapshot snapshot() const;
    std::vector<Event> to_vector() const { return snapshot().to_vector(); }

private:
    Event& _at(std::size_t i) { return _chunks[i / CHUNK_EVENTS].get()[i % CHUNK_EVENTS]; }

    std::vector<Chunk> _chunks;
    Chunk _spare;
    std::size_t _size = 0;
    std::size_t _clicks = 0;
    double _last_t = 0.0;
};

}  // namespace quorvel
