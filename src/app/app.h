#pragma once
// The controller: owns the recorder, the player, the hotkey poller and both queues, runs every
// command and the 60 ms tick on the GUI thread, and reaches the widgets only through View.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/view.h"
#include "model/event.h"
#include "model/messages.h"
#include "os/integrity.h"

namespace quorvel {

class HookOs;
class MouseOs;
class KeyStateOs;
class Waiter;
class FileSystem;
class IntegrityOs;
class Recorder;
class Player;
class Hotkeys;
struct PlaybackOptions;
class Recording;
struct RecordingSummary;

// The texts the window shows, shared with the tests.
std::string info_text(const RecordingSummary& summary);

// The operating-system services the controller hands to its parts.
struct Platform {
    HookOs& hooks;
    MouseOs& mouse;
    Waiter& waiter;
    KeyStateOs& keys;
    FileSystem& files;
    std::string app_dir;  // UTF-8, as every path the controller holds
    IntegrityOs* integrity = nullptr;  // none: nobody is taken to run above us
};

inline constexpr int TICK_MS = 60;

class App final : public ViewEvents {
public:
    App(View& view, Platform& platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Commands: buttons, hotkeys and the window's close request.
    void toggle_record();
    void toggle_play();
    void stop_all();
    void save();
    void load();
    void clear();
    void quit() override;
    void on_button(ButtonId id) override;
    void tick() override;
    // Runs the queued commands and shows the queued statuses now, without waiting for the tick.
    void on_wake() override;

    const std::string& rec_dir() const { return rec_dir_; }
    Recorder& recorder() { return *rec_; }
    Recording& recording() { return *recording_; }
    Player& player() { return *player_; }
    StatusQueue& status_q() { return status_q_; }
    CommandQueue& cmd_q() { return cmd_q_; }

private:
    void _set_status(std::string_view text, Tone tone);
    void _refresh_info();
    void _begin_play(const PlaybackOptions& opts, std::vector<Event> events);
    PlaybackOptions _opts();
    void _command_phase();
    void _status_phase();
    void _show_play_look(bool playing);
    void _show_record_look(bool recording);
    // Notices a recording that ended by itself and returns the window to idle; true when it did.
    bool _check_recorder();
    // While recording or playing, says so when the program in front runs above us, where Windows
    // keeps our input from it; the status it covers comes back when that program leaves the front.
    void _check_elevated();

    View& view_;
    Platform& platform_;
    // Declared before the workers so that they are destroyed after them.
    StatusQueue status_q_;
    CommandQueue cmd_q_;
    // Shared with the recorder's threads, which may outlive a stop's wait.
    std::shared_ptr<Recording> recording_;
    std::unique_ptr<Recorder> rec_;
    std::unique_ptr<Player> player_;
    std::unique_ptr<Hotkeys> hotkeys_;
    std::string rec_dir_;
    std::string dialog_dir_;
    std::uint64_t playback_ = 0;  // the playback whose "done" the window waits for
    bool recording_look_ = false;
    // From the start of a playback until its "done" has been shown: the window is playing even
    // after the player's thread has finished, so a replayed click on Record cannot start a recording.
    bool playing_look_ = false;
    std::string info_shown_;
    int restores_shown_ = 0;  // hook restores of the current recording already told
    ElevationCheck elevation_;
    std::string elevated_shown_;  // the program named on the status line; "" when none
    std::string status_text_ = "Idle";
    Tone status_tone_ = Tone::idle;
    bool quitting_ = false;
};

}  // namespace quorvel
