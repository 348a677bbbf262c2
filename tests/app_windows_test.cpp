// What the window says when Windows works against the recorder or the player: a hook it removed,
// input it refused, a program run as administrator in front.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "fakes/fake_integrity_os.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_view.h"
#include "gate.h"
#include "player/player.h"
#include "recorder/capture.h"
#include "recorder/recorder.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

class AppWindowsTest : public ::testing::Test, protected FakePlatform {
protected:
    FakeView view;
    FakeIntegrityOs integrity;
    std::unique_ptr<App> app;

    void SetUp() override {
        platform.integrity = &integrity;
        integrity.add(20, INTEGRITY_HIGH, "regedit.exe");
        integrity.add(30, INTEGRITY_MEDIUM, "notepad.exe");
        integrity.set_foreground(FakeIntegrityOs::SELF);
        app = std::make_unique<App>(view, platform);
    }
    void start_recording() {
        app->toggle_record();
        ASSERT_TRUE(hooks.wait_for_hook(2s));
    }
};

// Inputs the hook no longer sees, on the recorder's real clock, until `done`.
template <class Done>
void unseen_inputs_until(FakeHookOs& hooks, Done done) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < until) {
        hooks.inject(wm::MOUSEMOVE, {2, 2});
        std::this_thread::sleep_for(50ms);
    }
}

TEST_F(AppWindowsTest, AHookPutBackIsToldOnceOnTheStatusLineWithItsGapInEveryRecording) {
    for (int recording = 1; recording <= 2; ++recording) {
        SCOPED_TRACE(recording);
        start_recording();
        hooks.inject(wm::LBUTTONDOWN, {1, 1});
        hooks.drop_hooks_silently();
        // The count, not the hook: the hook is back a moment before its restore is counted.
        unseen_inputs_until(hooks, [&] { return app->recorder().hook_restores().count == 1; });
        app->tick();
        const std::string before = "Recording — Windows removed the mouse hook; it was put back after ";
        EXPECT_EQ(view.status.substr(0, before.size()), before) << view.status;
        EXPECT_TRUE(view.status.ends_with(" s without input")) << view.status;
        EXPECT_EQ(view.status_tone, Tone::warning);
        const std::size_t shown = view.statuses.size();
        app->tick();
        EXPECT_EQ(view.statuses.size(), shown) << "told once, not at every tick";
        EXPECT_TRUE(view.error_boxes.empty());
        EXPECT_TRUE(app->recorder().recording());
        app->toggle_record();
    }
}

TEST_F(AppWindowsTest, AHookThatCannotBePutBackEndsTheRecordingWithAnErrorBox) {
    start_recording();
    hooks.drop_hooks_silently();
    hooks.fail_install(8);
    unseen_inputs_until(hooks, [&] { return !app->recorder().recording(); });
    app->tick();
    ASSERT_EQ(view.error_boxes.size(), 1u);
    EXPECT_EQ(view.error_boxes[0], "Windows removed the mouse hook, and it could not be put back (error 8).");
    EXPECT_EQ(view.status, IDLE_STATUS);
}

TEST_F(AppWindowsTest, ARefusedInputEndsThePlaybackAndItsReasonIsShownAfterwards) {
    PlaybackOptions opts;
    app->recording().replace({make_event(0.1, Kind::left_down, 5, 5), make_event(0.2, Kind::left_up, 5, 5)});
    mouse.refuse_from(1, 5);
    app->toggle_play();
    ASSERT_TRUE(app->player().wait_idle(5.0));
    app->tick();
    EXPECT_EQ(view.status, IDLE_STATUS);
    ASSERT_EQ(view.error_boxes.size(), 1u);
    EXPECT_NE(view.error_boxes[0].find("Windows refused its input (error 5) at event 1 of 2 (ld at 5, 5), pass 1"),
              std::string::npos)
        << view.error_boxes[0];
}

TEST_F(AppWindowsTest, AnElevatedProgramInFrontIsNamedWhileRecordingAndTheStatusComesBack) {
    start_recording();
    app->tick();
    EXPECT_EQ(view.status, RECORDING_STATUS);
    integrity.set_foreground(30);
    app->tick();
    EXPECT_EQ(view.status, RECORDING_STATUS) << "an ordinary program changes nothing";
    integrity.set_foreground(20);
    app->tick();
    EXPECT_EQ(view.status,
              "regedit.exe runs as administrator: Windows blocks Quorvel there. Run Quorvel as administrator to "
              "record or replay in regedit.exe.");
    EXPECT_TRUE(view.error_boxes.empty()) << "no modal box during a recording";
    integrity.set_foreground(30);
    app->tick();
    EXPECT_EQ(view.status, RECORDING_STATUS);
    integrity.set_foreground(20);
    app->tick();
    app->toggle_record();  // the result replaces the notice once the recording is over
    app->tick();
    EXPECT_EQ(view.status.rfind("Recorded ", 0), 0u) << view.status;
    // Notepad closed, and its process id went to a program run as administrator.
    integrity.add(30, INTEGRITY_HIGH, "setup.exe");
    integrity.set_foreground(30);
    start_recording();
    app->tick();
    EXPECT_EQ(view.status, elevated_notice("setup.exe"));
}

TEST_F(AppWindowsTest, AnElevatedProgramInFrontIsNamedDuringAPlaybackAndThePlayersStatusesWaitBehindIt) {
    Gate second, third;  // the player inside the countdown's second and third seconds
    waiter.at(1.5, second.at_player());
    waiter.at(2.5, third.at_player());
    app->recording().replace({make_event(0.1, Kind::left_down, 5, 5), make_event(0.2, Kind::left_up, 5, 5)});
    app->toggle_play();
    ASSERT_TRUE(second.wait_reached());
    integrity.set_foreground(20);
    app->tick();
    EXPECT_EQ(view.status, elevated_notice("regedit.exe"));
    EXPECT_EQ(view.status_tone, Tone::warning);
    second.release();
    ASSERT_TRUE(third.wait_reached());
    app->tick();  // takes "Starting in 1…"
    EXPECT_EQ(view.status, elevated_notice("regedit.exe"));
    integrity.set_foreground(30);
    app->tick();
    EXPECT_EQ(view.status, std::string("Starting in 1\u2026") + COUNTDOWN_HINT) << "the newest status comes back";
    third.release();
    ASSERT_TRUE(app->player().wait_idle(5.0));
    app->tick();
    EXPECT_EQ(view.status, IDLE_STATUS);
}

TEST_F(AppWindowsTest, NothingIsSaidWhileIdle) {
    integrity.set_foreground(20);
    for (int i = 0; i < 3; ++i) app->tick();
    EXPECT_EQ(view.status, IDLE_STATUS);
    EXPECT_EQ(integrity.token_reads(), 0);
}

}  // namespace
}  // namespace quorvel
