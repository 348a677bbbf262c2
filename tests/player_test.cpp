#include "player/player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "eventually.h"
#include "fakes/fake_integrity_os.h"
#include "fakes/fake_mouse_os.h"
#include "fakes/fake_waiter.h"
#include "os/mouse_output.h"
#include "os/waiter.h"
#ifdef _WIN32
#include "win/platform_win32.h"
#endif

namespace quorvel {
namespace {

constexpr std::uint32_t ABS = mouseeventf::ABSOLUTE_COORDS | mouseeventf::VIRTUALDESK;
constexpr std::uint32_t AT = mouseeventf::MOVE | ABS;  // what a position comes with

Event ev(double t, Kind kind, std::int32_t x = 0, std::int32_t y = 0, std::int32_t data = 0) {
    return make_event(t, kind, x, y, data);
}

Event no_pos(double t, Kind kind) {
    Event e = make_event(t, kind, 0, 0);
    e.has_pos = false;
    return e;
}

// "ld 10,20" for a press at a pixel, "lu" for a release without position, "wh 0,0 -120" ...
std::string describe(const MouseInput& in, const VirtualDesktop& d) {
    std::ostringstream s;
    std::uint32_t f = in.dwFlags & ~ABS;
    // A press at a position carries the move that takes it there.
    if (f != mouseeventf::MOVE) f &= ~mouseeventf::MOVE;
    const bool x2 = in.mouseData == 2;
    switch (f) {
        case mouseeventf::MOVE: s << "mv"; break;
        case mouseeventf::WHEEL: s << "wh"; break;
        case mouseeventf::LEFTDOWN: s << "ld"; break;
        case mouseeventf::LEFTUP: s << "lu"; break;
        case mouseeventf::RIGHTDOWN: s << "rd"; break;
        case mouseeventf::RIGHTUP: s << "ru"; break;
        case mouseeventf::MIDDLEDOWN: s << "md"; break;
        case mouseeventf::MIDDLEUP: s << "mu"; break;
        case mouseeventf::XDOWN: s << (x2 ? "x2d" : "x1d"); break;
        case mouseeventf::XUP: s << (x2 ? "x2u" : "x1u"); break;
        default: s << "flags " << f;
    }
    if ((in.dwFlags & AT) == AT)
        s << ' ' << decode_absolute(in.dx, d.x, d.width) << ',' << decode_absolute(in.dy, d.y, d.height);
    if (f == mouseeventf::WHEEL) s << ' ' << static_cast<std::int32_t>(in.mouseData);
    return s.str();
}

// A player on a virtual clock: a whole playback runs in microseconds and every time is exact.
// Each input is stamped with the moment its send completed.
struct Rig {
    StatusQueue q;
    FakeWaiter waiter;
    FakeMouseOs mouse{[this] { return waiter.send_done(); }};
    Player player{q, mouse, waiter};

    std::vector<StatusMessage> play(std::vector<Event> events, const PlaybackOptions& opts) {
        const std::uint64_t n = player.start(std::move(events), opts);
        EXPECT_NE(n, 0u);
        EXPECT_TRUE(player.wait_idle(30.0));
        return drain();
    }
    std::vector<StatusMessage> drain() {
        std::vector<StatusMessage> out;
        while (auto m = q.try_take()) out.push_back(std::move(*m));
        return out;
    }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const SentInput& s : mouse.sent()) out.push_back(describe(s.input, mouse.virtual_desktop()));
        return out;
    }
    std::vector<double> sent_times() {
        std::vector<double> out;
        for (const SentInput& s : mouse.sent()) out.push_back(s.t);
        return out;
    }
    // The lengths of the waits that ran to their end.
    std::vector<double> completed_waits() {
        std::vector<double> out;
        for (const FakeWait& w : waiter.waits())
            if (w.completed) out.push_back(w.deadline - w.from);
        return out;
    }
};

std::vector<std::string> texts(const std::vector<StatusMessage>& messages) {
    std::vector<std::string> out;
    for (const StatusMessage& m : messages)
        out.push_back(m.type == StatusMessage::Type::done ? "done" : m.text);
    return out;
}

void expect_times(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "at " << i;
}

PlaybackOptions opts_with(std::int64_t repeat = 1, double gap = 0.0) {
    PlaybackOptions o;
    o.repeat = repeat;
    o.gap = gap;
    return o;
}

const std::vector<std::string> COUNTDOWN_TEXTS = {"Starting in 3\u2026", "Starting in 2\u2026",
                                                  "Starting in 1\u2026"};

TEST(Player, StopDuringCountdownPostsNoPassAndSendsNothingThenDone) {
    Rig r;
    r.waiter.at(1.5, [&] { r.player.stop(); });
    const auto messages = r.play({ev(0.1, Kind::left_down, 5, 5), ev(0.2, Kind::left_up, 5, 5)}, opts_with());
    EXPECT_EQ(texts(messages), (std::vector<std::string>{"Starting in 3\u2026", "Starting in 2\u2026", "done"}));
    EXPECT_TRUE(r.sent().empty());
    EXPECT_FALSE(r.player.playing());
    EXPECT_EQ(r.waiter.begins(), 1);
    EXPECT_EQ(r.waiter.ends(), 1);
}

TEST(Player, StatusMessagesCarryTextToneAndPlaybackNumber) {
    Rig r;
    const auto messages = r.play({ev(0.1, Kind::left_down)}, opts_with());
    ASSERT_EQ(messages.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].type, StatusMessage::Type::countdown);
        EXPECT_EQ(messages[i].text, COUNTDOWN_TEXTS[i]);
        EXPECT_EQ(messages[i].tone, Tone::warning);
    }
    EXPECT_EQ(messages[3].type, StatusMessage::Type::status);
    EXPECT_EQ(messages[3].text, "Playing \u2014 pass 1 of 1");
    EXPECT_EQ(messages[3].tone, Tone::success);
    EXPECT_EQ(messages[4].type, StatusMessage::Type::done);
    EXPECT_TRUE(messages[4].text.empty());
    EXPECT_EQ(messages[4].tone, Tone::idle);
    for (const StatusMessage& m : messages) EXPECT_EQ(m.playback, 1u);
    // Each countdown step is one second.
    const auto waits = r.completed_waits();
    ASSERT_GE(waits.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(waits[i], 1.0);
}

TEST(Player, RepeatThreeWithGapPlaysThreePassesWithTwoPauses) {
    Rig r;
    const auto messages = r.play({ev(0.1, Kind::left_down, 1, 2), ev(0.2, Kind::left_up, 1, 2)}, opts_with(3, 0.5));
    std::vector<std::string> expected = COUNTDOWN_TEXTS;
    for (const char* p : {"1 of 3", "2 of 3", "3 of 3"}) expected.push_back(std::string("Playing \u2014 pass ") + p);
    expected.push_back("done");
    EXPECT_EQ(texts(messages), expected);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"ld 1,2", "lu 1,2", "ld 1,2", "lu 1,2", "ld 1,2", "lu 1,2"}));
    // No pause after the last pass: the clean-up follows it at once.
    expect_times(r.sent_times(), {3.1, 3.2, 3.8, 3.9, 4.5, 4.6});
    EXPECT_NEAR(r.waiter.now(), 4.6, 1e-9);
    int pauses = 0;
    for (double w : r.completed_waits()) pauses += std::abs(w - 0.5) < 1e-12;
    EXPECT_EQ(pauses, 2);
}

