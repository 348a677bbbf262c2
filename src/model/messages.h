#pragma once
// What the worker threads tell the GUI thread.
#include <cstdint>
#include <string>

#include "model/queue.h"

namespace quorvel {

// What a status or a button's state means; only the window decides how each one looks.
enum class Tone {
    idle,     // nothing going on, or it just ended
    active,   // recording
    warning,  // counting down to a playback
    success,  // playing, or a recording, save or load that worked
};

struct StatusMessage {
    enum class Kind { status, done };
    Kind kind = Kind::status;
    std::string text;   // "status" only
    Tone tone = Tone::idle;  // "status" only
    // Which playback sent it, so that a late "done" cannot reset the look of a newer playback.
    std::uint64_t playback = 0;
};

using StatusQueue = SyncQueue<StatusMessage>;
using CommandQueue = SyncQueue<std::string>;

}  // namespace quorvel
