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
    // "done" only: why the playback ended before its end, for an error box; empty when it did not.
    std::string error;
    // Which playback sent it, so that a late "done" cannot reset the look of a newer playback.
    std::uint64_t playback = 0;
};

using StatusQueue = SyncQueue<StatusMessage>;
using CommandQueue = SyncQueue<std::string>;

}  // namespace quorvel
