#pragma once
// The recorder's event list: chunks that never move once written, so an append never copies what
// is already recorded (the hook must not stall while a million events are moved), and a reader can
// copy the written part while appends go on.
#include <cstddef>
#include <memory>
#include <vector>

#include "model/event.h"

namespace quorvel {

struct RecordingSummary {
    std::size_t events = 0;
    std::size_t clicks = 0;
    double duration = 0.0;
    friend bool operator==(const RecordingSummary&, const RecordingSummary&) = default;
};

class EventStore {
public:
    static constexpr std::size_t CHUNK_EVENTS = 4096;

    EventStore() = default;
    explicit EventStore(const std::vector<Event>& events);
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;
    EventStore(EventStore&&) noexcept = default;
    EventStore& operator=(EventStore&&) noexcept = default;

    void append(const Event& e);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t click_count() const { return clicks_; }
    // The last event's time, which is not necessarily the largest in a loaded file.
    double duration() const { return last_t_; }
    RecordingSummary summary() const { return {size_, clicks_, last_t_}; }

    // The events written so far, taken in time proportional to the number of chunks. Its events
    // stay readable while later ones are appended, until the store is replaced or destroyed.
    class Snapshot {
    public:
        std::size_t size() const { return size_; }
        std::vector<Event> to_vector() const;

    private:
        friend class EventStore;
        std::vector<const Event*> chunks_;
        std::size_t size_ = 0;
    };
    Snapshot snapshot() const;
    std::vector<Event> to_vector() const { return snapshot().to_vector(); }

private:
    struct FreeChunk {
        void operator()(Event* chunk) const noexcept;
    };
    std::vector<std::unique_ptr<Event, FreeChunk>> chunks_;
    std::size_t size_ = 0;
    std::size_t clicks_ = 0;
    double last_t_ = 0.0;
};

}  // namespace quorvel
