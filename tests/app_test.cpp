#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "app/look.h"
#include "app/options.h"
#include "app/window_table.h"
#include "eventually.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_view.h"
#include "gate.h"
#include "hotkeys/hotkeys.h"
#include "model/recording.h"
#include "model/recording_file.h"
#include "os/mouse_output.h"
#include "player/player.h"
#include "recorder/capture.h"
#include "recorder/recorder.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// The controller with every seam faked; the player runs on virtual time, so a playback started
// here finishes (or is stopped) without real waiting.
class AppTest : public ::testing::Test, public FakePlatform {
public:  // for the cases' tables, whose steps take the fixture
    FakeView view;
    std::unique_ptr<App> app;

    void SetUp() override { app = std::make_unique<App>(view, platform); }

    void record_clicks(int clicks) {
        app->toggle_record();
        ASSERT_TRUE(hooks.wait_for_hook(2s));
        for (int i = 0; i < clicks; ++i) {
            hooks.inject(wm::LBUTTONDOWN, {10 + i, 20});
            hooks.inject(wm::LBUTTONUP, {10 + i, 20});
        }
        app->toggle_record();
    }

    void record_and_save() {
        record_clicks(1);
        view.save_answer = "/r/saved.json";
        app->save();
        finish_file_work();
    }

    // Ticks until the player has finished and its "done" has been shown.
    void finish_playback() {
        ASSERT_TRUE(app->player().wait_idle(5.0));
        app->tick();
    }

