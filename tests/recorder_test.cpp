#include "recorder/recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "eventually.h"
#include "fakes/fake_hook_os.h"
#include "recorder/capture.h"
#include "model/recording.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// These three are messages translate must answer with no event, so the tables below need their raw
// Win32 values.
constexpr std::uint32_t WM_MOUSEHWHEEL = 0x020E;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;

// mouseData carries a wheel delta or an extra button's number in its high word.
constexpr std::uint32_t high(std::int32_t word) { return static_cast<std::uint32_t>(word & 0xFFFF) << 16; }

// --- translate: one hook message to one event ---

struct TranslateCase {
    const char* what;
    std::uint32_t message;
    std::uint32_t mouseData;
    // Empty means that the message must yield no event at all, not an event of some neutral kind.
    std::optional<Event> want;
};

TEST(Translate, TurnsEachHookMessageIntoItsEventOrNothing) {
    // Both coordinates are negative, as on a monitor left of and above the primary one; they must
    // reach the event unclamped.
    const Point pt{-1920, -40};
    const double t = 2.00005;  // stored as 2.0 by the rounding rule
    auto ev = [&](Kind k, std::int32_t data = 0) { return make_event(2.0, k, pt.x, pt.y, data); };
    // The wheel rows check that the high word is read as a signed 16-bit number: high(-120) is
    // 0xFF880000 and must come back as -120, while 0x80000000 has the high word 0x8000 and gives
    // -32768. The rows with bits in the low word show that those bits do not leak into the result.
    const TranslateCase cases[] = {
        {"move", wm::MOUSEMOVE, 0, ev(Kind::move)},
        {"left down", wm::LBUTTONDOWN, 0, ev(Kind::left_down)},
        {"left up", wm::LBUTTONUP, 0, ev(Kind::left_up)},
        {"right down", wm::RBUTTONDOWN, 0, ev(Kind::right_down)},
        {"right up", wm::RBUTTONUP, 0, ev(Kind::right_up)},
        {"middle down", wm::MBUTTONDOWN, 0, ev(Kind::middle_down)},
        {"middle up", wm::MBUTTONUP, 0, ev(Kind::middle_up)},
        {"wheel towards the user is negative", wm::MOUSEWHEEL, high(-120), ev(Kind::wheel, -120)},
        {"wheel away", wm::MOUSEWHEEL, high(120), ev(Kind::wheel, 120)},
        {"wheel low word ignored", wm::MOUSEWHEEL, high(240) | 0xFFFF, ev(Kind::wheel, 240)},
        {"wheel most negative", wm::MOUSEWHEEL, 0x80000000u, ev(Kind::wheel, -32768)},
        {"wheel most positive", wm::MOUSEWHEEL, 0x7FFF0000u, ev(Kind::wheel, 32767)},
        {"extra button 1 down", wm::XBUTTONDOWN, high(1), ev(Kind::x1_down)},
        {"extra button 1 up", wm::XBUTTONUP, high(1), ev(Kind::x1_up)},
        {"extra button 2 down", wm::XBUTTONDOWN, high(2), ev(Kind::x2_down)},
        {"extra button 2 up", wm::XBUTTONUP, high(2), ev(Kind::x2_up)},
        {"extra button with an unknown number counts as 2", wm::XBUTTONDOWN, high(3), ev(Kind::x2_down)},
        {"extra button number is the high word only", wm::XBUTTONDOWN, high(1) | 2, ev(Kind::x1_down)},
        {"horizontal wheel", WM_MOUSEHWHEEL, high(120), std::nullopt},
        {"double click", WM_LBUTTONDBLCLK, 0, std::nullopt},
        {"right double click", WM_RBUTTONDBLCLK, 0, std::nullopt},
        {"no message", 0, 0, std::nullopt},
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh value for each case, over three seconds before t, so the throttle cannot drop
        // the move row.
        double last_move = -1.0;
        EXPECT_EQ(translate(c.message, pt, c.mouseData, t, last_move), c.want);
    }
}

// 0.03125 has an exact binary form and lies midway between 0.0312 and 0.0313, so this also pins
// which way a tie is rounded. Were last_move to take the rounded time instead, the throttle would
// measure gaps that are slightly wrong.
TEST(Translate, StoresTheRoundedTimeButKeepsTheUnroundedOneForTheThrottle) {
    double last_move = 0.0;
    const auto e = translate(wm::MOUSEMOVE, {5, 6}, 0, 0.03125, last_move);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->t, 0.0312);
    EXPECT_EQ(last_move, 0.03125);
}

struct Step {
    std::uint32_t message;
    double t;
    // True when translate must return an event for this step, false when the throttle must swallow
    // it.
    bool kept;
};