TEST(Player, ForeverNumbersPassesWithoutTotalUntilStopped) {
    Rig r;
    PlaybackOptions o;
    o.forever = true;
    // Pass k starts at 3 + 0.2 (k - 1): stop inside the fifth.
    r.waiter.at(3.0 + 0.2 * 4 + 0.05, [&] { r.player.stop(); });
    const auto messages = r.play({ev(0.1, Kind::left_down), ev(0.2, Kind::left_up)}, o);
    std::vector<std::string> expected = COUNTDOWN_TEXTS;
    for (int i = 1; i <= 5; ++i) expected.push_back("Playing \u2014 pass " + std::to_string(i));
    expected.push_back("done");
    EXPECT_EQ(texts(messages), expected);
    EXPECT_EQ(r.sent().size(), 8u);  // four whole passes, nothing of the fifth
}

TEST(Player, ForeverAutoClickAnnouncesOnlyPassOneAndClicksAtThePointerUntilStopped) {
    Rig r;
    PlaybackOptions o;
    o.forever = true;
    o.fixed = true;
    o.interval = 0.25;
    r.mouse.set_cursor({10, 10});
    // The user moves the pointer during the one endless pass: each click follows it.
    r.waiter.at(3.1, [&] { r.mouse.set_cursor({-20, 30}); });
    r.waiter.at(3.6, [&] { r.mouse.set_cursor({400, 5}); });
    r.waiter.at(4.1, [&] { r.player.stop(); });
    const auto messages = r.play({}, o);
    std::vector<std::string> expected = COUNTDOWN_TEXTS;
    expected.push_back("Playing \u2014 pass 1");
    expected.push_back("done");
    EXPECT_EQ(texts(messages), expected);
    // Clicks at 3.0, 3.25, 3.5, 3.75, 4.0.
    expect_times(r.sent_times(), {3.0, 3.0, 3.25, 3.25, 3.5, 3.5, 3.75, 3.75, 4.0, 4.0});
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"ld 10,10", "lu 10,10", "ld -20,30", "lu -20,30", "ld -20,30",
                                                  "lu -20,30", "ld 400,5", "lu 400,5", "ld 400,5", "lu 400,5"}));
}

TEST(Player, SpeedDividesRecordedGapsAndIsAtLeastMinimum) {
    struct Case {
        double speed;
        double scale;  // of the recorded times
    };
    const Case cases[] = {{1.0, 1.0}, {2.0, 0.5}, {20.0, 0.05}, {0.25, 4.0},
                          {0.05, 20.0}, {0.01, 20.0}, {0.0, 20.0}, {-3.0, 20.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        Rig r;
        PlaybackOptions o;
        o.speed = c.speed;
        r.play({ev(0.4, Kind::move, 1, 1), ev(1.0, Kind::left_down, 1, 1), ev(3.0, Kind::left_up, 1, 1)}, o);
        expect_times(r.sent_times(), {3.0 + 0.4 * c.scale, 3.0 + 1.0 * c.scale, 3.0 + 3.0 * c.scale});
    }
}

TEST(Player, StopMidDragReleasesWithoutPositionBeforeDone) {
    Rig r;
    std::size_t sent_at_stop = 0;
    // After "ld" went out, inside the wait for the next move.
    r.waiter.at(3.15, [&] {
        sent_at_stop = r.mouse.sent().size();
        r.player.stop();
    });
    bool done_before_a_send = false;
    r.mouse.on_send([&](const MouseInput&) {
        for (const StatusMessage& m : r.drain()) done_before_a_send |= m.type == StatusMessage::Type::done;
    });
    r.play({ev(0.0, Kind::move, 10, 10), ev(0.1, Kind::left_down, 10, 10), ev(0.2, Kind::move, 50, 50),
            ev(0.3, Kind::left_up, 50, 50)},
           opts_with());
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"mv 10,10", "ld 10,10", "lu"}));
    EXPECT_EQ(sent_at_stop, 2u);
    EXPECT_FALSE(done_before_a_send);
    EXPECT_EQ(r.mouse.sent().back().input, (MouseInput{0, 0, 0, mouseeventf::LEFTUP}));
}

TEST(Player, StopDuringWaitDropsTheEventWaitedFor) {
    Rig r;
    r.waiter.at(3.5, [&] { r.player.stop(); });
    r.play({ev(1.0, Kind::right_down, 3, 3)}, opts_with());
    EXPECT_TRUE(r.sent().empty());
}

TEST(Player, AStopFromAnotherThreadEndsTheWaitInProgressThereAndThen) {
    // Held, in real time, inside the long wait before a press until the stop's interrupt reaches that
    // wait: a waiter left to notice the flag at its next look would still be waiting.
    Rig r;
    std::atomic<bool> in_wait{false};
    std::atomic<bool> interrupted{false};
    r.waiter.at(3.5, [&] {
        in_wait = true;
        interrupted = r.waiter.hold_until_interrupted(10.0);
    });
    ASSERT_NE(r.player.start({ev(100.0, Kind::left_down, 5, 5)}, opts_with()), 0u);
    for (int i = 0; i < 10000 && !in_wait; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(in_wait);
    std::thread([&] { r.player.stop(); }).join();  // as the hotkeys' thread does
    ASSERT_TRUE(r.player.wait_idle(30.0));
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(r.sent().empty());
}

// A recording that leaves buttons down (a hand-made file, or one stopped while a drag was held)
// releases them at the end of each pass, in press order: a drag never runs on into the next pass.
TEST(Player, PressesAPassLeavesDownAreReleasedAtItsEnd) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::int64_t repeat;
        std::vector<std::string> pass;  // what each pass sends
    };
    const std::vector<Case> cases = {
        {"a drag left held", {ev(0.1, Kind::move, 7, 7), ev(0.2, Kind::left_down, 7, 7), ev(0.3, Kind::move, 9, 9)}, 3,
         {"mv 7,7", "ld 7,7", "mv 9,9", "lu"}},
        {"three buttons, none released",
         {ev(0.1, Kind::x1_down, 1, 2), ev(0.2, Kind::left_down, 1, 2), ev(0.3, Kind::right_down, 1, 2)}, 4,
         {"x1d 1,2", "ld 1,2", "rd 1,2", "x1u", "lu", "ru"}},
        {"one of two presses released", {ev(0.1, Kind::left_down, 3, 3), ev(0.2, Kind::left_down, 3, 3), ev(0.3, Kind::left_up, 4, 4)}, 2,
         {"ld 3,3", "ld 3,3", "lu 4,4", "lu"}},
        {"everything released", {ev(0.1, Kind::middle_down, 5, 5), ev(0.2, Kind::middle_up, 5, 5)}, 2,
         {"md 5,5", "mu 5,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.play(c.events, opts_with(c.repeat));
        std::vector<std::string> expected;
        for (std::int64_t i = 0; i < c.repeat; ++i) expected.insert(expected.end(), c.pass.begin(), c.pass.end());
        EXPECT_EQ(r.sent(), expected);
    }
}

TEST(Player, APressLeftDownIsReleasedBeforeThePauseBetweenPasses) {
    Rig r;
    std::vector<std::string> sent_in_pause;
    // Pass 1 ends at 3.2 s and pass 2 begins after the 1 s pause.
    r.waiter.at(3.7, [&] { sent_in_pause = r.sent(); });
    r.play({ev(0.2, Kind::left_down, 7, 7)}, opts_with(2, 1.0));
    EXPECT_EQ(sent_in_pause, (std::vector<std::string>{"ld 7,7", "lu"}));
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"ld 7,7", "lu", "ld 7,7", "lu"}));
}

TEST(Player, ReleaseWithoutPressIsSentAndNotReleasedAgain) {
    Rig r;
    r.play({ev(0.1, Kind::left_up, 5, 6)}, opts_with());
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"lu 5,6"}));
}

TEST(Player, ReleaseRemovesOnlyTheFirstOccurrenceOfItsButton) {
    Rig r;
    r.play({ev(0.1, Kind::left_down, 1, 1), ev(0.2, Kind::x2_down, 1, 1), ev(0.3, Kind::left_down, 1, 1), ev(0.4, Kind::left_up, 1, 1)},
           opts_with());
    // Left is still down once, and the extra button: released in press order.
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"ld 1,1", "x2d 1,1", "ld 1,1", "lu 1,1", "x2u", "lu"}));
}

