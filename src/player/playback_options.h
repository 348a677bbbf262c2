#pragma once
// The options of one playback, gathered from the window when Play is pressed.
#include <cstdint>

namespace quorvel {

struct PlaybackOptions {
    std::int64_t repeat = 1;  // passes when not forever, >= 1
    bool forever = false;
    double gap = 0.0;       // seconds between passes, >= 0
    double speed = 1.0;     // recorded gaps are divided by it, > 0
    bool fixed = false;     // ignore recorded gaps and wait `interval` instead
    double interval = 0.1;  // seconds, >= 0
    bool move = true;       // replay pointer moves
    friend bool operator==(const PlaybackOptions&, const PlaybackOptions&) = default;
};

// The player's own floor, whatever it is asked: near zero a gap would never end.
inline constexpr double MIN_SPEED = 0.05;

}  // namespace quorvel