TEST(Translate, ThrottlesMovesOnlyMeasuringFromTheLastRecordedMove) {
    // The rows below bracket the value: a move 8.33 ms after the last is dropped and one 8.4 ms
    // after is kept.
    const double G = MOVE_MIN_GAP;
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Doubling a double is exact, so 2 * G - G equals G and the boundary row tests "exactly the
    // gap" without rounding error. In the row on dropped moves, 0.1084 is 8.4 ms after the
    // recorded move at 0.100 but only 3.4 ms after the dropped one at 0.105; it is kept because
    // just the recorded one counts.
    const Case cases[] = {
        {"a move 5 ms after another is dropped, a press between them is kept",
         {{wm::MOUSEMOVE, 0.100, true}, {wm::LBUTTONDOWN, 0.102, true}, {wm::MOUSEMOVE, 0.105, false}}},
        {"a move exactly MOVE_MIN_GAP after the last is kept",
         {{wm::MOUSEMOVE, G, true}, {wm::MOUSEMOVE, 2 * G, true}}},
        {"the first move counts from 0.0: too soon",
         {{wm::MOUSEMOVE, 0.008, false}, {wm::MOUSEMOVE, 0.0084, true}}},
        {"the first move counts from 0.0: exactly the gap", {{wm::MOUSEMOVE, G, true}}},
        {"a dropped move does not restart the gap",
         {{wm::MOUSEMOVE, 0.100, true}, {wm::MOUSEMOVE, 0.105, false}, {wm::MOUSEMOVE, 0.1084, true}}},
        {"wheel steps and buttons are never dropped",
         {{wm::MOUSEWHEEL, 0.5, true},
          {wm::MOUSEWHEEL, 0.5001, true},
          {wm::RBUTTONDOWN, 0.5001, true},
          {wm::RBUTTONUP, 0.5002, true},
          {wm::XBUTTONDOWN, 0.5002, true}}},
        {"buttons do not restart the move gap",
         {{wm::MOUSEMOVE, 0.2, true}, {wm::LBUTTONDOWN, 0.205, true}, {wm::MOUSEMOVE, 0.2 + 1.01 * G, true}}},
        // Rounded, these are 0.1000 and 0.1084, 8.4 ms apart; the throttle sees the true 8.33 ms.
        {"the gap is measured on unrounded times",
         {{wm::MOUSEMOVE, 0.10004, true}, {wm::MOUSEMOVE, 0.10837, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at zero for each case and is then carried through its steps, which is how one
        // call's move influences the next.
        double last_move = 0.0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.t);
            // The same high(1) goes with every step: it gives the extra button a valid number and
            // the wheel a nonzero delta. Only whether an event came back matters here, not its
            // contents.
            EXPECT_EQ(translate(s.message, {}, high(1), s.t, last_move).has_value(), s.kept);
        }
    }
}

// --- OwnInputFilter: what lands on our own windows stays out ---

TEST(OwnInputFilter, APressDecidesForItsReleaseAndOnlyPressesWheelsAndUnseenReleasesAsk) {
    struct Step {
        Kind kind;
        bool own;   // what the window check would answer
        bool kept;
        bool asks;  // whether the check is made at all
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"moves never ask, wherever they are", {{Kind::move, true, true, false}, {Kind::move, false, true, false}}},
        {"a click on our window goes, press and release",
         {{Kind::left_down, true, false, true}, {Kind::left_up, true, false, false}}},
        {"a press elsewhere keeps its release over our window",
         {{Kind::left_down, false, true, true}, {Kind::move, true, true, false}, {Kind::left_up, true, true, false}}},
        {"a press on our window drops its release elsewhere",
         {{Kind::right_down, true, false, true}, {Kind::right_up, false, false, false}}},
        {"a release with no press seen asks", {{Kind::middle_up, true, false, true}, {Kind::x1_up, false, true, true}}},
        {"wheel steps ask each time", {{Kind::wheel, true, false, true}, {Kind::wheel, false, true, true}}},
        {"buttons are apart: each release follows its own press",
         {{Kind::left_down, false, true, true},
          {Kind::right_down, true, false, true},
          {Kind::x2_down, false, true, true},
          {Kind::right_up, false, false, false},
          {Kind::left_up, true, true, false},
          {Kind::x2_up, true, true, false}}},
        {"a release forgets its press: the next release asks again",
         {{Kind::left_down, true, false, true}, {Kind::left_up, true, false, false}, {Kind::left_up, false, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnInputFilter filter;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            int asks = 0;
            EXPECT_EQ(filter.keep(make_event(0.1, s.kind, 0, 0), [&] { return ++asks, s.own; }), s.kept);
            EXPECT_EQ(asks, s.asks ? 1 : 0);
        }
    }
}

TEST(OwnInputFilter, HeldAreTheKeptPressesNotYetReleased) {
    struct Case {
        const char* what;
        std::vector<std::pair<Kind, bool>> steps;  // kind, on our window
        std::vector<Button> held;
    };
    const Case cases[] = {
        {"nothing pressed", {{Kind::move, false}}, {}},
        {"a kept press", {{Kind::right_down, false}}, {Button::right}},
        {"a press on our window", {{Kind::left_down, true}}, {}},
        {"a released press", {{Kind::left_down, false}, {Kind::left_up, true}}, {}},
        {"several, in button order",
         {{Kind::x2_down, false}, {Kind::left_down, false}, {Kind::middle_down, true}, {Kind::x1_down, false}},
         {Button::left, Button::x1, Button::x2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnInputFilter filter;
        for (const auto& [kind, own] : c.steps) filter.keep(make_event(0.1, kind, 0, 0), [&] { return own; });
        EXPECT_EQ(filter.held(), c.held);
    }
}

// --- Recorder against the fake ---

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() = default;
    explicit RecorderTest(std::chrono::milliseconds stop_timeout) : rec{os_owner, recording, clock.reader(), stop_timeout} {}

    void start_recording() {
        rec.start();
        // The hook is installed by the recorder's thread some time after start returns. A call
        // injected before that would find no hook and be lost.
        ASSERT_TRUE(os.wait_for_hook(5s));
    }
    // A hook call `t` seconds after the recorder thread began.
    int hook_at(double t, std::uint32_t message, Point pt = {}, std::uint32_t mouseData = 0) {
        // The clock is set first because the event's time is taken while the hook call runs. The
        // result is the number of hooks that answered: 0 with none installed, 2 when a stray one
        // is still there.
        clock.set(T0 + t);
        return os.inject(message, pt, mouseData);
    }
    void expect_nothing_left() {
        // Waiting for the threads comes first: while one is still winding down, the hook counts
        // beneath could change.
        EXPECT_TRUE(os.wait_for_no_threads(5s)) << os.live_threads() << " threads left";
        EXPECT_EQ(os.hooks_now(), 0);
        EXPECT_EQ(os.installs(), os.removals());
        EXPECT_EQ(os.misplaced_removals(), 0);
    }

    static constexpr double T0 = 1000.0;
    std::shared_ptr<FakeHookOs> os_owner = std::make_shared<FakeHookOs>();
    FakeHookOs& os = *os_owner;
    FakeClock clock;
    std::shared_ptr<Recording> recording = std::make_shared<Recording>();
    Recorder rec{os_owner, recording, clock.reader()};

    // Must run before any start, since event times count from the clock's reading when the
    // recorder thread begins.
    void SetUp() override { clock.set(T0); }
};

TEST_F(RecorderTest, RecordsHookCallsWithTimesFromTheThreadsStartRounded) {
    start_recording();
    EXPECT_TRUE(rec.recording());
    EXPECT_EQ(hook_at(0.03125, wm::MOUSEMOVE, {10, 20}), 1);
    EXPECT_EQ(hook_at(0.5, wm::LBUTTONDOWN, {11, 21}), 1);
    EXPECT_EQ(hook_at(0.75, wm::MOUSEWHEEL, {-5, -6}, high(-120)), 1);
    EXPECT_EQ(hook_at(1.25, wm::XBUTTONUP, {0, 0}, high(2)), 1);
    EXPECT_EQ(hook_at(1.5, WM_MOUSEHWHEEL, {0, 0}, high(120)), 1);
    std::vector<Event> want = {make_event(0.0312, Kind::move, 10, 20), make_event(0.5, Kind::left_down, 11, 21),
                                     make_event(0.75, Kind::wheel, -5, -6, -120),
                                     make_event(1.25, Kind::x2_up, 0, 0)};
    EXPECT_EQ(recording->copy(), want);
    EXPECT_EQ(recording->summary(), (RecordingSummary{4, 1, 1.25}));
    EXPECT_FALSE(recording->empty());
    rec.stop();
    EXPECT_FALSE(rec.recording());
    EXPECT_EQ(rec.error(), std::nullopt);
    want.push_back(make_event(1.25, Kind::left_up, 0, 0));
    EXPECT_EQ(recording->copy(), want) << "events survive the stop, closed by the release of the press left down";
    expect_nothing_left();
}

// The gap is measured from 0.0 at first, so the move at 5 ms falls and the one at 9 ms stays. The
// move at 12 ms is then only 3 ms after a recorded one and falls too; the press in between is not
// throttled.
TEST_F(RecorderTest, FirstMoveIsKeptOnlyOnceTheGapHasPassedSinceTheThreadBegan) {
    start_recording();
    hook_at(0.005, wm::MOUSEMOVE);
    hook_at(0.006, wm::LBUTTONDOWN);
    hook_at(0.009, wm::MOUSEMOVE);
    hook_at(0.012, wm::MOUSEMOVE);
    const std::vector<Event> want = {make_event(0.006, Kind::left_down, 0, 0), make_event(0.009, Kind::move, 0, 0)};
    EXPECT_EQ(recording->copy(), want);
}

TEST_F(RecorderTest, StartWhileRecordingChangesNothing) {
    start_recording();
    hook_at(0.1, wm::LBUTTONDOWN);
    rec.start();
    EXPECT_TRUE(rec.recording());
    EXPECT_EQ(recording->summary().events, 1u);
    EXPECT_EQ(os.installs(), 1);
    // An answer of 1, not 2, shows that the second start did not add a hook.
    EXPECT_EQ(hook_at(0.2, wm::LBUTTONUP), 1);
    EXPECT_EQ(recording->summary().events, 2u);
}

TEST_F(RecorderTest, StopWhileIdleChangesNothing) {
    const std::vector<Event> loaded = {make_event(0.5, Kind::right_down, 1, 1)};
    // Stands for events that came from somewhere other than this recorder; a stop without a start
    // must leave them alone.
    recording->replace(loaded);
    rec.stop();
    EXPECT_FALSE(rec.recording());
    EXPECT_EQ(recording->copy(), loaded);
    EXPECT_EQ(os.posts(), 0);
    EXPECT_EQ(os.installs(), 0);
}

TEST_F(RecorderTest, NewStartDiscardsEarlierEventsAndError) {
    os.fail_install(5);
    rec.start();
    // The install fails on the recorder's thread, so the failure shows up only some time after
    // start has returned.
    ASSERT_TRUE(eventually([&] { return !rec.recording(); }));
    ASSERT_TRUE(rec.error());
    os.fail_install(std::nullopt);
    // Stale events are put in next to the stale error, so the next start has both to clear.
    recording->replace({make_event(0.5, Kind::right_down, 1, 1)});
    start_recording();
    EXPECT_EQ(rec.error(), std::nullopt);
    EXPECT_TRUE(recording->empty());
    hook_at(0.25, wm::MBUTTONDOWN);
    rec.stop();
    start_recording();
    EXPECT_TRUE(recording->empty());
    rec.stop();
    expect_nothing_left();
}

TEST_F(RecorderTest, NothingIsAppendedAfterStopReturns) {
    start_recording();
    std::atomic<bool> go{true};
    std::atomic<int> delivered{0};
    std::atomic<int> injected{0};
    std::thread feeder([&] {
        for (int i = 0; go; ++i) {
            delivered += os.inject(i % 2 ? wm::LBUTTONDOWN : wm::LBUTTONUP, {i, i});
            ++injected;
        }
    });
    ASSERT_TRUE(eventually([&] { return delivered > 50; }));
    rec.stop();
    const std::size_t at_stop = recording->summary().events;
    EXPECT_GT(at_stop, 0u);
    const int injected_at_stop = injected;
    ASSERT_TRUE(eventually([&] { return injected > injected_at_stop + 50; }));
    go = false;
    feeder.join();
    EXPECT_EQ(recording->summary().events, at_stop);
    expect_nothing_left();
}

TEST_F(RecorderTest, StopBeforeTheThreadHasAQueueLeavesNoThreadOrHook) {
    for (auto step : {FakeHookOs::Step::queue, FakeHookOs::Step::install}) {
        SCOPED_TRACE(static_cast<int>(step));
        os.hold(step);
        rec.start();
        ASSERT_TRUE(os.wait_until_held(step, 5s));
        auto stopped = std::async(std::launch::async, [&] { rec.stop(); });
        // The stop has begun. (Were the thread let go before the stop asks it to end, it would take
        // the ordinary way out, which passes too.)
        ASSERT_TRUE(eventually([&] { return !rec.recording(); }));
        os.release(step);
        stopped.get();
        EXPECT_FALSE(rec.recording());
        expect_nothing_left();
        EXPECT_EQ(os.failed_posts(), 0);
    }
}

// The cases that wait a stop out, with a timeout shorter than the real one.
class RecorderStopTimeoutTest : public RecorderTest {
protected:
    // Short enough to wait out in a test; the checks allow 50 ms too early and five seconds too
    // late for a coarse or busy machine.
    static constexpr std::chrono::milliseconds SHORT_STOP{300};
    RecorderStopTimeoutTest() : RecorderTest(SHORT_STOP) {}
};

TEST_F(RecorderStopTimeoutTest, StopGivesUpAfterItsTimeoutAndTheLateThreadEndsOnItsOwn) {
    os.hold(FakeHookOs::Step::queue);
    rec.start();
    ASSERT_TRUE(os.wait_until_held(FakeHookOs::Step::queue, 5s));
    const auto before = std::chrono::steady_clock::now();
    rec.stop();
    const auto waited = std::chrono::steady_clock::now() - before;
    // Reads false although the held thread is still alive: giving up on a thread also ends its
    // recording.
    EXPECT_FALSE(rec.recording());
    EXPECT_GE(waited, SHORT_STOP - 50ms);
    EXPECT_LT(waited, SHORT_STOP + 5s);
    os.release(FakeHookOs::Step::queue);
    expect_nothing_left();
    // And the recorder is usable again.
    start_recording();
    EXPECT_EQ(hook_at(0.5, wm::RBUTTONDOWN), 1);
    EXPECT_EQ(recording->summary().events, 1u);
}

TEST_F(RecorderStopTimeoutTest, ThreadThatMissedItsQuitNeverAppendsToALaterRecording) {
    // The quit is swallowed, so the first thread and its hook live on after stop has given up on
    // them.
    os.lose_posts(true);
    start_recording();
    hook_at(0.1, wm::LBUTTONDOWN);
    rec.stop();  // times out: the WM_QUIT was lost
    EXPECT_FALSE(rec.recording());
    EXPECT_EQ(os.hooks_now(), 1);
    EXPECT_EQ(hook_at(0.2, wm::LBUTTONUP), 1) << "the stray hook still runs";
    EXPECT_EQ(recording->summary().events, 1u) << "but appends nothing";
    os.lose_posts(false);
    // Moves the clock back so the second recording starts at T0 as well, and the press at 0.3 is
    // stored as 0.3.
    clock.set(T0);
    start_recording();
    // The wait inside start_recording can be satisfied by the stray hook, so this waits until the
    // new one is there too.
    ASSERT_TRUE(eventually([&] { return os.hooks_now() == 2; }));
    // Both hooks answer this press, yet the list below holds it once: the stray thread must not
    // write into the new recording, though both share one Recording.
    EXPECT_EQ(hook_at(0.3, wm::RBUTTONDOWN), 2);
    EXPECT_EQ(recording->copy(), (std::vector<Event>{make_event(0.3, Kind::right_down, 0, 0)}));
    rec.stop();
    // stop ends just the current thread; the stray one lost its quit and needs another to leave.
    os.quit_all();
    expect_nothing_left();
}

TEST_F(RecorderTest, HookThatCannotBeInstalledEndsTheRecordingWithItsErrorCode) {
    os.fail_install(1428);
    rec.start();
    ASSERT_TRUE(eventually([&] { return !rec.recording(); }));
    EXPECT_EQ(rec.error(), "Could not install the mouse hook (error 1428).");
    EXPECT_TRUE(os.wait_for_no_threads(5s));
    rec.stop();
    EXPECT_EQ(os.posts(), 0) << "stop after a failed start does nothing";
    EXPECT_EQ(os.installs(), 0);
}

// Pins an order between two threads: the error must be in place before the recording flag falls,
// or a caller that sees false could still read no error. The many rounds give a wrong order a
// chance to show. They also start again after a failed start without a stop in between.
TEST_F(RecorderTest, ErrorIsVisibleAsSoonAsRecordingReadsFalse) {
    os.fail_install(5);
    for (int i = 0; i < 200; ++i) {
        rec.start();
        // Spins rather than sleeps, to read the flag as soon as it falls.
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        while (rec.recording() && std::chrono::steady_clock::now() < give_up) {
        }
        ASSERT_FALSE(rec.recording());
        ASSERT_EQ(rec.error(), "Could not install the mouse hook (error 5).") << "attempt " << i;
    }
}

TEST_F(RecorderTest, MessageLoopFailureEndsTheRecordingAndRemovesTheHook) {
    struct Case {
        const char* what;
        bool before_start;
    };
    // The failure strikes once in a loop that is already running with an event recorded, and once
    // at the very first wait for a message, since it is set before start.
    for (const Case c : {Case{"while waiting", false}, Case{"at the first get-message step", true}}) {
        SCOPED_TRACE(c.what);
        if (c.before_start) {
            os.fail_get_message(87);
            rec.start();
        } else {
            start_recording();
            hook_at(0.1, wm::LBUTTONDOWN);
            os.fail_get_message(87);
        }
        ASSERT_TRUE(eventually([&] { return !rec.recording(); }));
        EXPECT_EQ(rec.error(), "The recording stopped: the message loop failed (error 87).");
        expect_nothing_left();
        os.fail_get_message(std::nullopt);
        rec.stop();
    }
    // The first case recorded a press, and nothing was injected in the second.
    EXPECT_EQ(recording->summary().events, 0u) << "the second start discarded the first recording";
}

TEST_F(RecorderTest, OtherMessagesKeepTheLoopRunning) {
    start_recording();
    const auto tid = os.hook_thread();
    ASSERT_TRUE(tid);
    // None of these is a quit, so the loop must take each one and go on waiting.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(os.post_other(*tid));
    EXPECT_EQ(hook_at(0.5, wm::MBUTTONUP), 1);
    EXPECT_TRUE(rec.recording());
    EXPECT_EQ(recording->summary().events, 1u);
}

TEST_F(RecorderTest, HookWakesItsThreadOncePerChunkToMakeTheNextOne) {
    start_recording();
    // Enough to fill two chunks and put one event into a third. Three chunks are begun, so three
    // wakes are expected, however many events each one holds.
    const std::size_t n = 2 * EventStore::CHUNK_EVENTS + 1;
    std::vector<FakeHookOs::HookCall> calls(n, {wm::LBUTTONDOWN, {3, 4}, 0});
    // The result adds up the answers to all the calls, so with one hook it equals n.
    EXPECT_EQ(os.inject(calls), static_cast<int>(n));
    EXPECT_EQ(recording->summary().events, n);
    EXPECT_EQ(os.wakes(), 3);
    EXPECT_EQ(os.failed_posts(), 0);
    EXPECT_TRUE(rec.recording()) << "the wake messages do not end the loop";
    rec.stop();
    expect_nothing_left();
}

TEST_F(RecorderTest, CopyWhileRecordingIsAlwaysAPrefixOfTheFinalList) {
    start_recording();
    std::atomic<bool> go{true};
    std::thread feeder([&] {
        // Clicks, so that the stop has no press to close.
        std::vector<FakeHookOs::HookCall> calls(16, {wm::LBUTTONDOWN, {0, 0}, 0});
        for (std::size_t k = 1; k < calls.size(); k += 2) calls[k].message = wm::LBUTTONUP;
        // Bounded, so that a starved copier cannot let the list grow without end.
        for (int i = 0; go && i < 64 * static_cast<int>(EventStore::CHUNK_EVENTS);) {
            for (auto& call : calls) call.pt.x = i++;
            os.inject(calls);
        }
    });
    // Event i has x = i, so a copy is a true prefix when its events count up from 0 without a gap.
    auto counts_up = [](const std::vector<Event>& events) {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].x != static_cast<std::int32_t>(i)) return false;
        return true;
    };
    std::size_t copies = 0, last_size = 0;
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    // Long enough for appends to cross chunk boundaries while copies are taken.
    while (last_size < 2 * EventStore::CHUNK_EVENTS + 100 && std::chrono::steady_clock::now() < give_up) {
        const std::vector<Event> copy = recording->copy();
        ASSERT_TRUE(counts_up(copy)) << "copy " << copies;
        ASSERT_GE(copy.size(), last_size);
        ASSERT_GE(recording->summary().events, copy.size());
        last_size = copy.size();
        ++copies;
    }
    go = false;
    feeder.join();
    rec.stop();
    const std::vector<Event> final_list = recording->copy();
    EXPECT_GE(final_list.size(), last_size);
    EXPECT_TRUE(counts_up(final_list));
    EXPECT_GT(copies, 1u);
}

TEST_F(RecorderTest, DestroyedWhileRecordingRemovesItsHookAndEndsItsThread) {
    {
        Recorder other(os_owner, recording, clock.reader());
        other.start();
        ASSERT_TRUE(os.wait_for_hook(5s));
    }
    expect_nothing_left();
}

TEST_F(RecorderStopTimeoutTest, DestroyedWithAHeldThreadReturnsInTimeAndTheThreadEndsSafelyLater) {
    os.hold(FakeHookOs::Step::install);
    const auto before = std::chrono::steady_clock::now();
    {
        Recorder other(os_owner, recording, clock.reader(), SHORT_STOP);
        other.start();
        ASSERT_TRUE(os.wait_until_held(FakeHookOs::Step::install, 5s));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, SHORT_STOP + 5s);
    os.release(FakeHookOs::Step::install);
    expect_nothing_left();
}

TEST_F(RecorderStopTimeoutTest, ThreadLeftRunningKeepsTheSeamItCallsAfterTheRecorderAndItsOwnerLetGo) {
    auto seam = std::make_shared<FakeHookOs>();
    const std::weak_ptr<FakeHookOs> seen = seam;
    FakeHookOs* const held = seam.get();
    seam->hold(FakeHookOs::Step::install);
    {
        Recorder other(seam, recording, clock.reader(), SHORT_STOP);
        other.start();
        ASSERT_TRUE(seam->wait_until_held(FakeHookOs::Step::install, 5s));
    }
    // As at the program's end: the controller is gone and its owner drops the seam.
    seam.reset();
    ASSERT_FALSE(seen.expired()) << "the seam died under the thread still inside it";
    held->release(FakeHookOs::Step::install);
    EXPECT_TRUE(eventually([&] { return seen.expired(); })) << "the ended thread still holds the seam";
}

TEST_F(RecorderTest, StartStopHammeredLeavesNoThreadOrHook) {
    std::atomic<bool> go{true};
    std::thread feeder([&] {
        // Two of three calls are moves, which the throttle drops as the clock stands still; the
        // third is a press. With no hook in place the feeder yields, so it does not starve the
        // thread that is setting one up.
        for (int i = 0; go; ++i)
            if (os.inject(i % 3 ? wm::MOUSEMOVE : wm::LBUTTONDOWN, {i, i}) == 0) std::this_thread::yield();
    });
    // A fixed seed repeats the same sequence of choices on each run; the timing of the threads
    // still varies.
    std::mt19937 rng(7);
#ifdef _WIN32
    const int rounds = 500;  // a thread costs milliseconds under Wine; the sanitizer builds do 10 000
#else
    const int rounds = 10000;
#endif
    for (int i = 0; i < rounds; ++i) {
        rec.start();
        // Stops at every stage: before the thread began, while it sets up, while it waits.
        switch (rng() % 4) {
        case 0:
            break;
        case 1:
            std::this_thread::yield();
            break;
        case 2:
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200));
            break;
        case 3:
            // The one choice that guarantees an installed hook, which the check on installs after
            // the loop depends on.
            ASSERT_TRUE(os.wait_for_hook(5s));
            break;
        }
        rec.stop();
        ASSERT_FALSE(rec.recording());
    }
    go = false;
    feeder.join();
    EXPECT_EQ(rec.error(), std::nullopt);
    EXPECT_EQ(os.failed_posts(), 0) << "a stop posted to a thread without a queue";
    EXPECT_GT(os.installs(), 0);
    expect_nothing_left();
}