TEST(Player, FixedAutoClickRepeatFiveClicksAtThePointerEachPass) {
    Rig r;
    PlaybackOptions o;
    o.repeat = 5;
    o.fixed = true;
    o.interval = 0.2;
    o.gap = 0.3;
    r.mouse.set_cursor({10, 10});
    // The pointer moves between clicks: each click goes where it is then.
    r.waiter.at(3.1, [&] { r.mouse.set_cursor({-20, 30}); });
    r.waiter.at(4.2, [&] { r.mouse.set_cursor({400, 5}); });
    const auto messages = r.play({}, o);
    std::vector<std::string> expected = COUNTDOWN_TEXTS;
    for (int i = 1; i <= 5; ++i) expected.push_back("Playing \u2014 pass " + std::to_string(i) + " of 5");
    expected.push_back("done");
    EXPECT_EQ(texts(messages), expected);
    // Clicks stay off the held list: no release in the clean-up.
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"ld 10,10", "lu 10,10", "ld -20,30", "lu -20,30", "ld -20,30",
                                                  "lu -20,30", "ld 400,5", "lu 400,5", "ld 400,5", "lu 400,5"}));
    expect_times(r.sent_times(), {3.0, 3.0, 3.5, 3.5, 4.0, 4.0, 4.5, 4.5, 5.0, 5.0});
    EXPECT_NEAR(r.waiter.now(), 5.2, 1e-9);  // the interval follows the last click too
}

TEST(Player, MovesOffKeepsSkippedTimeInTheNextWait) {
    Rig r;
    PlaybackOptions o;
    o.move = false;
    r.play({ev(0.1, Kind::move, 1, 1), ev(0.2, Kind::left_down, 2, 2), ev(0.3, Kind::move, 3, 3), ev(0.35, Kind::move, 4, 4),
            ev(0.5, Kind::left_up, 5, 5)},
           o);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"ld 2,2", "lu 5,5"}));
    expect_times(r.sent_times(), {3.2, 3.5});
    // With no moves sent, the press and release themselves take the pointer to their pixels.
    EXPECT_EQ(r.mouse.cursor_pos(), (Point{5, 5}));
}

TEST(Player, FixedTimingSendsMovesAtOnceAndWaitsIntervalBeforeOthers) {
    Rig r;
    PlaybackOptions o;
    o.fixed = true;
    o.interval = 0.05;
    r.play({ev(0.1, Kind::move, 1, 1), ev(0.7, Kind::left_down, 1, 1), ev(0.9, Kind::move, 2, 2), ev(5.0, Kind::left_up, 2, 2),
            ev(6.0, Kind::wheel, 2, 2, -120)},
           o);
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"mv 1,1", "ld 1,1", "mv 2,2", "lu 2,2", "wh 2,2 -120"}));
    expect_times(r.sent_times(), {3.0, 3.05, 3.05, 3.10, 3.15});
}

TEST(Player, SendsEveryKindWithItsFlagsAndEventsWithoutPositionAsSuch) {
    Rig r;
    r.mouse.set_desktop({-1920, 0, 3840, 1080});
    r.play({ev(0.0, Kind::move, -1919, 1), ev(0.0, Kind::wheel, -3, 4, 120), ev(0.0, Kind::right_down, -3, 4),
            ev(0.0, Kind::right_up, -3, 4), ev(0.0, Kind::middle_down, 5, 6), ev(0.0, Kind::middle_up, 5, 6), ev(0.0, Kind::x1_down, 7, 8),
            ev(0.0, Kind::x1_up, 7, 8), no_pos(0.0, Kind::x2_down), no_pos(0.0, Kind::x2_up), no_pos(0.0, Kind::move)},
           opts_with());
    EXPECT_EQ(r.sent(), (std::vector<std::string>{"mv -1919,1", "wh -3,4 120", "rd -3,4", "ru -3,4", "md 5,6", "mu 5,6",
                                                  "x1d 7,8", "x1u 7,8", "x2d", "x2u", "mv"}));
    EXPECT_EQ(r.mouse.sent().back().input, (MouseInput{0, 0, 0, mouseeventf::MOVE}));
}

TEST(Player, FirstEventWaitsItsOwnTimeFromThePassStart) {
    Rig r;
    // A time earlier than the one before waits nothing, and the next event keeps its gap from it.
    // The step back is shorter than STALL, which would start the schedule afresh on its own.
    r.play({ev(0.75, Kind::left_down, 0, 0), ev(0.74, Kind::left_up, 0, 0), ev(0.8, Kind::wheel, 0, 0, -120)},
           opts_with());
    expect_times(r.sent_times(), {3.75, 3.75, 3.81});
}

// A send takes its time (10 ms here); each event is still due one gap after the previous one was
// due, so recorded gaps and the auto-clicker's interval hold instead of growing by the time spent
// sending. A send longer than the next gap delays the event after it (to half that gap after the
// send), and the one after that is back on time; the auto-clicker's next click too, so that two clicks
// never come close enough to make a double-click.
TEST(Player, TimeSpentSendingIsInsideTheGapNotAddedToIt) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool fixed;
        double send_cost;
        double stop_at;
        std::vector<double> stamps;  // when each send completed
    };
    const Case cases[] = {
        {"recorded timing",
         {ev(0.1, Kind::move, 1, 1), ev(0.3, Kind::left_down, 1, 1), ev(0.35, Kind::left_up, 1, 1), ev(0.355, Kind::right_down, 1, 1),
          ev(0.455, Kind::right_up, 1, 1)},
         false,
         0.01,
         100.0,
         {3.11, 3.31, 3.36, 3.3725, 3.465}},
        {"auto-clicker", {}, true, 0.01, 3.6, {3.01, 3.02, 3.26, 3.27, 3.51, 3.52}},
        // Each click takes 400 ms: the next press comes 125 ms after the release.
        {"auto-clicker, sends longer than the interval", {}, true, 0.2, 4.0, {3.2, 3.4, 3.725, 3.925}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.waiter.set_send_cost(c.send_cost);
        r.waiter.at(c.stop_at, [&] { r.player.stop(); });
        PlaybackOptions o;
        o.fixed = c.fixed;
        o.forever = c.fixed;
        o.interval = 0.25;
        r.play(c.events, o);
        expect_times(r.sent_times(), c.stamps);
    }
}

// Waits that wake late and sends that take their time delay each event by as much, never the
// events after it: the 1000th is as close to when it was due as the first. (Timed from when the
// previous wait ended instead, the last would come 1000 oversleeps late.)
TEST(Player, LatenessOfWaitsAndSendsDoesNotAddUp) {
    struct Case {
        const char* name;
        double oversleep, send_cost;
        double short_gap;  // every other gap; the rest make 20 ms pairs
        double latest;     // the most any event's send may end after it was due
    };
    const Case cases[] = {
        {"waits wake 1 ms late", 0.001, 0.0, 0.01, 0.001},
        {"sends take 2 ms, waits wake 0.5 ms late", 0.0005, 0.002, 0.01, 0.0025},
        // The release cannot go before the press has gone; then it keeps half its gap.
        {"sends take longer than the short gap", 0.0, 0.005, 0.002, 0.009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.waiter.set_oversleep(c.oversleep);
        r.waiter.set_send_cost(c.send_cost);
        std::vector<Event> events;
        for (int i = 0; i < 500; ++i) {
            events.push_back(ev(0.02 * i, Kind::left_down, 1, 1));
            events.push_back(ev(0.02 * i + c.short_gap, Kind::left_up, 1, 1));
        }
        r.play(events, opts_with());
        const std::vector<double> stamps = r.sent_times();
        ASSERT_EQ(stamps.size(), events.size());
        double latest = 0.0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const double late = stamps[i] - (COUNTDOWN + events[i].t);
            EXPECT_GE(late, -1e-9) << "event " << i;
            latest = std::max(latest, late);
        }
        EXPECT_NEAR(latest, c.latest, 1e-9);
        // The last as late as any before it: nothing added up.
        EXPECT_NEAR(stamps.back() - (COUNTDOWN + events.back().t), c.latest, 1e-9);
    }
}