    // Runs the wakes the file worker asks for until its outcome has been applied.
    void finish_file_work() {
        for (int i = 0; i < 2000 && app->file_work().busy(); ++i) {
            app->on_wake();
            if (app->file_work().busy()) std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(app->file_work().busy()) << "the file work never finished";
    }

    ButtonLook look(ButtonId id) { return view.looks[id]; }
};

TEST_F(AppTest, ConstructionListensToTheViewAndSchedulesTheFirstTickWithoutRunningIt) {
    EXPECT_EQ(view.listener, app.get());
    EXPECT_EQ(view.scheduled, std::vector<int>{60});
    EXPECT_EQ(view.status, IDLE_STATUS);
    EXPECT_EQ(files.created, std::vector<std::string>{"/opt/quorvel/recordings"});
    app->tick();
    EXPECT_EQ(view.scheduled, (std::vector<int>{60, 60}));
    app.reset();
    EXPECT_EQ(view.listener, nullptr);  // nothing the window hears later reaches a controller gone
}

// The window is shown before the controller starts, made as it would first look: were the two to
// differ, a button would be painted enabled and then muted (or the other way) at every start.
TEST_F(AppTest, TheWindowIsMadeWithTheButtonsTheControllerFirstMutes) {
    for (ButtonId id : table_buttons())
        EXPECT_EQ(view.disabled.at(id), muted_at_rest(id)) << "button " << static_cast<int>(id);
}

TEST_F(AppTest, RecordTogglesBothLooksAndReportsTheCount) {
    app->toggle_record();
    EXPECT_EQ(look(ButtonId::record), (ButtonLook{RECORDING_LABEL, Tone::active}));
    EXPECT_EQ(view.status, RECORDING_STATUS);
    EXPECT_EQ(view.status_tone, Tone::active);
    ASSERT_TRUE(hooks.wait_for_hook(2s));
    hooks.inject(wm::LBUTTONDOWN, {5, 6});
    hooks.inject(wm::LBUTTONUP, {5, 6});
    hooks.inject(wm::MOUSEWHEEL, {5, 6}, 0xFF880000u);
    app->tick();  // the info line counts up while recording
    EXPECT_EQ(view.info, info_text(app->recording().summary()));
    EXPECT_EQ(view.info.rfind("3 events · 1 clicks · ", 0), 0u) << view.info;
    // Input after the last count: when the status says the recording is over, the info line already
    // counts it, as a reader of the window sees the status first.
    hooks.inject(wm::LBUTTONDOWN, {7, 8});
    hooks.inject(wm::LBUTTONUP, {7, 8});
    std::string info_beside_the_end;
    view.on_status = [&] { info_beside_the_end = view.info; };
    app->toggle_record();
    view.on_status = nullptr;
    EXPECT_EQ(look(ButtonId::record), (ButtonLook{RECORD_LABEL, Tone::idle}));
    EXPECT_EQ(view.status, "Recorded 5 events");
    EXPECT_EQ(info_beside_the_end, info_text(app->recording().summary()));
    EXPECT_EQ(info_beside_the_end.rfind("5 events · 2 clicks · ", 0), 0u) << info_beside_the_end;
    EXPECT_EQ(view.status_tone, Tone::success);
    EXPECT_EQ(hooks.hooks_now(), 0);
    EXPECT_EQ(view.title_states, (std::vector<std::string>{"Recording", ""}));
}

// What a command did, as a user would see it.
struct Seen {
    int destroys, questions, save_dialogs, open_dialogs, boxes, stops;
    Phase phase;
    std::string status;
};

Seen seen(AppTest& t) {
    return {t.view.destroys, static_cast<int>(t.view.questions.size()), t.view.save_dialogs, t.view.open_dialogs,
            static_cast<int>(t.view.info_boxes.size() + t.view.error_boxes.size()), t.waiter.interrupts(),
            t.app->phase(), t.view.status};
}

std::string what_it_did(const Seen& before, const Seen& after) {
    if (after.destroys > before.destroys) return "closes";
    std::vector<std::string> parts;
    if (before.phase == Phase::playing && after.stops > before.stops) parts.emplace_back("stops the playback");
    if (after.questions > before.questions) parts.emplace_back("asks");
    if (after.save_dialogs > before.save_dialogs) parts.emplace_back("save dialog");
    if (after.open_dialogs > before.open_dialogs) parts.emplace_back("open dialog");
    if (after.boxes > before.boxes) parts.emplace_back("box");
    if (after.phase != before.phase) parts.push_back("-> " + std::string(phase_name(after.phase)));
    if (parts.empty() && after.status != before.status) parts.push_back("\"" + after.status + "\"");
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
    return joined.empty() ? "nothing" : joined;
}

// The controller's whole behaviour in one place: every phase (with the file work beside it) and
// every command, what the command does there, whether the rule lets it act, and that its control
// looks muted exactly where the rule refuses. The questions are answered Cancel and the dialogs
// cancelled, unless a row says otherwise.
TEST_F(AppTest, EveryCommandInEveryPhaseDoesWhatTheRuleSaysAndLooksMutedWhereItDoesNothing) {
    using enum AppCommand;
    constexpr AppCommand COMMANDS[] = {record, play, stop, abort, save, load, clear, close, load_result, save_result};
    const std::map<AppCommand, ButtonId> BUTTON_OF{{record, ButtonId::record}, {play, ButtonId::play},
                                                   {stop, ButtonId::stop},     {save, ButtonId::save},
                                                   {load, ButtonId::load},     {clear, ButtonId::clear}};
    struct Cell {
        bool may;
        const char* does;  // nothing: a result that cannot come in this phase, whose verdict alone is checked
    };
    const Cell REFUSED{false, "nothing"};
    const Cell NO_JOB{true, nullptr};  // a result with no file work in flight: the verdict alone
    const Cell NO_JOB_REFUSED{false, nullptr};
    // Runs `act` once, from within the next modal call that `hook` stands for.
    const auto once_inside = [](std::function<void()>& hook, const std::function<void()>& act) {
        hook = [&hook, &act] {
            const std::function<void()>& run = act;  // outlives this closure, which the next line ends
            hook = nullptr;
            run();
        };
    };
    // Brings the controller to its phase and runs `act` there: from within the question or the
    // dialog for the phases that hold one open. Whatever it leaves running, it ends.
    using Run = std::function<void(AppTest&, const std::function<void()>& act)>;
    struct Row {
        const char* name;
        Phase phase;
        Run run;
        Cell cells[std::size(COMMANDS)];
    };
    files.files["/r/big.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [1.0, "lu", 1, 2, 0]]})";
    std::function<void()> finish_job;  // lets the file work in flight end, and takes its result
    const auto hold_file_work = [&](std::function<void()>& hook) {
        auto gate = std::make_shared<Gate>();
        hook = [gate, wait = gate->at_player()] { wait(); };
        finish_job = [this, gate] {
            gate->release();
            finish_file_work();
        };
        return gate;
    };
    const Row rows[] = {
        {"idle, nothing recorded", Phase::idle, [](AppTest&, auto& act) { act(); },
         {{true, "-> recording"}, {true, "box"}, REFUSED, REFUSED, {false, "box"},
          {true, "open dialog"}, REFUSED, {true, "closes"}, NO_JOB, NO_JOB}},
        {"idle, a recording no file holds", Phase::idle,
         [](AppTest& t, auto& act) {
             t.record_clicks(1);
             act();
             if (t.app->phase() == Phase::playing) t.finish_playback();
         },
         {{true, "-> recording"}, {true, "-> playing"}, REFUSED, REFUSED, {true, "save dialog"},
          {true, "asks"}, {true, "asks"}, {true, "asks"}, NO_JOB, NO_JOB}},
        {"recording", Phase::recording,
         [](AppTest& t, auto& act) {
             t.app->toggle_record();
             ASSERT_TRUE(t.hooks.wait_for_hook(2s));
             t.hooks.inject(wm::LBUTTONDOWN, {1, 1});
             act();
         },
         {{true, "-> idle"}, REFUSED, {true, "-> idle"}, REFUSED, {false, "box"},
          {false, "box"}, REFUSED, {true, "asks, -> idle"}, NO_JOB_REFUSED, NO_JOB}},
        {"playing", Phase::playing,
         [](AppTest& t, auto& act) {
             t.record_clicks(1);
             std::atomic<bool> held{false};
             t.waiter.at(0.5, [&] {
                 held = true;
                 t.waiter.hold_until_stopped(10.0);
             });
             t.app->toggle_play();
             ASSERT_TRUE(eventually([&] { return held.load(); }));
             act();
             t.app->player().stop();
             t.finish_playback();
         },
         {REFUSED, {true, "stops the playback"}, {true, "stops the playback"},
          {true, "stops the playback"}, {true, "save dialog"}, {true, "stops the playback, asks, -> idle"},
          REFUSED, {true, "stops the playback, asks, -> idle"}, NO_JOB, NO_JOB}},
        {"asking (the close's question is open)", Phase::asking,
         [&](AppTest& t, auto& act) {
             t.record_clicks(1);
             once_inside(t.view.on_box, act);
             t.app->quit();
         },
         {REFUSED, REFUSED, REFUSED, REFUSED, REFUSED,
          REFUSED, REFUSED, REFUSED, NO_JOB_REFUSED, NO_JOB_REFUSED}},
        {"asking before play (the recording reaches beyond the screens)", Phase::asking_play,
         [&](AppTest& t, auto& act) {
             t.app->recording().replace(
                 {make_event(0.0, Kind::left_down, -5, 5), make_event(0.1, Kind::left_up, -5, 5)});
             once_inside(t.view.on_box, act);
             t.app->toggle_play();
         },
         {REFUSED, REFUSED, {true, "-> idle"}, {true, "-> idle"}, REFUSED,
          REFUSED, REFUSED, REFUSED, NO_JOB, NO_JOB}},
        {"saving first (the question's Save dialog is open)", Phase::saving_first,
         [&](AppTest& t, auto& act) {
             t.record_clicks(1);
             t.view.close_answer = CloseAnswer::save;
             once_inside(t.view.on_dialog, act);
             t.app->quit();
         },
         {REFUSED, REFUSED, REFUSED, REFUSED, REFUSED,
          REFUSED, REFUSED, REFUSED, NO_JOB_REFUSED, NO_JOB}},
        {"saving first (the close waits for its save)", Phase::saving_first,
         [&](AppTest& t, auto& act) {
             t.record_clicks(1);
             t.view.close_answer = CloseAnswer::save;
             t.view.save_answer = "/r/first.json";
             auto gate = hold_file_work(t.files.on_write);
             t.app->quit();
             ASSERT_TRUE(gate->wait_reached());
             act();
             gate->release();
         },
         {REFUSED, REFUSED, REFUSED, REFUSED, REFUSED,
          REFUSED, REFUSED, REFUSED, NO_JOB_REFUSED, {true, "closes"}}},
        {"idle, loading beside a recording no file holds", Phase::idle,
         [&](AppTest& t, auto& act) {
             t.record_clicks(1);
             t.view.close_answer = CloseAnswer::discard;
             t.view.open_answer = "/r/big.json";
             auto gate = hold_file_work(t.files.on_read);
             t.app->load();
             ASSERT_TRUE(gate->wait_reached());
             t.view.close_answer = CloseAnswer::cancel;
             t.view.open_answer.reset();
             act();
             if (t.app->phase() == Phase::playing) t.finish_playback();
             gate->release();
         },
         {{true, "box"}, {true, "-> playing"}, REFUSED, REFUSED, {true, "box"}, {true, "box"},
          {true, "box"}, {true, "asks"}, {true, "\"Loaded big.json\""}, NO_JOB}},
        {"idle, saving", Phase::idle,
         [&](AppTest& t, auto& act) {
             t.record_clicks(1);
             t.view.save_answer = "/r/macro.json";
             auto gate = hold_file_work(t.files.on_write);
             t.app->save();
             ASSERT_TRUE(gate->wait_reached());
             t.view.save_answer.reset();
             act();
             if (t.app->phase() == Phase::playing) t.finish_playback();
             gate->release();
             t.finish_file_work();
         },
         {{true, "box"}, {true, "-> playing"}, REFUSED, REFUSED, {true, "box"}, {true, "box"},
          {true, "box"}, {true, "-> saving first"}, NO_JOB, {true, "\"Saved macro.json\""}}},
        {"closed", Phase::closed,
         [](AppTest& t, auto& act) {
             t.record_and_save();
             t.app->quit();
             act();
         },
         {REFUSED, REFUSED, REFUSED, REFUSED, REFUSED,
          REFUSED, REFUSED, REFUSED, NO_JOB_REFUSED, NO_JOB_REFUSED}},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < std::size(COMMANDS); ++i) {
            const AppCommand command = COMMANDS[i];
            const Cell& cell = row.cells[i];
            SCOPED_TRACE(std::string(row.name) + " × " + std::string(command_name(command)));
            view.on_box = nullptr;
            view.on_dialog = nullptr;
            view.close_answer = CloseAnswer::cancel;
            view.save_answer.reset();
            view.open_answer.reset();
            // The workers are out of the file system once the controller has gone, and only then
            // are their gates let go.
            app.reset();
            files.on_read = nullptr;
            files.on_write = nullptr;
            finish_job = nullptr;
            app = std::make_unique<App>(view, platform);
            bool acted = false;
            row.run(*this, [&] {
                acted = true;
                EXPECT_EQ(app->phase(), row.phase);
                EXPECT_EQ(app->may(command), cell.may);
                // A closed window has no look left.
                const auto button = BUTTON_OF.find(command);
                if (button != BUTTON_OF.end() && row.phase != Phase::closed) {
                    EXPECT_EQ(view.disabled[button->second], !cell.may) << "muted where it does nothing";
                }
                if (!cell.does) return;
                const Seen before = seen(*this);
                switch (command) {
                case record: app->on_button(ButtonId::record); break;
                case play: app->on_button(ButtonId::play); break;
                case stop: app->on_button(ButtonId::stop); break;
                case abort:
                    app->cmd_q().put(Command::abort);
                    app->on_commands();
                    break;
                case save: app->on_button(ButtonId::save); break;
                case load: app->on_button(ButtonId::load); break;
                case clear: app->on_button(ButtonId::clear); break;
                case close: app->quit(); break;
                case load_result:
                case save_result:
                    ASSERT_TRUE(finish_job) << "no file work in flight";
                    finish_job();
                    break;
                }
                EXPECT_EQ(what_it_did(before, seen(*this)), cell.does);
            });
            EXPECT_TRUE(acted);
        }
    }
}

TEST_F(AppTest, AClickOnOurOwnWindowEndsTheRecordingWithoutBeingPartOfIt) {
    hooks.set_own_windows({{{0, 0}, 400, 300}});
    app->toggle_record();
    ASSERT_TRUE(hooks.wait_for_hook(2s));
    hooks.inject(wm::LBUTTONDOWN, {500, 20});
    hooks.inject(wm::LBUTTONUP, {500, 20});
    hooks.inject(wm::LBUTTONDOWN, {100, 50});  // the Stop button
    hooks.inject(wm::LBUTTONUP, {100, 50});
    app->on_button(ButtonId::stop);
    EXPECT_EQ(view.status, "Recorded 2 events");
    EXPECT_EQ(view.info.rfind("2 events · 1 clicks · ", 0), 0u) << view.info;
}

TEST_F(AppTest, RecordingNothingLeavesTheInfoLineEmpty) {
    app->toggle_record();
    app->toggle_record();
    EXPECT_EQ(view.status, "Recorded 0 events");
    EXPECT_EQ(view.info, NO_RECORDING_INFO);
}

TEST_F(AppTest, InfoLineAfterTheRecordingStopsNoLongerChanges) {
    record_clicks(1);
    std::string shown = view.info;
    app->tick();
    EXPECT_EQ(view.info, shown);
}

TEST(InfoText, FormatsCountsAndOneDecimal) {
    EXPECT_EQ(info_text({}), NO_RECORDING_INFO);
    EXPECT_EQ(info_text({12, 3, 4.25}), "12 events · 3 clicks · 4.2 s");
    EXPECT_EQ(info_text({1, 0, 0.0}), "1 events · 0 clicks · 0.0 s");
    EXPECT_EQ(info_text({2, 1, 0.35}), "2 events · 1 clicks · 0.3 s");  // 0.35 lies below 0.35
}

TEST(InfoText, ShowsADurationAsPrintfDoesUpToABillionSecondsAndAsAPowerOfTenBeyond) {
    // Times this long load from a file; 309 digits would read as nothing to a person.
    struct Case {
        double duration;
        std::string shown;
    };
    const Case cases[] = {
        {999999999.94, "999999999.9"},
        {1e9, "1.0e9"},
        {9.96e15, "1.0e16"},  // the mantissa's rounding carries into the exponent
        {1e62, "1.0e62"},
        {-DBL_MAX, "-1.8e308"},
        {DBL_MAX, "1.8e308"},
        {2.5e-300, "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(info_text({1, 1, c.duration}), "1 events · 1 clicks · " + c.shown + " s");
    EXPECT_EQ(speed_label(1e300).size(), 301u + 3 + std::string("×").size());
}

TEST(SpeedLabel, ShowsTwoDecimalsAndTheTimesSign) {
    EXPECT_EQ(speed_label(1.0), "1.00×");
    EXPECT_EQ(speed_label(1.25), "1.25×");
    EXPECT_EQ(speed_label(0.25), "0.25×");
    EXPECT_EQ(speed_label(20.0), "20.00×");
}

TEST_F(AppTest, HookFailureReturnsTheWindowToIdleWithTheReason) {
    hooks.fail_install(5);
    app->toggle_record();
    ASSERT_TRUE(eventually([&] { return !app->recorder().recording(); }));
    // The box is modal: the next tick must already be due while it is open, or the window would
    // stop showing statuses behind it.
    const std::size_t ticks = view.scheduled.size();
    std::size_t scheduled_in_box = 0;
    view.on_box = [&] { scheduled_in_box = view.scheduled.size() - ticks; };
    app->tick();
    EXPECT_EQ(scheduled_in_box, 1u);
    EXPECT_EQ(look(ButtonId::record), (ButtonLook{RECORD_LABEL, Tone::idle}));
    EXPECT_EQ(view.error_boxes, std::vector<std::string>{"Could not install the mouse hook (error 5)."});
    EXPECT_EQ(view.status, IDLE_STATUS);
    EXPECT_EQ(view.status_tone, Tone::idle);
    app->tick();
    EXPECT_EQ(view.error_boxes.size(), 1u);
}

TEST_F(AppTest, RecordPressedAfterTheRecordingFailedOnItsOwnShowsWhyAndStartsNoOther) {
    // The hook could not be installed and no tick has noticed yet: the press meant to stop the
    // recording the window still shows, and must not empty it for a new one.
    hooks.fail_install(5);
    app->toggle_record();
    ASSERT_TRUE(eventually([&] { return !app->recorder().recording(); }));
    app->toggle_record();
    EXPECT_EQ(view.error_boxes, std::vector<std::string>{"Could not install the mouse hook (error 5)."});
    EXPECT_FALSE(app->recorder().recording());
    EXPECT_EQ(hooks.installs(), 0);
    EXPECT_EQ(look(ButtonId::record), (ButtonLook{RECORD_LABEL, Tone::idle}));
}

TEST_F(AppTest, PlayWithNothingRecordedExplainsInRecordedModeAndAutoClicksInFixedMode) {
    app->toggle_play();
    EXPECT_EQ(view.info_boxes, std::vector<std::string>{NOTHING_RECORDED});
    EXPECT_FALSE(app->player().playing());
    view.options.fixed = true;
    app->toggle_play();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{STOP_LABEL, Tone::warning}));
    finish_playback();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{PLAY_LABEL, Tone::idle}));
    EXPECT_EQ(view.status, IDLE_STATUS);
    auto sent = mouse.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].input.dwFlags & mouseeventf::LEFTDOWN, mouseeventf::LEFTDOWN);
}

