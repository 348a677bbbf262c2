#include "player/off_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

const std::vector<MonitorRect> ONE{{0, 0, 1920, 1080}};
// The primary on the right: the left monitor lies at negative x.
const std::vector<MonitorRect> LEFT_AND_PRIMARY{{-1920, 0, 0, 1080}, {0, 0, 1920, 1080}};
const std::vector<MonitorRect> ABOVE_AND_PRIMARY{{0, 0, 1920, 1080}, {0, -1080, 1920, 0}};
// A smaller monitor on the left, tops aligned: the virtual desktop holds a strip below it that is on
// no monitor.
const std::vector<MonitorRect> SHORT_LEFT{{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}};

Event press(std::int32_t x, std::int32_t y) { return make_event(0.0, Kind::left_down, x, y); }
Event release(std::int32_t x, std::int32_t y) { return make_event(0.0, Kind::left_up, x, y); }
Event wheel(std::int32_t x, std::int32_t y) { return make_event(0.0, Kind::wheel, x, y, 120); }
Event move(std::int32_t x, std::int32_t y) { return make_event(0.0, Kind::move, x, y); }
Event nowhere(Kind kind) {
    Event e = make_event(0.0, kind, 0, 0);
    e.has_pos = false;
    return e;
}

struct Case {
    const char* name;
    std::vector<MonitorRect> monitors;
    std::vector<Event> events;
    bool move;  // "Replay cursor movement"
    std::size_t checked;
    std::size_t outside;
    // The rectangle that holds the outside ones, when there are any: min x, max x, min y, max y.
    std::int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

const Case CASES[] = {
    {"one monitor, all on it", ONE, {press(0, 0), release(1919, 1079), move(960, 540)}, true, 3, 0},
    {"one monitor, a recording from a monitor on the left", ONE,
     {press(-1920, 120), release(-3, 980), press(100, 100), release(100, 100)}, true, 4, 2, -1920, -3, 120, 980},
    {"left and primary: both monitors' far edges are on a screen", LEFT_AND_PRIMARY,
     {press(-1920, 0), release(-1920, 1079), press(1919, 0), release(1919, 1079), press(-1, 500), release(0, 500)},
     true, 6, 0},
    {"left and primary: one pixel beyond either far edge is not", LEFT_AND_PRIMARY,
     {press(-1921, 10), release(1920, 20), press(0, 1080), release(0, -1)}, true, 4, 4, -1921, 1920, -1, 1080},
    {"a monitor above the primary", ABOVE_AND_PRIMARY,
     {press(5, -1080), release(5, -1), wheel(1919, 1079), press(5, -1081)}, true, 4, 1, 5, 5, -1081, -1081},
    {"above: left of both is outside though y is on one", ABOVE_AND_PRIMARY, {press(-1, -500)}, true, 1, 1, -1, -1,
     -500, -500},
    {"a hole of the virtual desktop below a shorter monitor", SHORT_LEFT,
     {press(-100, 1023), release(-100, 1024), press(100, 1079)}, true, 3, 1, -100, -100, 1024, 1024},
    {"moves outside with movement off: nothing to ask", ONE, {move(-500, 10), press(10, 10), move(5000, 10)}, false,
     1, 0},
    {"moves outside with movement on count", ONE, {move(-500, 10), press(10, 10), move(5000, 10)}, true, 3, 2, -500,
     5000, 10, 10},
    {"wheel steps and every button count with movement off", ONE,
     {wheel(-5, 0), make_event(0.0, Kind::x2_up, 3000, 7), make_event(0.0, Kind::right_down, 4, 4)}, false, 3, 2, -5,
     3000, 0, 7},
    {"events without a position go where the pointer is", ONE,
     {nowhere(Kind::left_down), nowhere(Kind::left_up), nowhere(Kind::move), press(1, 1)}, true, 1, 0},
    {"no monitors read: nothing to check against", {}, {press(-5000, -5000)}, true, 0, 0},
    {"nothing recorded (the auto-clicker)", ONE, {}, true, 0, 0},
};

TEST(OffScreen, CountsTheSentPositionsOnNoMonitorAndTheirRectangle) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        PlaybackOptions opts;
        opts.move = c.move;
        const OffScreen off = off_screen(c.events, opts, c.monitors);
        EXPECT_EQ(off.checked, c.checked);
        EXPECT_EQ(off.outside, c.outside);
        if (c.outside == 0) continue;
        EXPECT_EQ(off.min_x, c.min_x);
        EXPECT_EQ(off.max_x, c.max_x);
        EXPECT_EQ(off.min_y, c.min_y);
        EXPECT_EQ(off.max_y, c.max_y);
    }
}

TEST(OffScreen, TheQuestionSaysHowManyWhereAndWhatToDo) {
    struct Text {
        OffScreen off;
        const char* text;
    };
    const Text texts[] = {
        {{212, 14, true, -1920, -3, 120, 980},
         "14 of 212 clicks and moves of this recording lie outside the screens connected now (x -1920 to -3, y 120 "
         "to 980). Windows would move them to the nearest screen edge. Connect the screens it was recorded on, or "
         "play anyway."},
        {{8, 1, false, 2000, 2000, -7, -7},
         "1 of 8 clicks of this recording lies outside the screens connected now (x 2000, y -7). Windows would move "
         "it to the nearest screen edge. Connect the screens it was recorded on, or play anyway."},
    };
    for (const Text& t : texts) EXPECT_EQ(off_screen_question(t.off), t.text);
}

}  // namespace
}  // namespace quorvel