// A stall (here one send that takes long) is not caught up with a burst: beyond STALL the rest of
// the pass moves on by it, and however short the stall, no gap after it shrinks below half its
// length, so a double-click stays one and two clicks apart never merge.
TEST(Player, AStallMovesTheScheduleOnAndNoGapShrinksBelowHalf) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        int stalled_send;  // 1-based
        double stall;
        std::vector<double> stamps;
    };
    const Case cases[] = {
        {"a long stall moves the rest on",
         {ev(0.1, Kind::left_down, 1, 1), ev(0.2, Kind::left_up, 1, 1), ev(0.3, Kind::left_down, 1, 1), ev(0.4, Kind::left_up, 1, 1),
          ev(0.5, Kind::left_down, 1, 1), ev(0.6, Kind::left_up, 1, 1)},
         3,
         0.3,
         {3.1, 3.2, 3.6, 3.65, 3.75, 3.85}},
        {"a short stall before a double-click's short gap",
         {ev(0.1, Kind::left_down, 1, 1), ev(0.15, Kind::left_up, 1, 1), ev(0.2, Kind::left_down, 1, 1), ev(0.25, Kind::left_up, 1, 1)},
         2,
         0.04,
         {3.1, 3.19, 3.215, 3.25}},
        {"two clicks apart stay apart",
         {ev(0.1, Kind::left_down, 1, 1), ev(0.11, Kind::left_up, 1, 1), ev(0.4, Kind::left_down, 1, 1), ev(0.41, Kind::left_up, 1, 1)},
         2,
         0.28,
         {3.1, 3.39, 3.535, 3.54}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        int sends = 0;
        r.mouse.on_send([&](const MouseInput&) { r.waiter.set_send_cost(++sends == c.stalled_send ? c.stall : 0.0); });
        r.play(c.events, opts_with());
        const std::vector<double> stamps = r.sent_times();
        expect_times(stamps, c.stamps);
        for (std::size_t i = 1; i < stamps.size(); ++i)
            EXPECT_GE(stamps[i] - stamps[i - 1], (c.events[i].t - c.events[i - 1].t) / 2 - 1e-9) << "gap " << i;
    }
}

// Behind (sends of 4 ms for moves 1 ms apart), a move goes only when the move after it is not due
// yet: the pointer takes the newest position. Presses, releases and wheel steps all go, in order,
// each at its own position, and so does the move just before each; on time, every move goes. What is
// due is judged on the gaps at the chosen speed (at 2x 0.5 ms, at 0.5x 2 ms), not on the file's. With
// fixed timing the moves between two clicks make one path, which is sent whole.
TEST(Player, BehindStaleMovesAreSkippedPressesNever) {
    const std::vector<Event> events = {ev(0.001, Kind::move, 1, 1), ev(0.002, Kind::move, 2, 2), ev(0.003, Kind::move, 3, 3),
                                       ev(0.004, Kind::move, 4, 4), ev(0.0045, Kind::left_down, 4, 4), ev(0.010, Kind::move, 5, 5),
                                       ev(0.011, Kind::wheel, 5, 5, -120), ev(0.012, Kind::move, 6, 6),
                                       ev(0.013, Kind::move, 7, 7), ev(0.030, Kind::left_up, 7, 7)};
    const std::vector<std::string> every = {"mv 1,1", "mv 2,2", "mv 3,3", "mv 4,4", "ld 4,4", "mv 5,5", "wh 5,5 -120",
                                            "mv 6,6", "mv 7,7", "lu 7,7"};
    const std::vector<std::string> newest = {"mv 1,1", "mv 4,4", "ld 4,4", "mv 5,5", "wh 5,5 -120", "mv 7,7", "lu 7,7"};
    const std::vector<std::string> but_3_and_6 = {"mv 1,1", "mv 2,2", "mv 4,4", "ld 4,4", "mv 5,5", "wh 5,5 -120",
                                                  "mv 7,7", "lu 7,7"};
    std::vector<double> due;
    for (const Event& e : events) due.push_back(COUNTDOWN + e.t);
    struct Case {
        const char* name;
        double speed;
        double send_cost;
        bool fixed;
        std::vector<std::string> sent;
        std::vector<double> stamps;
    };
    const Case cases[] = {
        {"behind", 1.0, 0.004, false, newest, {3.005, 3.0105, 3.01475, 3.0215, 3.026, 3.031, 3.0435}},
        {"behind at 2x", 2.0, 0.0006, false, but_3_and_6,
         {3.0011, 3.00195, 3.00305, 3.003775, 3.00575, 3.0066, 3.0077, 3.0156}},
        {"behind at 0.5x", 0.5, 0.0025, false, but_3_and_6,
         {3.0045, 3.008, 3.0125, 3.0155, 3.0235, 3.027, 3.0315, 3.0625}},
        {"on time", 1.0, 0.0, false, every, due},
        {"fixed timing, 100 ms between clicks", 1.0, 0.004, true, every,
         {3.004, 3.008, 3.012, 3.016, 3.104, 3.108, 3.204, 3.208, 3.212, 3.304}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.waiter.set_send_cost(c.send_cost);
        PlaybackOptions o;
        o.speed = c.speed;
        o.fixed = c.fixed;
        r.play(events, o);
        EXPECT_EQ(r.sent(), c.sent);
        expect_times(r.sent_times(), c.stamps);
    }
}

// ---- Double-clicks at any speed: the fake tells what a window of class style CS_DBLCLKS receives.

// "down" or "double" for each press that went out, and the gaps between the presses.
std::vector<std::string> press_messages(Rig& r) {
    std::vector<std::string> out;
    for (const SentInput& s : r.mouse.sent())
        if (s.input.dwFlags & (mouseeventf::LEFTDOWN | mouseeventf::RIGHTDOWN | mouseeventf::MIDDLEDOWN | mouseeventf::XDOWN))
            out.push_back(s.double_click ? "double" : "down");
    return out;
}

std::vector<double> press_gaps(Rig& r) {
    std::vector<double> out;
    double last = -1.0;
    for (const SentInput& s : r.mouse.sent()) {
        if (!(s.input.dwFlags & (mouseeventf::LEFTDOWN | mouseeventf::RIGHTDOWN | mouseeventf::MIDDLEDOWN | mouseeventf::XDOWN)))
            continue;
        if (last >= 0.0) out.push_back(s.t - last);
        last = s.t;
    }
    return out;
}

// What the recording asks for, in order, at its pixels: nothing is dropped, and a stretched or
// shortened pair keeps its releases where they were.
std::vector<std::string> as_recorded(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events)
        out.push_back(std::string(kind_name(e.kind)) + " " + std::to_string(e.x) + "," + std::to_string(e.y));
    return out;
}

