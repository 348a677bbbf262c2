#pragma once
// Whether a playback would send positions that lie on no monitor connected now. A recording keeps
// virtual-desktop pixels, and the desktop it was made on may not be the one it is played on (a
// second monitor unplugged, a lower resolution, another machine's file): Windows then moves each
// such position to the nearest edge of a monitor, where title bars, close boxes and the taskbar are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/event.h"
#include "model/event_store.h"
#include "os/os.h"
#include "player/playback_options.h"

namespace quorvel {

struct OffScreen {
    std::size_t checked = 0;  // the events the playback would send with a position
    std::size_t outside = 0;  // those of them on no monitor
    bool moves = false;       // moves were among the checked ones ("Replay cursor movement" on)
    // The smallest rectangle that holds the outside ones, both ends included; meaningful when outside > 0.
    std::int32_t min_x = 0;
    std::int32_t max_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_y = 0;
};

// One walk over the events. Presses, releases and wheel steps count always, moves only when the
// playback replays them; events without a position go where the pointer is and are not checked. No
// monitors at all (Windows would not say) is no layout to check against: nothing lies outside.
OffScreen off_screen(const Events& events, const PlaybackOptions& opts,
                     const std::vector<MonitorRect>& monitors);

// What the question before the countdown says, in a sentence a user can act on.
std::string off_screen_question(const OffScreen& off);

}  // namespace quorvel
