#pragma once
// The recording: the one list of events that the hook appends to and that Play, Save, Load and
// Clear act on, with its summaries kept up to date so that reading them is O(1) while the hook
// appends. Every method holds the lock for one step only, never while anything slow happens.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "model/event.h"
#include "model/event_store.h"

namespace quorvel {

class Recording {
public:
    Recording() = default;
    explicit Recording(const std::vector<Event>& events) : _events(std::make_shared<EventStore>(events)) {}
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // For the hook: appends while `open` holds, checked under the lock, so that once a stop has
    // passed `wait_for_appends` nothing more gets in. True when the append used up the spare chunk.
    bool append_while(const std::atomic<bool>& open, const Event& e);
    // Returns once an append that saw `open` true has finished.
    void wait_for_appends() const;
    // For the controlling thread, once the hook no longer appends.
    void append(const Event& e);
    // Gives the list its next chunk, made outside the lock; for the recorder's thread, not the hook.
    void add_spare();

    RecordingSummary summary() const;
    bool empty() const { return summary().events == 0; }
    // The events recorded so far, shared, in time proportional to the number of chunks: what is
    // appended, erased or loaded afterwards leaves them as they are.
    Events events() const;
    // Written events never move and only the controlling thread replaces the list, so the copy
    // itself runs outside the lock.
    std::vector<Event> copy() const { return events().to_vector(); }
    void replace(const std::vector<Event>& events);
    // Removes the events [first, end); only once the hook no longer appends. Events shared before
    // keep theirs: the recording then goes on with a copy.
    void erase(std::size_t first, std::size_t end);
    void clear();
    // Empties the list for a new recording, with a chunk ready before the hook needs one.
    void begin();

private:
    std::shared_ptr<EventStore> _swap(std::shared_ptr<EventStore> events);

    mutable std::mutex _lock;
    // Never null. Shared with Events, which read only what was written before they were made.
    std::shared_ptr<EventStore> _events = std::make_shared<EventStore>();
};

}  // namespace quorvel