// A press that Windows paired with the one before it stays paired at every speed, and one it did not
// stays unpaired. Windows' defaults: 500 ms, 4 x 4 pixels; a scaled pair is kept 100 ms inside the
// time (400 ms), an unpaired press 50 ms beyond it (550 ms).
TEST(PlayerDoubleClick, PairsStayPairsAndSingleClicksStaySingleAtEverySpeed) {
    struct Case {
        const char* name;
        DoubleClick settings;
        std::vector<Event> events;
        std::vector<std::string> presses;         // as Windows made them of the recording
        std::vector<std::vector<double>> gaps;    // between the presses at 0.25x, 1x, 4x and 20x
    };
    const double speeds[] = {0.25, 1.0, 4.0, 20.0};
    auto click = [](double t, std::int32_t x = 100, std::int32_t y = 100, Kind down = Kind::left_down) {
        return std::vector<Event>{ev(t, down, x, y), ev(t + 0.06, static_cast<Kind>(static_cast<int>(down) + 1), x, y)};
    };
    auto clicks = [](std::initializer_list<std::vector<Event>> parts) {
        std::vector<Event> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Case cases[] = {
        {"a double-click", {}, clicks({click(0.1), click(0.25)}), {"down", "double"},
         {{0.4}, {0.15}, {0.0375}, {0.0075}}},
        {"two clicks 700 ms apart", {}, clicks({click(0.1), click(0.8)}), {"down", "down"},
         {{2.8}, {0.7}, {0.55}, {0.55}}},
        {"a triple-click, judged press by press", {}, clicks({click(0.1), click(0.25), click(0.4)}),
         {"down", "double", "down"},
         {{0.4, 0.4}, {0.15, 0.15}, {0.0375, 0.0375}, {0.0075, 0.0075}}},
        {"a double-click, then a click on the spot 700 ms later", {}, clicks({click(0.1), click(0.25), click(0.95)}),
         {"down", "double", "down"},
         {{0.4, 2.8}, {0.15, 0.7}, {0.0375, 0.55}, {0.0075, 0.55}}},
        {"two buttons", {}, clicks({click(0.1), click(0.25, 100, 100, Kind::right_down)}), {"down", "down"},
         {{0.6}, {0.15}, {0.0375}, {0.0075}}},
        {"the second press outside the rectangle", {}, clicks({click(0.1), click(0.25, 103, 100)}), {"down", "down"},
         {{0.6}, {0.15}, {0.0375}, {0.0075}}},
        {"the user's settings, read at Play: 300 ms, 16 x 16",
         {0.3, 16, 16},
         clicks({click(0.1), click(0.25, 106, 104), click(0.95, 106, 104)}),
         {"down", "double", "down"},
         {{0.2, 2.8}, {0.15, 0.7}, {0.0375, 0.35}, {0.0075, 0.35}}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(speeds[i]) + "x");
            Rig r;
            r.mouse.set_double_click(c.settings);
            PlaybackOptions o;
            o.speed = speeds[i];
            r.play(c.events, o);
            EXPECT_EQ(r.sent(), as_recorded(c.events));
            EXPECT_EQ(press_messages(r), c.presses);
            expect_times(press_gaps(r), c.gaps[i]);
        }
    }
}

// The release inside a slowed pair keeps its share of the shortened time; the rest of the pass
// moves on by a stretch, keeping its own gaps after it.
TEST(PlayerDoubleClick, AShortenedPairKeepsItsReleaseBetweenAndAStretchMovesTheRestOn) {
    struct Case {
        const char* name;
        double speed;
        std::vector<Event> events;
        std::vector<double> stamps;
    };
    const Case cases[] = {
        {"a double-click at 0.25x: 600 ms of pair made 400",
         0.25,
         {ev(0.1, Kind::left_down, 9, 9), ev(0.16, Kind::left_up, 9, 9), ev(0.25, Kind::left_down, 9, 9),
          ev(0.31, Kind::left_up, 9, 9)},
         {3.4, 3.56, 3.8, 4.04}},
        {"two clicks at 20x, then a wheel step",
         20.0,
         {ev(0.1, Kind::left_down, 9, 9), ev(0.16, Kind::left_up, 9, 9), ev(0.8, Kind::left_down, 9, 9),
          ev(0.86, Kind::left_up, 9, 9), ev(0.96, Kind::wheel, 9, 9, -120)},
         {3.005, 3.008, 3.555, 3.558, 3.563}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        PlaybackOptions o;
        o.speed = c.speed;
        r.play(c.events, o);
        expect_times(r.sent_times(), c.stamps);
    }
}

// The first press goes out late (its send takes 40-45 ms, short of a stall): catching up with the
// schedule would bring the second into the double-click time of the first. It waits instead, for
// the recorded gap at 1x and until just beyond the time when sped up, counted from the late press.
TEST(PlayerDoubleClick, CatchingUpNeverBringsAnUnpairedPressIntoTheTime) {
    struct Case {
        double speed;
        double second;      // recorded time of the second press; the first is at 0.4
        double first_late;  // how long the first press's send takes
        double gap;         // between the presses as they went out
    };
    const Case cases[] = {{1.0, 0.92, 0.04, 0.52}, {4.0, 2.52, 0.045, 0.55}};
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.speed) + "x");
        Rig r;
        int sends = 0;
        r.mouse.on_send([&](const MouseInput&) { r.waiter.set_send_cost(++sends == 1 ? c.first_late : 0.0); });
        PlaybackOptions o;
        o.speed = c.speed;
        r.play({ev(0.4, Kind::left_down, 5, 5), ev(0.46, Kind::left_up, 5, 5), ev(c.second, Kind::left_down, 5, 5),
                ev(c.second + 0.06, Kind::left_up, 5, 5)},
               o);
        EXPECT_EQ(press_messages(r), (std::vector<std::string>{"down", "down"}));
        expect_times(press_gaps(r), {c.gap});
    }
}

// The fixed interval is the user's choice: clicks recorded far apart, replayed 100 ms apart, arrive
// as a double-click, as the README says.
TEST(PlayerDoubleClick, TheFixedIntervalKeepsItsIntervalEvenIntoADoubleClick) {
    Rig r;
    PlaybackOptions o;
    o.fixed = true;
    o.interval = 0.1;
    r.play({ev(0.1, Kind::left_down, 5, 5), ev(0.16, Kind::left_up, 5, 5), ev(2.0, Kind::left_down, 5, 5),
            ev(2.06, Kind::left_up, 5, 5)},
           o);
    EXPECT_EQ(press_messages(r), (std::vector<std::string>{"down", "double"}));
    expect_times(press_gaps(r), {0.2});
}

TEST(PlayerDoubleClick, APressIsJudgedAgainstThePressBeforeItAsWindowsDoes) {
    struct Case {
        const char* name;
        Event before, press;
        DoubleClick settings;
        Pairing want;
    };
    const DoubleClick odd{0.5, 5, 3};
    const Case cases[] = {
        {"on the spot, within the time", ev(0.0, Kind::left_down, 10, 10), ev(0.5, Kind::left_down, 10, 10), {},
         Pairing::within},
        {"on the spot, beyond the time", ev(0.0, Kind::left_down, 10, 10), ev(0.5001, Kind::left_down, 10, 10), {},
         Pairing::beyond},
        {"on the rectangle's edge, its corner", ev(0.0, Kind::left_down, 10, 10), ev(0.1, Kind::left_down, 8, 12), {},
         Pairing::within},
        {"a pixel past its right edge", ev(0.0, Kind::left_down, 10, 10), ev(0.1, Kind::left_down, 13, 10), {},
         Pairing::apart},
        {"a pixel past its top edge, beyond the time", ev(0.0, Kind::left_down, 10, 10), ev(0.9, Kind::left_down, 10, 7),
         {}, Pairing::apart},
        {"an odd width keeps its half pixel: 2 of 2.5", ev(0.0, Kind::right_down, 10, 10), ev(0.1, Kind::right_down, 12, 11),
         odd, Pairing::within},
        {"3 of 2.5", ev(0.0, Kind::right_down, 10, 10), ev(0.1, Kind::right_down, 13, 10), odd, Pairing::apart},
        {"another button", ev(0.0, Kind::left_down, 10, 10), ev(0.1, Kind::middle_down, 10, 10), {}, Pairing::apart},
        {"the other extra button", ev(0.0, Kind::x1_down, 10, 10), ev(0.1, Kind::x2_down, 10, 10), {}, Pairing::apart},
        {"an extra button twice", ev(0.0, Kind::x2_down, 10, 10), ev(0.1, Kind::x2_down, 10, 10), {}, Pairing::within},
        {"a press without a position may land anywhere", ev(0.0, Kind::left_down, 10, 10),
         no_pos(0.7, Kind::left_down), {}, Pairing::beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairing(c.before, c.press, c.settings), c.want);
    }
}

