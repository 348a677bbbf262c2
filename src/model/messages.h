#pragma once
// What the worker threads tell the GUI thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/queue.h"

namespace quorvel {

// What a status or a button's state means; only the window decides how each one looks.
enum class Tone {
    idle,     // at rest: nothing is under way
    active,   // the user's own input is being taken down
    warning,  // caution: something acts on the screen or the files by itself, or Windows is in the way
    success,  // going or gone as asked: input is being replayed, or a piece of work ended well
};

struct StatusMessage {
    // A new text for the status line, a step of the countdown before the first pass (a status that the
    // window tells how to cancel), or the end of a playback.
    enum class Type { status, countdown, done };
    Type type = Type::status;
    std::string text;   // not "done"
    Tone tone = Tone::idle;  // not "done"
    // "done" only: why the playback ended before its end, for an error box; empty when it did not.
    std::string error;
    // Which playback sent it, so that a late "done" cannot reset the look of a newer playback.
    std::uint64_t playback = 0;
};

// What a hotkey asks the GUI thread to do.
enum class Command : std::uint8_t { record, play, stop, abort };

using StatusQueue = SyncQueue<StatusMessage>;
using CommandQueue = SyncQueue<Command>;

// How many statuses may wait for the window. A playback whose passes take no time posts them far
// faster than any window shows them; beyond this many a new one replaces the newest waiting one,
// which costs nothing visible (only the last status stays on screen) and keeps memory bounded.
inline constexpr std::size_t STATUS_BACKLOG = 16;

// Every status goes through here. A "done" is never merged: the window must see each one.
inline void post(StatusQueue& q, StatusMessage m) {
    q.put_merging(std::move(m), STATUS_BACKLOG,
                  [](const StatusMessage& w) { return w.type != StatusMessage::Type::done; });
}

}  // namespace quorvel