TEST_F(AppTest, PlayWhenEveryEventWouldBeSkippedExplainsAndDoesNotStart) {
    app->recording().replace({make_event(0.1, Kind::move, 1, 1), make_event(0.2, Kind::move, 2, 2)});
    view.options.move = false;
    for (bool fixed : {false, true}) {
        view.options.fixed = fixed;
        app->toggle_play();
        EXPECT_FALSE(app->player().playing());
        EXPECT_EQ(view.looks.count(ButtonId::play), 0u);  // never given its playing look
    }
    EXPECT_EQ(view.info_boxes, std::vector<std::string>(2, NOTHING_TO_REPLAY));
    EXPECT_EQ(view.status, IDLE_STATUS);
    // With the moves replayed the same recording plays.
    view.options.move = true;
    app->toggle_play();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{STOP_LABEL, Tone::warning}));
    finish_playback();
    EXPECT_EQ(mouse.sent().size(), 2u);
}

TEST_F(AppTest, PlaybackShowsEveryStatusInOrderAndEndsIdle) {
    record_clicks(1);
    view.statuses.clear();
    view.title_states.clear();
    view.options.repeat = "2";
    app->toggle_play();
    finish_playback();
    EXPECT_EQ(view.statuses,
              (std::vector<std::string>{std::string("Starting in 3…") + COUNTDOWN_HINT,
                                        std::string("Starting in 2…") + COUNTDOWN_HINT,
                                        std::string("Starting in 1…") + COUNTDOWN_HINT, "Playing — pass 1 of 2",
                                        "Playing — pass 2 of 2", IDLE_STATUS}));
    EXPECT_EQ(view.status_tone, Tone::idle);
    // The title says the same where a covered window can still be seen, and nothing at rest.
    EXPECT_EQ(view.title_states, (std::vector<std::string>{"Starting", "Starting in 3…", "Starting in 2…",
                                                           "Starting in 1…", "Playing pass 1 of 2",
                                                           "Playing pass 2 of 2", ""}));
}