// A click at one moment, forever, no pause: nothing ever waits, every pass posts its status and
// nobody takes them. The backlog stays bounded at sixteen: the oldest statuses in order, the newest
// last.
TEST(Player, PassesThatTakeNoTimeKeepTheWaitingStatusesBounded) {
    constexpr int PASSES = 20000;
    Rig r;
    PlaybackOptions o;
    o.forever = true;
    int sends = 0;
    r.mouse.on_send([&](const MouseInput&) {
        if (++sends == 2 * PASSES) r.player.stop();  // after the last pass's release
    });
    r.player.start({ev(0.0, Kind::left_down, 1, 1), ev(0.0, Kind::left_up, 1, 1)}, o);
    ASSERT_TRUE(r.player.wait_idle(30.0));
    std::vector<std::string> expected = COUNTDOWN_TEXTS;
    for (int pass = 1; pass <= 12; ++pass) expected.push_back("Playing \u2014 pass " + std::to_string(pass));
    expected.push_back("Playing \u2014 pass " + std::to_string(PASSES));
    expected.push_back("done");
    EXPECT_EQ(texts(r.drain()), expected);
    EXPECT_EQ(r.sent().size(), 2u * PASSES);
}

// Passes that would send nothing would also wait for nothing and follow each other without end:
// such a playback ends at once, without a countdown.
TEST(Player, APlaybackThatWouldSendNothingEndsAtOnce) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool fixed;
    };
    const std::vector<Event> moves = {ev(0.0, Kind::move, 1, 1), ev(0.5, Kind::move, 2, 2), no_pos(1.0, Kind::move)};
    const Case cases[] = {{"only moves, movement off", moves, false},
                          {"only moves, movement off, fixed interval", moves, true},
                          {"nothing recorded, recorded timing", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        PlaybackOptions o;
        o.forever = true;
        o.move = false;
        o.fixed = c.fixed;
        ASSERT_NE(r.player.start(c.events, o), 0u);
        ASSERT_TRUE(r.player.wait_idle(5.0));
        EXPECT_EQ(texts(r.drain()), std::vector<std::string>{"done"});
        EXPECT_TRUE(r.sent().empty());
        EXPECT_TRUE(r.waiter.waits().empty());
        EXPECT_EQ(r.waiter.ends(), 1);
    }
}

TEST(Player, StartIsIgnoredWhilePlayingAndNumbersPlaybacks) {
    StatusQueue q;
    FakeMouseOs mouse;
    SteadyWaiter waiter;
    Player player(q, mouse, waiter);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.start({ev(0.0, Kind::left_down)}, opts_with()), 1u);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.start({ev(0.0, Kind::left_down)}, opts_with()), 0u);
    player.stop();
    ASSERT_TRUE(player.wait_idle(5.0));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.start({}, opts_with()), 2u);
    player.stop();
    ASSERT_TRUE(player.wait_idle(5.0));
    int done1 = 0, done2 = 0;
    while (auto m = q.try_take()) {
        if (m->type != StatusMessage::Type::done) continue;
        done1 += m->playback == 1;
        done2 += m->playback == 2;
    }
    EXPECT_EQ(done1, 1);
    EXPECT_EQ(done2, 1);
}

// Stops at random moments of random recordings: afterwards nothing is held, nothing but the
// clean-up's releases went out after the stop, and nothing at all after "done".
TEST(Player, RandomStopsLeaveNoButtonDownAndNothingSentAfterDone) {
    std::mt19937 rng(20240611);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    int stopped_with_held = 0;
#ifdef _WIN32
    const int rounds = 1000;  // a thread start costs far more under Wine; natively the full count runs
#else
    const int rounds = 3000;
#endif
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Event> events;
        const int n = std::uniform_int_distribution<int>(0, 25)(rng);
        double t = 0.0;
        for (int i = 0; i < n; ++i) {
            t += chance(0.2) ? 0.0 : uniform(0.0, 0.3);
            const auto kind = static_cast<Kind>(std::uniform_int_distribution<int>(0, 11)(rng));
            Event e = ev(t, kind, std::uniform_int_distribution<int>(-50, 50)(rng), 3, kind == Kind::wheel ? -120 : 0);
            e.has_pos = !chance(0.1);
            events.push_back(e);
        }
        PlaybackOptions o;
        o.repeat = std::uniform_int_distribution<int>(1, 4)(rng);
        o.forever = chance(0.2);
        // A forever playback must move the clock to ever reach its stop.
        o.gap = (o.forever || chance(0.5)) ? uniform(0.05, 0.5) : 0.0;
        o.speed = uniform(0.3, 4.0);
        o.fixed = chance(0.3);
        o.interval = uniform(0.01, 0.3);
        o.move = chance(0.7);
        const double stop_at = uniform(0.0, 3.0 + (t / MIN_SPEED + o.gap + 1.0) * (o.forever ? 3 : o.repeat) * 0.3);

        Rig r;
        std::size_t sent_at_stop = SIZE_MAX;
        r.waiter.at(stop_at, [&] {
            sent_at_stop = r.mouse.sent().size();
            r.player.stop();
        });
        bool done_before_a_send = false;
        r.mouse.on_send([&](const MouseInput&) {
            for (const StatusMessage& m : r.drain()) done_before_a_send |= m.type == StatusMessage::Type::done;
        });
        r.player.start(events, o);
        ASSERT_TRUE(r.player.wait_idle(30.0));
        const auto rest = r.drain();
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back().type, StatusMessage::Type::done);
        EXPECT_FALSE(done_before_a_send);
        EXPECT_FALSE(r.player.playing());
        EXPECT_EQ(r.waiter.begins(), 1);
        EXPECT_EQ(r.waiter.ends(), 1);

        // Replay the held list from what went out: presses and the releases that match them.
        const auto sent = r.mouse.sent();
        std::vector<std::string> held;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const std::string d = describe(sent[i].input, {});
            const std::string code = d.substr(0, d.find(' '));
            const bool press = code.size() >= 2 && code.back() == 'd';
            const bool release = code.size() >= 2 && code.back() == 'u';
            if (i >= sent_at_stop) {
                // After the stop: only releases without position.
                EXPECT_TRUE(release) << d;
                EXPECT_EQ(sent[i].input.dwFlags & AT, 0u) << d;
            }
            const std::string button = code.substr(0, code.size() - 1);
            if (press) held.push_back(button);
            if (release)
                if (auto it = std::find(held.begin(), held.end(), button); it != held.end()) held.erase(it);
        }
        EXPECT_TRUE(held.empty());
        if (sent_at_stop != SIZE_MAX && sent_at_stop < sent.size()) ++stopped_with_held;
        if (::testing::Test::HasFailure()) break;
    }
    // The property was really exercised on playbacks stopped with buttons down.
    EXPECT_GT(stopped_with_held, rounds / 30);
}

// Real threads and the real clock, so ThreadSanitizer sees the actual hand-offs.
TEST(PlayerThreads, StopDuringCountdownEndsPromptlyOnRealClock) {
    StatusQueue q;
    FakeMouseOs mouse;
    SteadyWaiter waiter;
    Player player(q, mouse, waiter);
    player.start({ev(0.0, Kind::left_down)}, opts_with());
    EXPECT_FALSE(player.wait_idle(0.05));
    EXPECT_TRUE(player.playing());
    const auto asked = std::chrono::steady_clock::now();
    player.stop();
    ASSERT_TRUE(player.wait_idle(2.0));
    // 10 ms polling; the margin is for loaded test machines.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 0.5);
    EXPECT_FALSE(player.playing());
    EXPECT_TRUE(mouse.sent().empty());
}