// Our window at (100, 100)-(300, 200); its Stop button somewhere inside.
class RecorderOwnWindowTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        os.set_own_windows({{{100, 100}, 200, 100}});
    }
    static constexpr Point OUT{500, 500};
    static constexpr Point STOP{250, 150};
};

TEST_F(RecorderOwnWindowTest, AClickOnOurWindowAtTheEndGoesWithTheMovesThatLedToIt) {
    start_recording();
    hook_at(0.1, wm::MOUSEMOVE, OUT);
    hook_at(0.2, wm::LBUTTONDOWN, OUT);
    hook_at(0.3, wm::LBUTTONUP, OUT);
    // Then towards Stop, and a click on it, with a wobble between press and release.
    hook_at(0.4, wm::MOUSEMOVE, {400, 300});
    hook_at(0.5, wm::MOUSEMOVE, {260, 160});
    hook_at(0.6, wm::MOUSEMOVE, STOP);
    hook_at(0.7, wm::LBUTTONDOWN, STOP);
    hook_at(0.75, wm::MOUSEMOVE, {251, 150});
    hook_at(0.8, wm::LBUTTONUP, {251, 150});
    EXPECT_EQ(recording->summary().clicks, 1) << "the press on Stop is never counted";
    rec.stop();
    const std::vector<Event> want = {make_event(0.1, Kind::move, 500, 500), make_event(0.2, Kind::left_down, 500, 500),
                                     make_event(0.3, Kind::left_up, 500, 500)};
    EXPECT_EQ(recording->copy(), want);
    EXPECT_EQ(recording->summary(), (RecordingSummary{3, 1, 0.3}));
    EXPECT_EQ(os.own_window_asks(), 2) << "asked for the two presses only";
    expect_nothing_left();
}

