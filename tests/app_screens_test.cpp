// Play looks at the screens first: a recording that reaches beyond the monitors connected now is
// asked about before the countdown, and nothing else starts while it is.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/app.h"
#include "eventually.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_view.h"
#include "gate.h"
#include "model/recording.h"
#include "player/player.h"
#include "recorder/recorder.h"

namespace quorvel {
namespace {

// Rectangles hold left, top, right and bottom, and right and bottom lie just outside: x 1919 is
// the last column on this monitor.
const std::vector<MonitorRect> ONE{{0, 0, 1920, 1080}};

// The controller with every seam faked, one for each case.
struct Rig : FakePlatform {
    // Declared before app, so it is destroyed after it: the controller takes the view by reference
    // and still uses it while being destroyed.
    FakeView view;
    std::unique_ptr<App> app;

    Rig() {
        mouse.set_monitors(ONE);
        app = std::make_unique<App>(view, platform);
    }
    // A hotkey's command, taken as the window takes it from the queue.
    void hotkey(Command command) {
        // Putting the command in the queue runs nothing by itself; on_wake takes it out, on this
        // same thread, so its effect is there when hotkey returns.
        app->cmd_q().put(command);
        app->on_wake();
    }
    // The player runs on virtual time and may finish before this looks. The Play button keeps its
    // Stop label until a tick shows the end, so either sign counts as started, but only before the
    // next tick.
    bool started() { return app->player().playing() || view.looks[ButtonId::play].text == STOP_LABEL; }
};

Event click_at(Kind kind, std::int32_t x, std::int32_t y, double t) { return make_event(t, kind, x, y); }

// Recorded on a desktop with a second monitor on the left.
const std::vector<Event> BOTH_MONITORS{click_at(Kind::move, -900, 500, 0.0), click_at(Kind::left_down, -900, 500, 0.1),
                                       click_at(Kind::left_up, -900, 500, 0.2), click_at(Kind::left_down, 50, 60, 0.3),
                                       click_at(Kind::left_up, 50, 60, 0.4)};
// The two corner pixels: 0, 0 and 1919, 1079 are the outermost points that still raise no
// question.
const std::vector<Event> ON_SCREEN{click_at(Kind::left_down, 0, 0, 0.0), click_at(Kind::left_up, 1919, 1079, 0.1)};
// Only the move, at x -5, is outside. With movement off, the two clicks at 5, 5 remain and nothing
// is left to ask about.
const std::vector<Event> MOVES_OFF_SCREEN{click_at(Kind::move, -5, 5, 0.0), click_at(Kind::left_down, 5, 5, 0.1),
                                          click_at(Kind::left_up, 5, 5, 0.2)};

struct Case {
    const char* name;
    std::vector<Event> events;
    std::function<void(OptionTexts&)> options;
    // Rows that expect no question use cancel, so a question asked by mistake would also keep the
    // playback from starting.
    PlayAnswer answer;
    std::function<void(Rig&)> while_asked;  // what comes while the box is open
    // Whole texts in the order asked; empty means Play must not ask.
    std::vector<std::string> questions;
    bool plays;
};

// BOTH_MONITORS has three of its five events at x -900, hence "3 of 5". With movement off its one
// move drops out of both numbers: "2 of 4".
const char BOTH_ON_ONE[] =
    "3 of 5 clicks and moves of this recording lie outside the screens connected now (x -900, y 500). Windows would "
    "move them to the nearest screen edge. Connect the screens it was recorded on, or play anyway.";

// The F8 and Esc rows answer play on purpose: only the key can then be what keeps the playback
// from starting.
const Case CASES[] = {
    {"wholly on today's screens: no question", ON_SCREEN, {}, PlayAnswer::cancel, {}, {}, true},
    {"beyond them, Cancel: nothing starts", BOTH_MONITORS, {}, PlayAnswer::cancel, {}, {BOTH_ON_ONE}, false},
    {"beyond them, Play anyway: the countdown starts", BOTH_MONITORS, {}, PlayAnswer::play, {}, {BOTH_ON_ONE}, true},
    {"moves outside with movement off: no question", MOVES_OFF_SCREEN, [](OptionTexts& o) { o.move = false; },
     PlayAnswer::cancel, {}, {}, true},
    {"movement off counts the clicks alone", BOTH_MONITORS, [](OptionTexts& o) { o.move = false; },
     PlayAnswer::cancel, {},
     {"2 of 4 clicks of this recording lie outside the screens connected now (x -900, y 500). Windows would move "
      "them to the nearest screen edge. Connect the screens it was recorded on, or play anyway."},
     false},
    {"fixed interval over the recording is checked too", BOTH_MONITORS, [](OptionTexts& o) { o.fixed = true; },
     PlayAnswer::cancel, {}, {BOTH_ON_ONE}, false},
    {"the auto-clicker with nothing recorded: no question", {}, [](OptionTexts& o) { o.fixed = true; },
     PlayAnswer::cancel, {}, {}, true},
    {"F8 while asked answers Cancel", BOTH_MONITORS, {}, PlayAnswer::play,
     [](Rig& t) { t.hotkey(Command::stop); }, {BOTH_ON_ONE}, false},
    {"Esc while asked answers Cancel", BOTH_MONITORS, {}, PlayAnswer::play,
     [](Rig& t) { t.hotkey(Command::abort); }, {BOTH_ON_ONE}, false},
    {"F7 while asked neither asks again nor starts", BOTH_MONITORS, {}, PlayAnswer::cancel,
     [](Rig& t) {
         // Both ways to Play are tried, the hotkey and the button, and the list of questions must
         // still hold just one.
         t.hotkey(Command::play);
         t.app->on_button(ButtonId::play);
     },
     {BOTH_ON_ONE}, false},
    {"F6 while asked starts no recording", BOTH_MONITORS, {}, PlayAnswer::play,
     [](Rig& t) {
         t.hotkey(Command::record);
         EXPECT_FALSE(t.app->recorder().recording());
     },
     {BOTH_ON_ONE}, true},
    {"a monitor connected while asked changes nothing: the answer is about what was asked", BOTH_MONITORS, {},
     PlayAnswer::play, [](Rig& t) { t.mouse.set_monitors({{-1920, 0, 0, 1080}, {0, 0, 1920, 1080}}); },
     {BOTH_ON_ONE}, true},
};

TEST(AppScreens, PlayAsksBeforeTheCountdownExactlyWhenTheRecordingReachesBeyondTheScreens) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so questions, sends and looks start from nothing.
        Rig rig;
        FakeView& view = rig.view;
        FakeMouseOs& mouse = rig.mouse;
        std::unique_ptr<App>& app = rig.app;
        app->recording().replace(c.events);
        // An empty std::function throws when called, so rows without a change to the options are
        // skipped here.
        if (c.options) c.options(view.options);
        view.play_answer = c.answer;
        // Runs inside toggle_play, while the question is open, which is how a row's hotkeys arrive
        // in the middle of it.
        view.on_box = [&] {
            if (c.while_asked) c.while_asked(rig);
        };
        // Only the difference is checked below, so reads made before Play do not count.
        const int reads = mouse.monitor_reads();
        app->toggle_play();
        view.on_box = nullptr;
        EXPECT_EQ(view.play_questions, c.questions);
        // Must come before stop_all and tick, which would put the Play label back and make a
        // started playback look as if it never began.
        EXPECT_EQ(rig.started(), c.plays);
        // The monitors are read once per Play, and not at all for the auto-clicker.
        EXPECT_EQ(mouse.monitor_reads() - reads, c.events.empty() ? 0 : 1);
        EXPECT_TRUE(view.info_boxes.empty());
        app->stop_all();
        ASSERT_TRUE(app->player().wait_idle(5.0));
        app->tick();
        // A started player sends from its own thread and may have clicked before stop_all reached
        // it, so sends are checked only where nothing may start.
        if (!c.plays) {
            EXPECT_EQ(mouse.sends(), 0);
            EXPECT_EQ(view.status, IDLE_STATUS);
        }
    }
}