TEST(PlayerThreads, WaitIdleTakesAnyTimeout) {
    StatusQueue q;
    FakeMouseOs mouse;
    SteadyWaiter waiter;
    Player player(q, mouse, waiter);
    // Nothing started: idle at once, whatever the limit.
    for (double t : {0.0, -1.0, std::nan(""), 1e300, std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(player.wait_idle(t)) << t;
    player.start({ev(0.0, Kind::left_down)}, opts_with());
    EXPECT_FALSE(player.wait_idle(std::nan("")));
    EXPECT_FALSE(player.wait_idle(-5.0));
    player.stop();
    EXPECT_TRUE(player.wait_idle(std::numeric_limits<double>::infinity()));
}

TEST(PlayerThreads, DestroyingWhilePlayingJoinsTheThread) {
    StatusQueue q;
    FakeMouseOs mouse;
    SteadyWaiter waiter;
    {
        Player player(q, mouse, waiter);
        player.start({ev(0.0, Kind::left_down)}, opts_with());
    }
    bool done = false;
    while (auto m = q.try_take()) done |= m->type == StatusMessage::Type::done;
    EXPECT_TRUE(done);
}

TEST(PlayerThreads, RapidStartStopCyclesEachEndWithDone) {
    StatusQueue q;
    FakeMouseOs mouse;
    SteadyWaiter waiter;
    Player player(q, mouse, waiter);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(player.start({ev(0.0, Kind::left_down)}, opts_with()), static_cast<std::uint64_t>(i));
        player.stop();
        ASSERT_TRUE(player.wait_idle(2.0));
    }
    int done = 0;
    while (auto m = q.try_take()) done += m->type == StatusMessage::Type::done;
    EXPECT_EQ(done, 20);
}

TEST(PlayerThreads, RealPlaybackSendsInOrderWithRecordedGapsAndStopsFromAnotherThread) {
    StatusQueue q;
    SteadyWaiter waiter;
    FakeMouseOs mouse([&] { return waiter.now(); });
    Player player(q, mouse, waiter);
    PlaybackOptions o;
    o.forever = true;
    const double start = waiter.now();
    player.start({ev(0.05, Kind::move, 1, 1), ev(0.10, Kind::left_down, 1, 1), ev(0.15, Kind::left_up, 1, 1)}, o);
    // Stop once the second pass is announced, from this thread, while the player runs.
    bool second = false;
    while (!second && waiter.now() - start < 20.0) {
        while (auto m = q.try_take()) second |= m->text == "Playing \u2014 pass 2";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(second);
    player.stop();
    ASSERT_TRUE(player.wait_idle(2.0));
    const auto sent = mouse.sent();
    ASSERT_GE(sent.size(), 3u);
    // The first pass: three events 50 ms apart after the three-second countdown (generous bounds).
    EXPECT_GE(sent[0].t - start, 3.05 - 1e-3);
    EXPECT_LT(sent[0].t - start, 3.5);
    // Each goes no earlier than it was due, and a late first one never brings the second closer
    // than half its gap.
    EXPECT_GE(sent[1].t - start, 3.10 - 1e-3);
    EXPECT_GE(sent[1].t - sent[0].t, 0.025 - 1e-3);
    EXPECT_LT(sent[1].t - sent[0].t, 0.3);
    EXPECT_EQ(sent[1].input.dwFlags & ~AT, mouseeventf::LEFTDOWN);
    EXPECT_EQ(sent[2].input.dwFlags & ~AT, mouseeventf::LEFTUP);
}

TEST(SteadyWaiter, WaitsUntilTheDeadlineAndNoLonger) {
    SteadyWaiter w;
    std::atomic<bool> stop{false};
    const double start = w.now();
    EXPECT_TRUE(w.wait_until(start + 0.03, stop));
    const double took = w.now() - start;
    EXPECT_GE(took, 0.03);
    EXPECT_LT(took, 0.5);
    EXPECT_TRUE(w.wait_until(start - 1.0, stop));
    EXPECT_TRUE(w.wait_until(std::nan(""), stop));
}

TEST(SteadyWaiter, ReturnsEarlyWhenStoppedFromAnotherThread) {
    SteadyWaiter w;
    std::atomic<bool> stop{false};
    const double start = w.now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop.store(true);
    });
    EXPECT_FALSE(w.wait_until(start + 60.0, stop));
    stopper.join();
    EXPECT_LT(w.now() - start, 1.0);
    EXPECT_FALSE(w.wait_until(w.now() - 1.0, stop));  // a set flag wins even over a past deadline
}

// Longer than any wait here, and short enough that a failed check still ends.
constexpr double LOOKS_AGAIN_AFTER = 40.0;

// A wait that looks at its flag again only after LOOKS_AGAIN_AFTER is stopped from another thread
// with interrupt(): it must end at once. The stop comes once the waiting thread is about to wait. (A
// stop that came before the wait's first look at the flag would end it at its entry instead: the
// check then passes without testing the interrupt, and cannot fail.)
void expect_interrupt_ends_a_stopped_wait(Waiter& w, bool in_playback) {
    std::atomic<bool> stop{false};
    std::atomic<bool> about_to_wait{false};
    auto waiting = std::async(std::launch::async, [&] {
        if (in_playback) w.begin_playback();
        const double deadline = w.now() + 2 * LOOKS_AGAIN_AFTER;
        about_to_wait = true;
        const bool reached = w.wait_until(deadline, stop);
        if (in_playback) w.end_playback();
        return reached;
    });
    ASSERT_TRUE(eventually([&] { return about_to_wait.load(); }));
    stop.store(true);
    w.interrupt(stop);
    ASSERT_EQ(waiting.wait_for(std::chrono::duration<double>(LOOKS_AGAIN_AFTER / 2)), std::future_status::ready)
        << "the wait went on";
    EXPECT_FALSE(waiting.get());
}

TEST(SteadyWaiter, AnInterruptEndsAStoppedWaitBeforeItsNextLookAtTheFlag) {
    SteadyWaiter w(LOOKS_AGAIN_AFTER);
    expect_interrupt_ends_a_stopped_wait(w, false);
}

#ifdef _WIN32
TEST(Win32Waiter, AnInterruptEndsAStoppedWaitBeforeItsNextLookAtTheFlag) {
    for (bool in_playback : {false, true}) {
        SCOPED_TRACE(in_playback ? "in a playback" : "outside a playback");
        auto w = make_waiter(LOOKS_AGAIN_AFTER);
        expect_interrupt_ends_a_stopped_wait(*w, in_playback);
    }
}

// The Windows waiter: its precision is measured by bench/win32/player_timing_bench; here only that
// it keeps its promises, with bounds loose enough for a loaded machine.
TEST(Win32Waiter, EndsNotBeforeTheDeadlineAndSoonAfter) {
    auto w = make_waiter();
    std::atomic<bool> stop{false};
    w->begin_playback();
    // Long enough that the first wait calibrates inside it.
    for (double length : {0.3, 0.0123, 0.0007, 0.05}) {
        const double deadline = w->now() + length;
        EXPECT_TRUE(w->wait_until(deadline, stop));
        const double late = w->now() - deadline;
        EXPECT_GE(late, 0.0) << length;
        EXPECT_LT(late, 0.1) << length;
    }
    EXPECT_TRUE(w->wait_until(w->now() - 1.0, stop));
    EXPECT_TRUE(w->wait_until(std::nan(""), stop));
    w->end_playback();
}