TEST_F(RecorderOwnWindowTest, MovesThatLeadOnToSomethingKeptStayAndAKeptDragEndsWithItsRelease) {
    start_recording();
    hook_at(0.1, wm::MOUSEMOVE, {150, 150});
    hook_at(0.2, wm::MOUSEWHEEL, {150, 150}, high(-120));  // on our window: left out
    hook_at(0.3, wm::MOUSEMOVE, OUT);
    hook_at(0.4, wm::LBUTTONDOWN, OUT);
    hook_at(0.5, wm::MOUSEMOVE, STOP);
    hook_at(0.6, wm::LBUTTONUP, STOP);  // a drag that ends over our window keeps its release
    hook_at(0.7, wm::MOUSEMOVE, {600, 600});
    rec.stop();
    const std::vector<Event> want = {make_event(0.1, Kind::move, 150, 150), make_event(0.3, Kind::move, 500, 500),
                                     make_event(0.4, Kind::left_down, 500, 500), make_event(0.5, Kind::move, 250, 150),
                                     make_event(0.6, Kind::left_up, 250, 150), make_event(0.7, Kind::move, 600, 600)};
    EXPECT_EQ(recording->copy(), want) << "moves after the last kept action that lead to no left-out click stay";
    expect_nothing_left();
}

// F6 pressed in the middle of a drag: the recording ends with the release the user had not made yet.
TEST_F(RecorderOwnWindowTest, ARecordingStoppedWithButtonsDownEndsWithTheirReleases) {
    struct Input {
        double t;
        std::uint32_t message;
        Point pt;
        std::uint32_t mouseData = 0;
    };
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        std::vector<Event> added;  // after the recorded events
    };
    const std::vector<Case> cases = {
        {"a drag held",
         {{0.1, wm::MOUSEMOVE, OUT}, {0.2, wm::LBUTTONDOWN, OUT}, {0.3, wm::MOUSEMOVE, {600, 610}}},
         {make_event(0.3, Kind::left_up, 600, 610)}},
        {"two buttons held, released in button order",
         {{0.1, wm::XBUTTONDOWN, OUT, high(1)}, {0.2, wm::LBUTTONDOWN, OUT}, {0.3, wm::MOUSEWHEEL, OUT, high(-120)}},
         {make_event(0.3, Kind::left_up, 500, 500), make_event(0.3, Kind::x1_up, 500, 500)}},
        {"held while the recording ends with a click on our window",
         {{0.1, wm::LBUTTONDOWN, OUT}, {0.2, wm::MOUSEMOVE, STOP}, {0.3, wm::RBUTTONDOWN, STOP}, {0.4, wm::RBUTTONUP, STOP}},
         {make_event(0.1, Kind::left_up, 500, 500)}},
        {"a press on our window is no part of it",
         {{0.1, wm::LBUTTONDOWN, OUT}, {0.15, wm::LBUTTONUP, OUT}, {0.2, wm::RBUTTONDOWN, STOP}}, {}},
        {"every press released", {{0.1, wm::LBUTTONDOWN, OUT}, {0.2, wm::LBUTTONUP, OUT}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.set(T0);
        start_recording();
        for (const Input& in : c.inputs) hook_at(in.t, in.message, in.pt, in.mouseData);
        std::vector<Event> want = recording->copy();
        // Moves that led only to a left-out click go, as without a held button.
        std::erase_if(want, [](const Event& e) { return e.kind == Kind::move && e.x == STOP.x; });
        rec.stop();
        want.insert(want.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(recording->copy(), want);
    }
    expect_nothing_left();
}

TEST_F(RecorderOwnWindowTest, ARecordingOfOnlyTheClickThatEndsItIsEmpty) {
    start_recording();
    hook_at(0.1, wm::MOUSEMOVE, {200, 120});
    hook_at(0.2, wm::MOUSEMOVE, STOP);
    hook_at(0.3, wm::LBUTTONDOWN, STOP);
    hook_at(0.4, wm::LBUTTONUP, STOP);
    rec.stop();
    EXPECT_TRUE(recording->empty());
    EXPECT_EQ(recording->summary(), RecordingSummary{});
}

// --- The fake behaves as Windows does where the recorder relies on it ---

TEST(FakeHookOs, PostingToAThreadWithoutAQueueFailsUntilItHasOne) {
    FakeHookOs os;
    // The three promises fix the order: the worker gives its id, the first post is tried, then the
    // queue is made, then the second post is tried.
    std::promise<std::uint32_t> id;
    std::promise<void> queue_made;
    std::promise<void> may_make_queue;
    std::thread worker([&] {
        id.set_value(os.current_thread_id());
        may_make_queue.get_future().wait();
        os.ensure_message_queue();
        queue_made.set_value();
        // Zero is the answer to a quit message, here the one posted once the queue existed.
        EXPECT_EQ(os.pump_message(), 0);
    });
    const std::uint32_t tid = id.get_future().get();
    EXPECT_FALSE(os.post_quit(tid));
    may_make_queue.set_value();
    queue_made.get_future().wait();
    EXPECT_TRUE(os.post_quit(tid));
    worker.join();
    EXPECT_FALSE(os.post_quit(tid)) << "the queue dies with its thread";
    EXPECT_EQ(os.live_threads(), 0);
}

TEST(FakeHookOs, HookCallsRunOnTheInstallingThreadInsideItsGetMessageStep) {
    struct Sink : HookSink {
        // Written on the worker and read here after join, so it needs no lock.
        std::thread::id seen;
        void on_mouse(std::uint32_t, Point, std::uint32_t) noexcept override {
            seen = std::this_thread::get_id();
        }
    } sink;
    FakeHookOs os;
    std::thread::id worker_id;
    std::thread worker([&] {
        worker_id = std::this_thread::get_id();
        os.ensure_message_queue();
        // Lives on the worker's stack, so the hook is removed on the thread that installed it, as
        // that thread ends.
        UniqueHook hook = os.install_mouse_hook(sink);
        while (os.pump_message() > 0) {
        }
    });
    ASSERT_TRUE(os.wait_for_hook(5s));
    EXPECT_EQ(os.inject(wm::MOUSEMOVE, {1, 2}), 1);
    os.quit_all();
    worker.join();
    EXPECT_EQ(sink.seen, worker_id);
    EXPECT_EQ(os.removals(), 1);
    EXPECT_EQ(os.misplaced_removals(), 0);
}

// --- A hook that Windows removed without a word ---

class RecorderHookLostTest : public RecorderTest {
protected:
    // One input the hook no longer sees: only its raw input arrives.
    void unseen_at(double t) {
        clock.set(T0 + t);
        EXPECT_EQ(os.inject(wm::MOUSEMOVE, {}), 0);
    }
    // Reduces the events to their kinds, for tests where times and positions do not matter.
    std::vector<Kind> kinds() {
        std::vector<Kind> out;
        for (const Event& e : recording->copy()) out.push_back(e.kind);
        return out;
    }
};

TEST_F(RecorderHookLostTest, RawInputWithoutHookCallsPutsTheHookBackKeepingTheEvents) {
    start_recording();
    EXPECT_EQ(os.raw_watchers(), 1);
    ASSERT_EQ(hook_at(0.1, wm::MOUSEMOVE, {1, 1}), 1);
    ASSERT_EQ(hook_at(0.2, wm::LBUTTONDOWN, {1, 1}), 1);
    const auto recorder_thread = os.hook_thread();
    os.drop_hooks_silently();
    unseen_at(0.3);
    unseen_at(0.4);
    // From 0.3, the first missed input, to 0.4 is 0.1 s. The input at 0.55 stretches the spell to
    // 0.25 s, which is enough to bring the hook back.
    EXPECT_EQ(os.installs(), 1) << "one unanswered spell shorter than HOOK_LOST_AFTER is not yet a loss";
    unseen_at(0.55);
    // The restore is over once it is counted: it reads the clock for the gap after the new hook is in,
    // so the clock must not move on before.
    ASSERT_TRUE(eventually([&] { return rec.hook_restores().count == 1; }));
    EXPECT_EQ(os.hooks_now(), 1);
    EXPECT_EQ(os.installs(), 2);
    // A hook's calls run on the thread that installed it, so the new hook has to come from the
    // same recorder thread.
    EXPECT_EQ(os.hook_thread(), recorder_thread);
    EXPECT_EQ(hook_at(0.7, wm::LBUTTONUP, {1, 1}), 1);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::move, Kind::left_down, Kind::left_up}));
    EXPECT_TRUE(rec.recording());
    const HookRestores restores = rec.hook_restores();
    EXPECT_EQ(restores.count, 1);
    // 0.55 minus 0.3. Measured from the last answered call at 0.2 it would be 0.35. The tolerance
    // is there because adding T0 rounds the times.
    EXPECT_NEAR(restores.last_gap, 0.25, 1e-9);  // from the first input missed to the hook's return
    rec.stop();
    EXPECT_EQ(os.raw_watchers(), 0);
    expect_nothing_left();
}