// The status line's colour in each state, as the window draws it from the tone it is handed: red while
// recording, amber in the countdown, green once recorded and while playing, grey at rest.
TEST_F(AppTest, TheStatusLineIsRedRecordingAmberCountingDownGreenRecordedOrPlayingAndGreyAtRest) {
    using namespace ui::theme;
    std::vector<std::pair<std::string, Color>> shown;
    view.on_status = [&] { shown.emplace_back(view.status, status_ink(view.status_tone)); };
    record_clicks(1);
    app->toggle_play();
    finish_playback();
    const std::string hint(COUNTDOWN_HINT);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, Color>>{{RECORDING_STATUS, RED},
                                                                  {"Recorded 2 events", GREEN},
                                                                  {"Starting in 3\u2026" + hint, AMBER},
                                                                  {"Starting in 2\u2026" + hint, AMBER},
                                                                  {"Starting in 1\u2026" + hint, AMBER},
                                                                  {"Playing \u2014 pass 1 of 1", GREEN},
                                                                  {IDLE_STATUS, INK3}}));
}

TEST_F(AppTest, PlayDuringAPlaybackStopsIt) {
    record_clicks(1);
    Gate countdown;
    waiter.at(1.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    app->toggle_play();  // pressed again during the countdown
    countdown.release();
    finish_playback();
    EXPECT_TRUE(mouse.sent().empty());
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{PLAY_LABEL, Tone::idle}));
    EXPECT_EQ(view.status, IDLE_STATUS);
}

TEST_F(AppTest, RecordingAndPlayingExcludeEachOther) {
    record_clicks(1);
    app->toggle_record();  // recording again
    app->toggle_play();
    EXPECT_FALSE(app->player().playing());
    EXPECT_TRUE(view.info_boxes.empty());
    app->stop_all();  // Stop ends the recording as Record would
    EXPECT_FALSE(app->recorder().recording());
    EXPECT_EQ(view.status, "Recorded 0 events");

    record_clicks(1);
    Gate countdown;
    waiter.at(0.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    app->toggle_record();  // Record during a playback does nothing
    EXPECT_FALSE(app->recorder().recording());
    countdown.release();
    finish_playback();
    EXPECT_EQ(app->recording().summary().events, 2u);
}

TEST_F(AppTest, StaleDoneDoesNotResetANewerPlayback) {
    record_clicks(1);
    app->toggle_play();
    finish_playback();
    Gate countdown;
    waiter.at(waiter.now() + 1.0, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    StatusMessage late;  // the first playback's "done", arriving late
    late.type = StatusMessage::Type::done;
    late.playback = 1;
    app->status_q().put(late);
    app->tick();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{STOP_LABEL, Tone::warning}));
    EXPECT_EQ(view.status, std::string("Starting in 3…") + COUNTDOWN_HINT);
    countdown.release();
    finish_playback();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{PLAY_LABEL, Tone::idle}));
}

TEST_F(AppTest, OnlyTheCountdownIsToldHowToCancel) {
    // The hint goes with the countdown's steps, not with their warning tone.
    record_clicks(1);
    Gate countdown;
    waiter.at(waiter.now() + 0.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    app->tick();
    EXPECT_EQ(view.status, std::string("Starting in 3\u2026") + COUNTDOWN_HINT);
    StatusMessage warning;
    warning.text = "Windows holds the input back";
    warning.tone = Tone::warning;
    warning.playback = 1;
    app->status_q().put(warning);
    app->tick();
    EXPECT_EQ(view.status, "Windows holds the input back");
    EXPECT_EQ(view.status_tone, Tone::warning);
    countdown.release();
    finish_playback();
}

TEST_F(AppTest, UntilItsDoneIsShownAPlaybackKeepsRecordAndPlayAway) {
    // A recording that ends with a click on Record or Play replays that click as the player ends.
    record_clicks(1);
    app->toggle_play();
    ASSERT_TRUE(app->player().wait_idle(5.0));  // finished, its "done" not yet shown
    app->toggle_record();
    EXPECT_FALSE(app->recorder().recording());
    app->toggle_play();
    EXPECT_FALSE(app->player().playing());
    app->tick();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{PLAY_LABEL, Tone::idle}));
    EXPECT_EQ(app->recording().summary().events, 2u);
    app->toggle_record();
    EXPECT_TRUE(app->recorder().recording());
}

TEST_F(AppTest, APlayersStatusWakesTheWindowAndShowsWithoutWaitingForTheTick) {
    record_clicks(1);
    // Held inside the countdown's first second, once "Starting in 3…" is queued.
    Gate countdown;
    waiter.at(waiter.now() + 0.5, countdown.at_player());
    const int wakes = view.wakes;
    app->toggle_play();
    ASSERT_TRUE(eventually([&] { return view.wakes > wakes; }));
    const std::size_t ticks = view.scheduled.size();
    app->on_wake();
    EXPECT_EQ(view.status, std::string("Starting in 3\u2026") + COUNTDOWN_HINT);
    EXPECT_EQ(view.scheduled.size(), ticks);
    countdown.release();
    finish_playback();
}

TEST_F(AppTest, CommandsAloneRunTheHotkeysAndLeaveTheStatusesForLater) {
    record_clicks(1);
    Gate countdown;
    waiter.at(waiter.now() + 0.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());  // "Starting in 3…" waits in the queue
    app->cmd_q().put(Command::stop);
    app->on_commands();
    EXPECT_EQ(view.status, "Recorded 2 events") << "a status was shown";
    countdown.release();
    finish_playback();
    EXPECT_TRUE(mouse.sent().empty()) << "the stop did not reach the player";
    EXPECT_EQ(view.status, IDLE_STATUS);
}

TEST_F(AppTest, AHotkeyWakesTheWindowAndRunsWithoutWaitingForTheTick) {
    keys.press(VK("F6"));
    ASSERT_TRUE(eventually([&] { return view.wakes > 0; }));
    std::size_t ticks = view.scheduled.size();
    app->on_wake();
    EXPECT_TRUE(app->recorder().recording());
    EXPECT_EQ(view.scheduled.size(), ticks);  // the tick keeps its own schedule
}

TEST_F(AppTest, HotkeyCommandsRunInTheTickInQueueOrder) {
    record_clicks(1);
    // F7 and then F8 or Esc in one poll: the playback starts and is stopped in its countdown.
    // Virtual time would let the player run ahead of the tick, so it is held within its first second.
    for (Command stop : {Command::stop, Command::abort}) {
        SCOPED_TRACE(command_name(stop));
        Gate countdown;
        waiter.at(waiter.now() + 0.5, countdown.at_player());
        app->cmd_q().put(Command::play);
        app->cmd_q().put(stop);
        app->tick();
        countdown.release();
        finish_playback();
        EXPECT_TRUE(mouse.sent().empty());
        EXPECT_EQ(view.status, IDLE_STATUS);
    }

    app->cmd_q().put(Command::record);
    app->cmd_q().put(Command::abort);  // Esc leaves a recording alone
    app->tick();
    EXPECT_TRUE(app->recorder().recording());
    app->cmd_q().put(Command::record);
    app->tick();
    EXPECT_FALSE(app->recorder().recording());
}

