#pragma once
// A double-click stays a double-click, and two clicks stay two, at any speed. Windows pairs a press
// with the press before it when both are of one button and the second comes within the double-click
// time of the first and inside the double-click rectangle centred on it. Dividing every gap by the
// speed would take a pair out of the time when slowed (an opened file is only selected) and bring
// two clicks into it when sped up (an item selected twice is opened).
#include <cstddef>

#include "model/event.h"
#include "model/event_store.h"
#include "os/os.h"

namespace quorvel {

// How far inside the double-click time a scaled pair is kept (at most half the time): the later
// press may wake late, by up to a stall (50 ms) before the schedule calls it one, and Windows
// stamps its messages with a tick count of about 16 ms.
inline constexpr double PAIRED_MARGIN = 0.1;
// How far beyond the double-click time an unpaired press is kept from the press before it. Counted
// from when that press went out, so its own lateness is already in; this covers the tick of
// Windows' message time, three times over.
inline constexpr double UNPAIRED_MARGIN = 0.05;

// How a press stands to the press before it, as Windows judges a double-click.
enum class Pairing {
    apart,   // another button, outside the rectangle, or no press before it: no timing can pair it
    within,  // one button, inside the rectangle, within the time: kept within
    beyond,  // one button, inside the rectangle, beyond the time: kept beyond
};

// The rectangle is taken with its edges (|dx| <= width / 2): Windows' own test leaves out one edge
// and Wine's both, so a press judged apart here is apart for both, and one judged near at worst
// keeps a timing that did not matter. A press without a position lands where the pointer is, which
// may be anywhere: it counts as near.
Pairing pairing(const Event& before, const Event& press, const DoubleClick& settings);

// What the rule asks of each step of one pass with recorded timing. Within a pair of a scaled
// playback the steps from the first press to the second are shortened alike, so that the pair stays
// inside the time with its release still between; an unpaired press waits until it is beyond the
// time, and the rest of the pass moves on by as much. At 1x the recorded gaps stay as they are, and
// only the schedule's catching up is kept from shortening an unpaired gap into the time.
// The third press of a triple-click keeps its side of the time too: Windows starts afresh after a
// double-click, so this changes nothing there, but programs that count triple-clicks time them the
// same way. A pass is judged on its own: the pause between passes is the user's to choose.
class PairTiming {
public:
    PairTiming(const DoubleClick& settings, double speed);
    void new_pass();
    // The factor by which the gap before the step at `index` is shortened (1 outside a scaled pair).
    double scale(std::size_t index) const;
    // The earliest moment the step at `index` may go out (-infinity when it is free).
    double earliest(std::size_t index) const;
    // The press at `index` went out at `at`: the next press is looked up and judged.
    void pressed(const Events& events, std::size_t index, double at);

private:
    DoubleClick _settings;
    double _speed;
    bool _scaled;                  // the speed is not 1x
    std::size_t _press = 0;        // the last press that went out, if _pressed
    bool _pressed = false;
    std::size_t _next = 0;         // the press after it, if _has_next
    bool _has_next = false;
    double _factor = 1.0;          // for the steps after _press up to _next
    double _earliest;              // for _next
};

}  // namespace quorvel