TEST(AppScreens, ACloseWhileAskedWaitsForTheAnswer) {
    Rig rig;
    rig.app->recording().replace(BOTH_MONITORS);
    rig.view.play_answer = PlayAnswer::cancel;
    // This close comes from within the question. It is neither carried out nor remembered:
    // destroys is still 0 after the answer.
    rig.view.on_box = [&] { rig.app->quit(); };
    rig.app->toggle_play();
    EXPECT_EQ(rig.view.play_questions.size(), 1u);
    EXPECT_EQ(rig.view.destroys, 0);
    EXPECT_EQ(rig.app->phase(), Phase::idle);
    // Asked again once nothing is open, it closes.
    rig.view.on_box = nullptr;
    rig.app->quit();
    EXPECT_EQ(rig.view.destroys, 1);
}

// The question was about the recording as it was: a Load that lands meanwhile ends it, and what was
// loaded is what the next Play looks at.
TEST(AppScreens, ALoadThatLandsWhileAskedEndsTheQuestionAsCancel) {
    Rig rig;
    // Both events are at 1, 2, inside the one monitor, so once loaded this recording needs no
    // question.
    rig.files.files["/r/here.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [1.0, "lu", 1, 2, 0]]})";
    rig.app->recording().replace(BOTH_MONITORS);
    auto gate = std::make_shared<Gate>();
    rig.files.on_read = [wait = gate->at_player()] { wait(); };
    rig.view.open_answer = "/r/here.json";
    rig.app->load();
    // The worker is now held in its read, so the load is surely still in flight when Play asks.
    ASSERT_TRUE(gate->wait_reached());
    // Play is the answer given, so the playback not starting shows that the landed load overrides
    // it.
    rig.view.play_answer = PlayAnswer::play;
    rig.view.on_box = [&] {
        gate->release();
        // No message loop runs here, so the wakes that apply the worker's result are called by
        // hand until it has landed, all before the box returns its answer.
        ASSERT_TRUE(eventually([&] {
            rig.app->on_wake();
            return !rig.app->file_work().busy();
        }));
    };
    rig.app->toggle_play();
    rig.view.on_box = nullptr;
    EXPECT_EQ(rig.view.play_questions.size(), 1u);
    EXPECT_EQ(rig.view.status, "Loaded here.json");
    EXPECT_FALSE(rig.started());
    EXPECT_EQ(rig.mouse.sends(), 0);
    rig.app->toggle_play();
    // Still one: the second Play looked at the loaded events, not at those the first question was
    // about.
    EXPECT_EQ(rig.view.play_questions.size(), 1u);
    EXPECT_TRUE(rig.started());
    rig.app->stop_all();
    EXPECT_TRUE(rig.app->player().wait_idle(5.0));
}

}  // namespace
}  // namespace quorvel