TEST_F(RecorderHookLostTest, AHookThatCannotBePutBackEndsTheRecordingAsAFailureKeepingTheEvents) {
    start_recording();
    ASSERT_EQ(hook_at(0.1, wm::RBUTTONDOWN), 1);
    os.drop_hooks_silently();
    // Set after the first install has succeeded, so it strikes the attempt to put the hook back.
    os.fail_install(5);
    unseen_at(0.2);
    // 0.3 s after the first missed input, long enough to count as a loss.
    unseen_at(0.5);
    ASSERT_TRUE(eventually([&] { return !rec.recording(); }));
    EXPECT_EQ(rec.error(), "Windows removed the mouse hook, and it could not be put back (error 5).");
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::right_down}));
    expect_nothing_left();
}

TEST_F(RecorderHookLostTest, NothingFiresWhileTheHookIsAlive) {
    struct Input {
        double t;
        std::uint32_t message;
        bool hook_skipped = false;  // a hook call Windows gave up on, under load
    };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
    };
    std::vector<Input> fast;  // 1000 Hz: most moves fall to the throttle
    for (int i = 0; i < 1000; ++i) fast.push_back({0.1 + 0.001 * i, wm::MOUSEMOVE});
    std::vector<Input> clicks;
    for (int i = 0; i < 50; ++i) {
        clicks.push_back({0.1 + 0.3 * i, wm::LBUTTONDOWN});
        clicks.push_back({0.15 + 0.3 * i, wm::LBUTTONUP});
    }
    const std::vector<Case> cases = {
        {"idle spells", {{0.1, wm::MOUSEMOVE}, {30.0, wm::MOUSEMOVE}, {30.001, wm::MOUSEMOVE}, {95.0, wm::MOUSEWHEEL}}},
        {"fast movement", fast},
        {"clicks", clicks},
        {"long hold", {{0.1, wm::LBUTTONDOWN}, {0.2, wm::MOUSEMOVE}, {20.0, wm::MOUSEMOVE}, {60.0, wm::LBUTTONUP}}},
        {"messages not recorded", {{0.1, WM_MOUSEHWHEEL}, {0.5, WM_MOUSEHWHEEL}, {0.9, WM_MOUSEHWHEEL}}},
        // Never two misses in a row, however far apart; ended by an answer, whose hook call comes
        // only after any restore the misses caused.
        {"isolated hook calls skipped",
         {{0.1, wm::MOUSEMOVE}, {0.2, wm::LBUTTONDOWN, true}, {0.3, wm::LBUTTONUP}, {0.6, wm::MOUSEMOVE, true},
          {0.7, wm::MOUSEMOVE}, {5.0, wm::MOUSEWHEEL, true}, {5.1, wm::MOUSEMOVE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hook_os_owner = std::make_shared<FakeHookOs>();
        FakeHookOs& hook_os = *hook_os_owner;
        FakeClock fake_clock;
        Recorder r{hook_os_owner, std::make_shared<Recording>(), fake_clock.reader()};
        r.start();
        ASSERT_TRUE(hook_os.wait_for_hook(5s));
        for (const auto& [t, message, hook_skipped] : c.inputs) {
            fake_clock.set(T0 + t);
            if (hook_skipped) hook_os.skip_hook_calls(1);
            ASSERT_EQ(hook_os.inject(message, {}), hook_skipped ? 0 : 1);
        }
        EXPECT_EQ(r.hook_restores().count, 0);
        EXPECT_EQ(hook_os.installs(), 1);
        EXPECT_EQ(r.raw_inputs(), c.inputs.size());
        r.stop();
    }
}

TEST_F(RecorderHookLostTest, WithoutRawInputTheRecordingGoesOnAsBefore) {
    os.fail_raw_watch(true);
    start_recording();
    EXPECT_EQ(hook_at(0.1, wm::MOUSEWHEEL, {}, high(120)), 1);
    EXPECT_EQ(os.raw_watchers(), 0);
    EXPECT_TRUE(rec.recording());
    rec.stop();
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::wheel}));
    expect_nothing_left();
}

}  // namespace
}  // namespace quorvel
