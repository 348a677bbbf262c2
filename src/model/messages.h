#pragma once
// What the worker threads tell the GUI thread.
#include <cstdint>
#include <string>

#include "model/queue.h"

namespace quorvel {

struct StatusMessage {
    enum class Kind { status, done };
    Kind kind = Kind::status;
    std::string text;   // "status" only
    std::string color;  // "status" only, a theme colour such as "#FFB020"
    // Which playback sent it, so that a late "done" cannot reset the look of a newer playback.
    std::uint64_t playback = 0;
};

// What a hotkey asks the GUI thread to do.
enum class Command : std::uint8_t { record, play, stop, abort };

using StatusQueue = SyncQueue<StatusMessage>;
using CommandQueue = SyncQueue<Command>;

}  // namespace quorvel