TEST(Win32Waiter, ReturnsEarlyWhenStoppedFromAnotherThread) {
    auto w = make_waiter();
    std::atomic<bool> stop{false};
    const double start = w->now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.store(true);
    });
    EXPECT_FALSE(w->wait_until(start + 60.0, stop));
    stopper.join();
    EXPECT_LT(w->now() - start, 1.0);
}
#endif

// ---- Input that Windows refuses or would drop: the playback ends at that event, with the reason.

std::vector<StatusMessage> play_on(Rig& r, Player& player, std::vector<Event> events, const PlaybackOptions& opts) {
    EXPECT_NE(player.start(std::move(events), opts), 0u);
    EXPECT_TRUE(player.wait_idle(30.0));
    EXPECT_FALSE(player.playing());
    return r.drain();
}

// What went out, refused inputs marked: the release after a refusal is still tried.
std::vector<std::string> attempts(Rig& r) {
    std::vector<std::string> out;
    for (const SentInput& s : r.mouse.sent())
        out.push_back((s.refused ? "refused " : "") + describe(s.input, r.mouse.virtual_desktop()));
    return out;
}

TEST(PlayerRefused, EndsAtTheRefusedEventReleasesWhatIsHeldAndSaysWhereInDone) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        PlaybackOptions opts;
        int refuse_from;
        std::vector<std::string> attempts;
        const char* where;
        int passes_announced;
    };
    PlaybackOptions three = opts_with(3);
    PlaybackOptions clicker;
    clicker.fixed = true;
    clicker.forever = true;
    clicker.interval = 0.1;
    const std::vector<Case> cases = {
        {"mid-drag move",
         {ev(0.1, Kind::move, 1, 1), ev(0.2, Kind::left_down, 2, 2), ev(0.3, Kind::move, 3, 3), ev(0.4, Kind::left_up, 3, 3)},
         opts_with(), 3, {"mv 1,1", "ld 2,2", "refused mv 3,3", "refused lu"},
         "event 3 of 4 (mv at 3, 3), pass 1", 1},
        {"the release itself",
         {ev(0.1, Kind::left_down, 2, 2), ev(0.2, Kind::left_up, 2, 2), ev(0.3, Kind::move, 9, 9)},
         opts_with(), 2, {"ld 2,2", "refused lu 2,2", "refused lu"}, "event 2 of 3 (lu at 2, 2), pass 1", 1},
        {"second pass", {ev(0.1, Kind::right_down, 4, 4), ev(0.2, Kind::right_up, 4, 4)}, three, 3,
         {"rd 4,4", "ru 4,4", "refused rd 4,4"}, "event 1 of 2 (rd at 4, 4), pass 2", 2},
        {"first event, no position", {no_pos(0.1, Kind::wheel)}, opts_with(), 1, {"refused wh 0"},
         "event 1 of 1 (wh), pass 1", 1},
        {"auto-clicker", {}, clicker, 3, {"ld 7,8", "lu 7,8", "refused ld 7,8"}, "an auto-click, pass 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.mouse.set_cursor({7, 8});
        r.mouse.refuse_from(c.refuse_from, 5);
        const auto messages = r.play(c.events, c.opts);
        EXPECT_EQ(attempts(r), c.attempts);
        ASSERT_FALSE(messages.empty());
        const StatusMessage& done = messages.back();
        ASSERT_EQ(done.type, StatusMessage::Type::done);
        EXPECT_NE(done.error.find("Windows refused its input (error 5) at " + std::string(c.where) + "."),
                  std::string::npos)
            << done.error;
        EXPECT_NE(done.error.find("Unlock the screen"), std::string::npos);
        const auto passes = std::count_if(messages.begin(), messages.end(), [](const StatusMessage& m) {
            return m.text.starts_with("Playing");
        });
        EXPECT_EQ(passes, c.passes_announced);
    }
}

TEST(PlayerRefused, PlaybackWhoseSendsAreTakenEndsWithoutAnError) {
    Rig r;
    const auto messages = r.play({ev(0.1, Kind::left_down, 2, 2), ev(0.2, Kind::left_up, 2, 2)}, opts_with(2));
    EXPECT_EQ(r.sent().size(), 4u);
    ASSERT_EQ(messages.back().type, StatusMessage::Type::done);
    EXPECT_EQ(messages.back().error, "");
}

// A desktop whose right half belongs to a program run as administrator (pid 20).
struct ElevatedRig {
    Rig r;
    FakeIntegrityOs integrity;
    Player player{r.q, r.mouse, r.waiter, &integrity};
    ElevatedRig() {
        integrity.add(20, INTEGRITY_HIGH, "Admin.exe");
        integrity.add(30, INTEGRITY_MEDIUM, "notepad.exe");
        integrity.set_owner_at([](Point p) { return p.x >= 1000 ? 20u : 30u; });
    }
};

TEST(PlayerElevated, StopsBeforeAPressThatWindowsWouldDropAndNamesTheProgram) {
    struct Case {
        const char* name;
        bool move;
        std::vector<std::string> attempts;
    };
    // The press's own place counts, not the pointer's: without the moves the pointer is still over
    // an ordinary window when the press over the elevated one is due.
    const Case cases[] = {
        {"cursor movement replayed", true, {"ld 5,5", "lu 5,5", "mv 1200,5"}},
        {"cursor movement off", false, {"ld 5,5", "lu 5,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElevatedRig e;
        PlaybackOptions opts = opts_with();
        opts.move = c.move;
        const auto messages = play_on(e.r, e.player,
                                      {ev(0.1, Kind::left_down, 5, 5), ev(0.2, Kind::left_up, 5, 5), ev(0.3, Kind::move, 1200, 5),
                                       ev(0.4, Kind::left_down, 1200, 5), ev(0.5, Kind::left_up, 1200, 5)},
                                      opts);
        // The press over the elevated window does not go out, nor anything after it.
        EXPECT_EQ(attempts(e.r), c.attempts);
        const std::string& error = messages.back().error;
        EXPECT_NE(error.find("before event 4 of 5 (ld at 1200, 5), pass 1"), std::string::npos) << error;
        EXPECT_NE(error.find("Run Quorvel as administrator to record or replay in Admin.exe"), std::string::npos)
            << error;
    }
}

TEST(PlayerElevated, PressesOnOrdinaryWindowsGoOnAndEachProcessIsReadOncePerPlayback) {
    ElevatedRig e;
    std::vector<Event> clicks;
    for (int i = 0; i < 50; ++i) {
        clicks.push_back(ev(0.01 * i, Kind::left_down, 10 + i, 10));
        clicks.push_back(ev(0.01 * i + 0.005, Kind::left_up, 10 + i, 10));
    }
    const auto messages = play_on(e.r, e.player, clicks, opts_with(2));
    EXPECT_EQ(e.r.sent().size(), 200u);
    EXPECT_EQ(messages.back().error, "");
    EXPECT_EQ(e.integrity.token_reads(), 2);  // ours and notepad's, once for the whole playback
    // Notepad closed, and its process id went to a program run as administrator.
    e.integrity.add(30, INTEGRITY_HIGH, "Admin.exe");
    const auto again = play_on(e.r, e.player, clicks, opts_with(2));
    EXPECT_EQ(e.r.sent().size(), 200u) << "the next playback sends nothing";
    EXPECT_NE(again.back().error.find("before event 1 of 100 (ld at 10, 10), pass 1"), std::string::npos)
        << again.back().error;
}

TEST(PlayerElevated, AnAutoClickOverAnElevatedWindowStopsBeforeItsPress) {
    ElevatedRig e;
    e.r.mouse.set_cursor({1500, 300});
    PlaybackOptions o;
    o.fixed = true;
    o.forever = true;
    const auto messages = play_on(e.r, e.player, {}, o);
    EXPECT_TRUE(e.r.sent().empty());
    EXPECT_NE(messages.back().error.find("before an auto-click, pass 1"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