TEST_F(AppTest, AStopKeyEndsAPlaybackFromTheHotkeysThreadWhileTheWindowThreadIsHeld) {
    // Nobody runs a tick or a wake here: the test thread stands for a window thread held by
    // something long. The key alone must end the wait the player is in.
    record_clicks(1);
    for (int vk : {VK("F8"), VK("ESC")}) {
        SCOPED_TRACE(vk);
        std::atomic<bool> in_wait{false};
        std::atomic<bool> interrupted{false};
        waiter.at(waiter.now() + 0.5, [&] {
            in_wait = true;
            interrupted = waiter.hold_until_interrupted(10.0);
        });
        app->toggle_play();
        for (int i = 0; i < 10000 && !in_wait; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(in_wait);
        keys.press(vk);
        ASSERT_TRUE(app->player().wait_idle(30.0));
        EXPECT_TRUE(interrupted);
        keys.release(vk);
        // The window still takes the command, and shows the playback's end.
        app->tick();
        EXPECT_EQ(look(ButtonId::play), (ButtonLook{PLAY_LABEL, Tone::idle}));
        EXPECT_EQ(view.status, IDLE_STATUS);
    }
    EXPECT_TRUE(mouse.sent().empty());
}

TEST_F(AppTest, ALoadRunsOffTheWindowThreadSaysWhatItDoesAndRefusesWhatWouldConflict) {
    record_and_save();  // Save and Clear have something to act on, and Load nothing to ask about
    view.statuses.clear();
    files.files["/r/big.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [1.0, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/big.json";
    Gate reading;
    files.on_read = reading.at_player();
    app->load();
    ASSERT_TRUE(reading.wait_reached());
    EXPECT_EQ(view.status, "Loading big.json\u2026");
    EXPECT_EQ(view.status_tone, Tone::warning);
    // The window goes on: the tick runs, and what would conflict with the load says why it waits.
    app->tick();
    const int dialogs = view.open_dialogs + view.save_dialogs;
    app->toggle_record();
    app->load();
    app->save();
    app->clear();
    EXPECT_FALSE(app->recorder().recording());
    EXPECT_EQ(view.open_dialogs + view.save_dialogs, dialogs);
    EXPECT_EQ(view.info_boxes, std::vector<std::string>(4, file_work_busy(true, "big.json")));
    EXPECT_EQ(file_work_busy(true, "big.json"), "Still loading big.json.\n\nWait for it to finish, then try again.");
    reading.release();
    finish_file_work();
    EXPECT_EQ(view.status, "Loaded big.json");
    EXPECT_EQ(view.info, "2 events · 1 clicks · 1.0 s");
    // Once it is there, the same commands act again.
    app->clear();
    EXPECT_EQ(view.status, "Cleared");
}

TEST_F(AppTest, ASaveRunsOffTheWindowThreadAndNoRecordingBeginsMeanwhile) {
    record_clicks(1);
    view.save_answer = "/opt/quorvel/recordings/macro.json";
    Gate writing;
    files.on_write = writing.at_player();
    app->save();
    ASSERT_TRUE(writing.wait_reached());
    EXPECT_EQ(view.status, "Saving macro.json\u2026");
    app->toggle_record();  // a new one would empty the list while the status says "Saving"
    EXPECT_FALSE(app->recorder().recording());
    EXPECT_EQ(view.info_boxes, std::vector<std::string>{file_work_busy(false, "macro.json")});
    writing.release();
    finish_file_work();
    EXPECT_EQ(view.status, "Saved macro.json");
    EXPECT_EQ(read_recording(files.files.at("/opt/quorvel/recordings/macro.json")).events.size(), 2u);
}

TEST_F(AppTest, AFailedLoadPutsBackTheStatusItCovered) {
    record_clicks(1);
    view.open_answer = "/r/missing.json";
    app->load();
    finish_file_work();
    EXPECT_EQ(view.status, "Recorded 2 events");
    EXPECT_EQ(view.error_boxes, std::vector<std::string>{"Could not load \u201cmissing.json\u201d.\n\nThe file does not exist."});
}

TEST_F(AppTest, ACloseDuringASaveWaitsForItWithTheWindowStillThere) {
    record_clicks(1);
    view.save_answer = "/opt/quorvel/recordings/macro.json";
    Gate writing;
    files.on_write = writing.at_player();
    app->save();
    ASSERT_TRUE(writing.wait_reached());
    app->quit();
    EXPECT_EQ(view.destroys, 0) << "closed in the middle of a save";
    app->tick();  // the window goes on painting and ticking meanwhile
    EXPECT_EQ(view.scheduled.size(), 2u);
    writing.release();
    finish_file_work();
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(files.files.count("/opt/quorvel/recordings/macro.json"), 1u);
    app->tick();
    EXPECT_EQ(view.scheduled.size(), 2u);  // nothing after the window went
}

TEST_F(AppTest, ACloseDuringALoadAbandonsItAndItsWorkerNeverReachesTheGoneController) {
    files.files["/r/big.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0]]})";
    view.open_answer = "/r/big.json";
    Gate reading;
    files.on_read = reading.at_player();
    app->load();
    ASSERT_TRUE(reading.wait_reached());
    app->quit();
    EXPECT_EQ(view.destroys, 1) << "the close waited for the load";
    const int wakes = view.wakes;
    reading.release();
    app.reset();  // waits only until the worker is out of the file system
    EXPECT_EQ(view.wakes, wakes);
}

// A click at one moment, forever, no pause: the player posts a status per pass as fast as it can,
// faster than this window shows them (each shown status waits for more passes). Every tick still
// ends after a bounded number of statuses, and Stop acts in the next one.
TEST_F(AppTest, APlayerThatFloodsTheStatusLineLeavesEveryTickBounded) {
    app->recording().replace({make_event(0.0, Kind::left_down, 5, 5), make_event(0.0, Kind::left_up, 5, 5)});
    view.options.forever = true;
    std::atomic<long> sends{0};
    mouse.on_send([&](const MouseInput&) { ++sends; });
    std::size_t shown = 0;
    view.on_status = [&] {
        // A tick that never ends is ended here, so that the count below can fail.
        if (++shown > 1000) app->player().stop();
        const long seen = sends;
        const auto limit = std::chrono::steady_clock::now() + 5s;
        while (sends < seen + 4 && app->player().playing() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };
    app->toggle_play();
    ASSERT_TRUE(eventually([&] { return sends >= 1000; }));
    for (int tick = 0; tick < 3; ++tick) {
        shown = 0;
        app->tick();
        EXPECT_GE(shown, 1u) << "tick " << tick;
        EXPECT_LE(shown, 16u) << "tick " << tick;  // no more than may wait for the window
    }
    EXPECT_TRUE(app->player().playing());
    view.on_status = nullptr;
    app->cmd_q().put(Command::stop);
    app->tick();
    finish_playback();
    EXPECT_EQ(look(ButtonId::play), (ButtonLook{PLAY_LABEL, Tone::idle}));
    EXPECT_EQ(view.status, IDLE_STATUS);
}

TEST_F(AppTest, SaveNeedsARecordingAndReportsOnlyAWrittenFile) {
    app->save();
    EXPECT_EQ(view.info_boxes, std::vector<std::string>{NOTHING_TO_SAVE});
    EXPECT_EQ(view.save_dialogs, 0);

    record_clicks(1);
    app->save();  // cancelled
    EXPECT_EQ(view.status, "Recorded 2 events");
    EXPECT_TRUE(files.files.empty());

    view.save_answer = "/opt/quorvel/recordings/macro.json";
    files.fail_writes = true;
    app->save();
    finish_file_work();
    EXPECT_EQ(view.error_boxes, std::vector<std::string>{"Could not save \u201cmacro.json\u201d.\n\nThe disk is full."});
    EXPECT_EQ(view.status, "Recorded 2 events");

    files.fail_writes = false;
    app->save();
    finish_file_work();
    EXPECT_EQ(view.status, "Saved macro.json");
    EXPECT_EQ(view.status_tone, Tone::success);
    EXPECT_EQ(view.dialog_starts.back(), "/opt/quorvel/recordings");
    EXPECT_EQ(files.files.count("/opt/quorvel/recordings/macro.json"), 1u);
}

TEST_F(AppTest, SaveWritesWhatThereWasWhenItWasPressedWhateverTheHotkeysDoDuringTheDialog) {
    record_clicks(1);
    view.save_answer = "/opt/quorvel/recordings/macro.json";
    // F6 twice while the dialog is open: a new, empty recording.
    view.on_dialog = [&] {
        app->toggle_record();
        app->toggle_record();
    };
    app->save();
    finish_file_work();
    EXPECT_EQ(app->recording().summary().events, 0u);
    const LoadResult saved = read_recording(files.files.at("/opt/quorvel/recordings/macro.json"));
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.events.size(), 2u);
}

TEST_F(AppTest, LoadReplacesTheRecordingOrKeepsItOnAnyFault) {
    record_clicks(1);
    files.files["/r/bad.json"] = "[1, 2]";
    files.files["/r/good.json"] =
        R"({"version": 7, "events": [[0.5, "mv", 1, 2, 0], [1.0, "ld", 1, 2, 0], [1.5, "lu", 1, 2, 0]]})";
    app->load();  // cancelled
    EXPECT_EQ(view.open_dialogs, 1);
    view.open_answer = "/r/bad.json";
    app->load();
    finish_file_work();
    ASSERT_EQ(view.error_boxes.size(), 1u);
    EXPECT_EQ(view.error_boxes[0].rfind("Could not load \u201cbad.json\u201d.\n\n", 0), 0u);
    EXPECT_EQ(app->recording().summary().events, 2u);
    view.open_answer = "/r/missing.json";
    app->load();
    finish_file_work();
    EXPECT_EQ(view.error_boxes.size(), 2u);

    view.open_answer = "/r/good.json";
    app->load();
    finish_file_work();
    EXPECT_EQ(view.status, "Loaded good.json");
    EXPECT_EQ(view.status_tone, Tone::success);
    EXPECT_EQ(view.info, "3 events · 1 clicks · 1.5 s");
}

// Moves the player's clock on to `time` (when it is not there yet), and ticks.
void tick_at(AppTest& t, double time) {
    const std::atomic<bool> never{false};
    t.waiter.wait_until(time, never);
    t.app->tick();
}

TEST_F(AppTest, ALoadDuringAPlaybackSaysItIsForTheNextPlayAndKeepsSayingItForAFewSeconds) {
    files.files["/r/new.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [0.6, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/new.json";
    view.options.fixed = true;
    Gate countdown;
    waiter.at(0.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    app->tick();
    app->load();
    finish_file_work();
    EXPECT_EQ(view.status, "Loaded for next Play: new.json");
    const double noted = waiter.now();
    // The player's statuses behind it (its passes, its end) show in the title, and on the status
    // line only once the note has been there its time.
    countdown.release();
    ASSERT_TRUE(app->player().wait_idle(5.0));
    const std::size_t shown = view.statuses.size();
    tick_at(*this, noted + NOTE_MS / 1000.0 - 0.1);
    EXPECT_EQ(view.status, "Loaded for next Play: new.json");
    tick_at(*this, noted + NOTE_MS / 1000.0);
    EXPECT_EQ(std::vector<std::string>(view.statuses.begin() + static_cast<std::ptrdiff_t>(shown), view.statuses.end()),
              std::vector<std::string>{IDLE_STATUS});
    EXPECT_NE(std::find(view.title_states.begin(), view.title_states.end(), "Playing pass 1 of 1"),
              view.title_states.end());
    // Loaded at rest, it says only what it loaded.
    app->load();
    finish_file_work();
    EXPECT_EQ(view.status, "Loaded new.json");
}

TEST_F(AppTest, PlaySaysWhatItDidWithAnOptionFieldThatHoldsNoNumber) {
    record_clicks(1);
    view.options.repeat = "5x";
    view.statuses.clear();
    app->toggle_play();
    EXPECT_EQ(view.status, "Repeat \u201c5x\u201d is not a whole number: 1 pass");
    EXPECT_EQ(view.status_tone, Tone::warning);
    finish_playback();
    EXPECT_EQ(view.statuses, std::vector<std::string>{view.status}) << "a player's status covered the note";
    EXPECT_EQ(mouse.sent().size(), 2u);  // one pass
    tick_at(*this, waiter.now() + NOTE_MS / 1000.0);
    EXPECT_EQ(view.status, IDLE_STATUS);
}

TEST(UnreadOptions, NamesEachFieldThePlaybackUsesThatHoldsNoNumberAndWhatIsUsedInstead) {
    struct Case {
        const char* what;
        std::function<void(OptionTexts&)> set;
        std::string said;
    };
    const Case cases[] = {
        {"every field read", [](OptionTexts&) {}, ""},
        {"a repeat count of letters", [](OptionTexts& o) { o.repeat = "5x"; },
         "Repeat \u201c5x\u201d is not a whole number: 1 pass"},
        {"a repeat count under Forever, which does not use it", [](OptionTexts& o) {
             o.repeat = "5x";
             o.forever = true;
         }, ""},
        {"a decimal comma in the pause of one pass, which has no pause", [](OptionTexts& o) { o.gap = "1,5"; }, ""},
        {"a decimal comma in the pause between two passes", [](OptionTexts& o) {
             o.gap = "1,5";
             o.repeat = "2";
         }, "Pause \u201c1,5\u201d is not a number: 0.0 s"},
        {"an interval of letters in recorded timing, which does not use it", [](OptionTexts& o) { o.interval = "abc"; }, ""},
        {"an interval of letters in fixed mode", [](OptionTexts& o) {
             o.interval = "abc";
             o.fixed = true;
         }, "Interval \u201cabc\u201d is not a number: 100 ms"},
        {"two at once", [](OptionTexts& o) {
             o.gap = "";
             o.forever = true;
             o.interval = "x";
             o.fixed = true;
         }, "Pause \u201c\u201d is not a number: 0.0 s; Interval \u201cx\u201d is not a number: 100 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionTexts texts = default_option_texts();
        c.set(texts);
        EXPECT_EQ(unread_options(texts), c.said);
    }
}

TEST_F(AppTest, LoadWaitsForARecordingToEndSoThatTwoTimelinesNeverMix) {
    files.files["/r/good.json"] = R"({"version": 1, "events": [[100.0, "ld", 1, 2, 0], [100.1, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/good.json";
    app->toggle_record();
    ASSERT_TRUE(hooks.wait_for_hook(2s));
    app->load();
    EXPECT_EQ(view.open_dialogs, 0);
    app->toggle_record();
    // F6 while the dialog is open: the recording it starts is not mixed with the file either.
    view.on_dialog = [&] { app->toggle_record(); };
    app->load();
    EXPECT_EQ(view.open_dialogs, 1);
    EXPECT_EQ(view.info_boxes, std::vector<std::string>(2, STOP_RECORDING_TO_LOAD));
    EXPECT_TRUE(app->recorder().recording());
    EXPECT_EQ(app->recording().summary().events, 0u);
}

TEST_F(AppTest, ARecordingMadeWhileTheLoadDialogIsOpenIsAskedAboutBeforeTheChosenFileReplacesIt) {
    files.files["/r/good.json"] = R"({"version": 1, "events": [[100.0, "ld", 1, 2, 0], [100.1, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/good.json";
    // F6, clicks, F6 while the dialog is open: a whole recording no file holds.
    view.on_dialog = [&] { record_clicks(3); };
    view.close_answer = CloseAnswer::cancel;
    app->load();
    EXPECT_EQ(view.questions, std::vector<std::string>{SAVE_BEFORE_LOAD});
    EXPECT_FALSE(app->file_work().busy());
    EXPECT_EQ(app->recording().summary().events, 6u);
    // Don't save loads the file that was chosen, without a second dialog.
    view.on_dialog = [&] { record_clicks(3); };
    view.close_answer = CloseAnswer::discard;
    const int dialogs = view.open_dialogs;
    app->load();
    finish_file_work();
    // Asked about the first recording, then, after the dialog, about the one made meanwhile.
    EXPECT_EQ(view.questions, std::vector<std::string>(3, SAVE_BEFORE_LOAD));
    EXPECT_EQ(view.open_dialogs, dialogs + 1);
    EXPECT_EQ(view.status, "Loaded good.json");
    EXPECT_EQ(app->recording().summary().events, 2u);
}

TEST_F(AppTest, ACloseWhileADialogIsOpenWaitsToBeAskedAgainAndTheDialogsAnswerActs) {
    // One question at a time: the close reaches App from within the dialog's loop, and nothing opens
    // over the dialog.
    record_clicks(1);
    files.files["/r/good.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [0.6, "lu", 1, 2, 0]]})";
    view.save_answer = "/opt/quorvel/recordings/macro.json";
    view.open_answer = "/r/good.json";
    view.on_dialog = [&] { app->quit(); };
    app->save();
    finish_file_work();
    EXPECT_EQ(files.files.count("/opt/quorvel/recordings/macro.json"), 1u);
    app->load();
    finish_file_work();
    EXPECT_EQ(view.status, "Loaded good.json");
    EXPECT_EQ(view.close_questions, 0);
    EXPECT_EQ(view.destroys, 0);
    view.on_dialog = nullptr;
    app->quit();
    EXPECT_EQ(view.destroys, 1);
}

TEST_F(AppTest, BoxesWaitForEachOtherAndTheTickGoesOnBehindThem) {
    // Four F7 presses while the first "nothing recorded" box is open, and a tick: one box at a time,
    // the same box not repeated, and the next tick already scheduled.
    int opened = 0;
    view.on_box = [&] {
        if (++opened > 1) return;
        for (int i = 0; i < 4; ++i) app->toggle_play();
        EXPECT_EQ(view.info_boxes.size(), 1u) << "a box opened over another";
        app->save();  // a different box waits its turn
    };
    app->toggle_play();
    EXPECT_EQ(view.info_boxes, (std::vector<std::string>{NOTHING_RECORDED, NOTHING_TO_SAVE}));
    app->toggle_play();  // once it is closed, the same box comes again
    EXPECT_EQ(view.info_boxes.size(), 3u);
}

TEST_F(AppTest, TheWindowsOwnErrorsShareTheBoxesOneAtATime) {
    // A paint that fails under the box of its own failure brings the same error back: no second box.
    // A different one waits its turn, behind a box the controller opened too.
    int opened = 0;
    view.on_box = [&] {
        if (++opened > 1) return;
        app->on_error("Could not paint the window.");
        app->on_error("Could not lay out the window.");
        app->toggle_play();
    };
    app->on_error("Could not paint the window.");
    EXPECT_EQ(view.error_boxes, (std::vector<std::string>{"Could not paint the window.", "Could not lay out the window."}));
    EXPECT_EQ(view.info_boxes, std::vector<std::string>{NOTHING_RECORDED});
}

TEST_F(AppTest, ClearOnlyWhenIdle) {
    record_clicks(1);
    Gate countdown;
    waiter.at(0.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    app->clear();
    countdown.release();
    finish_playback();
    EXPECT_EQ(app->recording().summary().events, 2u);
    app->clear();
    EXPECT_EQ(view.info, NO_RECORDING_INFO);
    EXPECT_EQ(view.status, "Cleared");
    EXPECT_EQ(view.status_tone, Tone::idle);
}

TEST_F(AppTest, UncreatableRecordingsFolderStartsTheDialogsInDocuments) {
    app.reset();
    files.folders_fail = true;
    app = std::make_unique<App>(view, platform);
    view.dialog_starts.clear();
    app->load();
    EXPECT_EQ(view.dialog_starts, std::vector<std::string>{"/home/user/Documents"});
}

TEST_F(AppTest, QuitDuringADragReleasesTheButtonBeforeTheWindowGoes) {
    // A drag whose release comes long after the quit; the player is held inside the drag's wait
    // until the quit has begun.
    app->recording().replace({make_event(0.1, Kind::left_down, 50, 60), make_event(100.0, Kind::left_up, 70, 80)});
    std::atomic<bool> in_drag{false};
    waiter.at(3.5, [&] {
        in_drag = true;
        waiter.hold_until_stopped(5.0);  // the quit's stop ends this wait, as it would a real one
    });
    app->toggle_play();
    ASSERT_TRUE(eventually([&] { return in_drag.load(); }));
    app->quit();
    EXPECT_FALSE(app->player().playing());
    auto sent = mouse.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].input, (MouseInput{0, 0, 0, mouseeventf::LEFTUP}));
    EXPECT_EQ(view.destroys, 1);
    app->tick();  // a timer already queued when the window went away does nothing
    EXPECT_EQ(view.scheduled.size(), 1u);
}

TEST_F(AppTest, QuitWhileRecordingRemovesTheHookBeforeTheWindowGoes) {
    app->toggle_record();
    ASSERT_TRUE(hooks.wait_for_hook(2s));
    app->quit();
    EXPECT_FALSE(app->recorder().recording());
    EXPECT_EQ(hooks.hooks_now(), 0);
    EXPECT_EQ(view.destroys, 1);
    app.reset();
    EXPECT_TRUE(hooks.wait_for_no_threads(2s));
}

TEST(DatedFileName, NamesTheMomentWithLeadingZerosAndNothingAFileNameCannotHold) {
    EXPECT_EQ(dated_file_name({2026, 3, 4, 5, 6, 7}), "recording 2026-03-04 05-06-07.json");
    EXPECT_EQ(dated_file_name({2026, 12, 31, 23, 59, 59}), "recording 2026-12-31 23-59-59.json");
}

TEST(TitleStateOf, JoinsThePlayersPartsWithoutASecondDash) {
    EXPECT_EQ(title_state_of("Playing \u2014 pass 2 of 3"), "Playing pass 2 of 3");
    EXPECT_EQ(title_state_of("Playing \u2014 pass 7"), "Playing pass 7");
    EXPECT_EQ(title_state_of("Starting in 3\u2026"), "Starting in 3\u2026");
}

TEST_F(AppTest, SaveSuggestsAFilesNameOnlyWhileTheRecordingIsStillWhatThatFileHolds) {
    platform.local_time = [] { return LocalTime{2026, 12, 31, 17, 53, 4}; };
    const std::string dated = "recording 2026-12-31 17-53-04.json";
    files.files["/r/moved.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [0.6, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/moved.json";
    app->load();
    finish_file_work();
    app->save();  // cancelled
    EXPECT_EQ(view.dialog_names.back(), "moved.json");
    app->clear();
    record_clicks(1);
    app->save();
    EXPECT_EQ(view.dialog_names.back(), dated) << "Enter, Enter would write the new recording over moved.json";
    view.save_answer = "/r/new.json";
    app->save();
    finish_file_work();
    app->save();
    EXPECT_EQ(view.dialog_names.back(), "new.json");
    finish_file_work();
    record_clicks(1);  // a new recording replaces the saved one
    view.save_answer.reset();
    app->save();
    EXPECT_EQ(view.dialog_names.back(), dated);
}

TEST_F(AppTest, FileDialogsSuggestThisRunsLastFileAndOpenWhereItWent) {
    platform.local_time = [] { return LocalTime{2026, 12, 21, 8, 44, 5}; };
    const auto expect_dialog = [&](const std::string& folder, const std::string& name) {
        EXPECT_EQ(view.dialog_starts.back(), folder);
        EXPECT_EQ(view.dialog_names.back(), name);
    };
    record_clicks(1);
    app->save();  // cancelled: suggests a dated name in the recordings folder
    expect_dialog("/opt/quorvel/recordings", "recording 2026-12-21 08-44-05.json");
    app->load();  // cancelled: no file yet to suggest
    EXPECT_EQ(view.dialog_names.back(), "");

    view.save_answer = "/home/user/macros/notepad.json";
    app->save();
    finish_file_work();
    app->save();
    expect_dialog("/home/user/macros", "notepad.json");
    finish_file_work();
    view.open_answer = "/r/other.json";
    app->load();
    expect_dialog("/home/user/macros", "notepad.json");
    finish_file_work();  // a load that fails moves the dialogs to its folder, but names no file
    ASSERT_EQ(view.error_boxes.size(), 1u);
    EXPECT_EQ(view.error_boxes[0].rfind("Could not load \u201cother.json\u201d.\n\n", 0), 0u);
    app->save();
    expect_dialog("/r", "notepad.json");
    finish_file_work();
    files.files["/r/good.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0]]})";
    view.open_answer = "/r/good.json";
    app->load();
    finish_file_work();
    app->save();
    expect_dialog("/r", "good.json");
    finish_file_work();
    // A file at a root keeps the root: "C:" would be the drive's current folder.
    const auto next_dialog_after_saving = [&](const char* path) {
        view.save_answer = path;
        app->save();
        finish_file_work();
        app->load();
        finish_file_work();
        return view.dialog_starts.back();
    };
    EXPECT_EQ(next_dialog_after_saving("/top.json"), "/");
    EXPECT_EQ(next_dialog_after_saving("C:\\x.json"), "C:\\");

    // Nothing is kept for the next run.
    app.reset();
    app = std::make_unique<App>(view, platform);
    app->recording().replace({make_event(0.1, Kind::left_down, 1, 1)});
    view.save_answer.reset();
    app->save();
    expect_dialog("/opt/quorvel/recordings", "recording 2026-12-21 08-44-05.json");
}

// Closing the window with work that no file holds asks once; nothing else does.
TEST_F(AppTest, CloseAsksOnlyAboutARecordingNoFileHolds) {
    struct Case {
        const char* what;
        std::function<void(AppTest&)> before;
        bool asked;
    };
    files.files["/r/good.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [0.6, "lu", 1, 2, 0]]})";
    const Case cases[] = {
        {"nothing recorded", [](AppTest&) {}, false},
        {"a recording never saved", [](AppTest& t) { t.record_clicks(1); }, true},
        {"a recording ended by closing", [](AppTest& t) {
             t.app->toggle_record();
             ASSERT_TRUE(t.hooks.wait_for_hook(2s));
             t.hooks.inject(wm::LBUTTONDOWN, {1, 1});
         }, true},
        {"a recording that recorded nothing", [](AppTest& t) {
             t.app->toggle_record();
             t.app->toggle_record();
         }, false},
        {"a loaded file", [](AppTest& t) {
             t.view.open_answer = "/r/good.json";
             t.app->load();
             t.finish_file_work();
         }, false},
        {"a saved recording", [](AppTest& t) { t.record_and_save(); }, false},
        {"recorded again after a save", [](AppTest& t) {
             t.record_and_save();
             t.record_clicks(2);
         }, true},
        // The file holds what there was when Save was pressed, not what was recorded behind its dialog.
        {"recorded again while the save's dialog was open", [](AppTest& t) {
             t.record_clicks(1);
             t.view.save_answer = "/r/saved.json";
             t.view.on_dialog = [&t] { t.record_clicks(2); };
             t.app->save();
             t.view.on_dialog = nullptr;
             t.finish_file_work();
         }, true},
        {"cleared", [](AppTest& t) {
             t.record_clicks(1);
             t.app->clear();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        app = std::make_unique<App>(view, platform);
        c.before(*this);
        const int questions = view.close_questions;
        const int destroys = view.destroys;
        app->quit();
        EXPECT_EQ(view.close_questions - questions, c.asked ? 1 : 0);
        EXPECT_EQ(view.destroys - destroys, 1) << "Don't save closes at once";
    }
}

TEST_F(AppTest, CancelKeepsTheWindowAndItsWorkAndSaveClosesOnlyOnceTheFileIsWritten) {
    record_clicks(1);
    view.close_answer = CloseAnswer::cancel;
    app->quit();
    EXPECT_EQ(view.close_questions, 1);
    EXPECT_EQ(view.destroys, 0);
    EXPECT_EQ(app->recording().summary().events, 2u);
    app->toggle_record();  // the hotkeys and buttons still act, at once
    EXPECT_TRUE(app->recorder().recording());
    app->toggle_record();
    record_clicks(1);

    // Save, but the dialog is cancelled: the window stays.
    view.close_answer = CloseAnswer::save;
    app->quit();
    EXPECT_EQ(view.save_dialogs, 1);
    EXPECT_EQ(view.destroys, 0);

    // Save into a full disk: the error box, and the window stays with the recording.
    view.save_answer = "/r/macro.json";
    files.fail_writes = true;
    app->quit();
    finish_file_work();
    EXPECT_EQ(view.error_boxes.size(), 1u);
    EXPECT_EQ(view.destroys, 0);

    // Save that works: the window closes once the file is there, and asks nothing more.
    files.fail_writes = false;
    app->quit();
    EXPECT_EQ(view.destroys, 0) << "closed before the file was written";
    finish_file_work();
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(view.close_questions, 4);
    EXPECT_EQ(read_recording(files.files.at("/r/macro.json")).events.size(), 2u);
}

TEST_F(AppTest, WhileTheCloseQuestionIsOpenNoRecordingCanEmptyWhatItIsAbout) {
    record_clicks(1);
    int closes = 0;
    view.on_box = [&] {
        app->toggle_record();  // F6 behind the question
        app->cmd_q().put(Command::play);  // F7 from another program
        app->tick();
        app->quit();           // a second close request
        ++closes;
    };
    view.close_answer = CloseAnswer::cancel;
    app->quit();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(view.close_questions, 1);
    EXPECT_FALSE(app->recorder().recording());
    EXPECT_FALSE(app->player().playing());
    EXPECT_TRUE(mouse.sent().empty());
    EXPECT_EQ(app->recording().summary().events, 2u);
}

TEST_F(AppTest, ACloseDuringALoadDropsItAndAsksAboutTheRecordingAsItWas) {
    record_clicks(4);
    files.files["/r/big.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [1.0, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/big.json";
    Gate reading;
    files.on_read = reading.at_player();
    app->load();  // "Don't save" to the Load's own question
    ASSERT_TRUE(reading.wait_reached());
    view.close_answer = CloseAnswer::save;
    view.save_answer = "/r/kept.json";
    app->quit();
    EXPECT_EQ(view.questions, (std::vector<std::string>{SAVE_BEFORE_LOAD, SAVE_BEFORE_CLOSE}));
    reading.release();
    finish_file_work();  // the save; the load's outcome never comes
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(read_recording(files.files.at("/r/kept.json")).events.size(), 8u);
    for (const std::string& status : view.statuses) EXPECT_NE(status, "Loaded big.json");
    EXPECT_EQ(view.info, info_text(app->recording().summary()));
    EXPECT_EQ(app->recording().summary().events, 8u);
}

TEST_F(AppTest, ACancelledCloseAfterADroppedLoadKeepsTheWindowAndLoadsAgain) {
    record_clicks(1);
    files.files["/r/big.json"] = R"({"version": 1, "events": [[0.5, "ld", 1, 2, 0], [1.0, "lu", 1, 2, 0]]})";
    view.open_answer = "/r/big.json";
    Gate reading;
    files.on_read = reading.at_player();
    app->load();
    ASSERT_TRUE(reading.wait_reached());
    view.close_answer = CloseAnswer::cancel;
    app->quit();
    EXPECT_EQ(view.status, "Stopped loading big.json");
    EXPECT_FALSE(app->file_work().busy());
    reading.release();
    // Nothing of the dropped load lands; a new one starts beside it (through the open gate) and does.
    view.close_answer = CloseAnswer::discard;
    app->load();
    finish_file_work();
    EXPECT_EQ(view.status, "Loaded big.json");
    EXPECT_EQ(view.info, "2 events · 1 clicks · 1.0 s");
}

TEST_F(AppTest, TheRepeatCountLooksMutedWhileForeverIsTicked) {
    EXPECT_FALSE(view.repeat_disabled);
    view.options.forever = true;
    app->on_option_changed();
    EXPECT_TRUE(view.repeat_disabled);
    view.options.forever = false;
    app->on_option_changed();
    EXPECT_FALSE(view.repeat_disabled);
}

TEST_F(AppTest, CloseStopsAPlaybackBeforeItAsks) {
    record_clicks(1);
    Gate countdown;
    waiter.at(0.5, countdown.at_player());
    app->toggle_play();
    ASSERT_TRUE(countdown.wait_reached());
    bool playing_behind_the_question = true;
    view.on_box = [&] { playing_behind_the_question = app->player().playing(); };
    view.close_answer = CloseAnswer::cancel;
    countdown.release();
    app->quit();
    EXPECT_FALSE(playing_behind_the_question);
}

}  // namespace
}  // namespace quorvel
