#include "player/off_screen.h"

#include <algorithm>

#include "player/player.h"

namespace quorvel {

namespace {

bool on(const MonitorRect& m, std::int32_t x, std::int32_t y) {
    return x >= m.left && x < m.right && y >= m.top && y < m.bottom;
}

std::string span(const char* axis, std::int32_t from, std::int32_t to) {
    std::string text = std::string(axis) + " " + std::to_string(from);
    if (to != from) text += " to " + std::to_string(to);
    return text;
}

}  // namespace

OffScreen off_screen(const Events& events, const PlaybackOptions& opts,
                     const std::vector<MonitorRect>& monitors) {
    OffScreen off;
    off.moves = opts.move;
    if (monitors.empty()) return off;
    // Consecutive events mostly lie on one monitor: it is asked first.
    std::size_t last = 0;
    for (const Event& e : events) {
        if (!e.has_pos || !replayed(e, opts)) continue;
        ++off.checked;
        if (on(monitors[last], e.x, e.y)) continue;
        const auto hit = std::find_if(monitors.begin(), monitors.end(),
                                      [&](const MonitorRect& m) { return on(m, e.x, e.y); });
        if (hit != monitors.end()) {
            last = static_cast<std::size_t>(hit - monitors.begin());
            continue;
        }
        if (off.outside++ == 0) {
            off.min_x = off.max_x = e.x;
            off.min_y = off.max_y = e.y;
        } else {
            off.min_x = std::min(off.min_x, e.x);
            off.max_x = std::max(off.max_x, e.x);
            off.min_y = std::min(off.min_y, e.y);
            off.max_y = std::max(off.max_y, e.y);
        }
    }
    return off;
}

std::string off_screen_question(const OffScreen& off) {
    const bool one = off.outside == 1;
    return std::to_string(off.outside) + " of " + std::to_string(off.checked) +
           (off.moves ? " clicks and moves" : " clicks") + " of this recording " + (one ? "lies" : "lie") +
           " outside the screens connected now (" + span("x", off.min_x, off.max_x) + ", " +
           span("y", off.min_y, off.max_y) + "). Windows would move " + (one ? "it" : "them") +
           " to the nearest screen edge. Connect the screens it was recorded on, or play anyway.";
}

}  // namespace quorvel
