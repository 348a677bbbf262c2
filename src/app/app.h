#pragma once
// The controller: owns the recorder, the player, the hotkey poller and both queues, runs every
// command and the 60 ms tick on the GUI thread, and reaches the widgets only through View.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/file_work.h"
#include "app/view.h"
#include "model/event.h"
#include "model/event_store.h"
#include "model/messages.h"
#include "os/clock.h"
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

// What Play and Save say when there is nothing for them to do, shared with the tests.
inline constexpr char NOTHING_RECORDED[] =
    "Nothing recorded yet.\n\nPress Record (or F6), do the actions you want repeated, then press "
    "Record again to stop.\n\nOr switch to Fixed interval to just click where the cursor is.";
// After the countdown's own text on the status line, which has room for it.
inline constexpr char COUNTDOWN_HINT[] = " — F8 or Esc to cancel";
// Before the name of a file loaded while a playback runs, which goes on with the recording it started
// with; short, so that a dated name still fits the status line.
inline constexpr char LOADED_FOR_NEXT_PLAY[] = "Loaded for next Play: ";
// How long a note (that, or what Play did with an option field that holds no number) stays on the
// status line against the player's statuses, which the title goes on showing meanwhile.
inline constexpr int NOTE_MS = 4000;
// Every pass would skip every event: refused at Play, with the way out, rather than a playback that
// counts down and then does nothing.
inline constexpr char NOTHING_TO_REPLAY[] =
    "Nothing to replay.\n\nThe recording holds only pointer moves, and \u201cReplay cursor movement\u201d is "
    "off.\n\nTick \u201cReplay cursor movement\u201d, or record some clicks.";
inline constexpr char NOTHING_TO_SAVE[] = "Nothing to save yet.";
// A recording in progress is not yet a whole: what it would write is only the events so far.
inline constexpr char STOP_RECORDING_TO_SAVE[] = "Stop the recording (F6, F8 or Stop) before saving.";
// A file loaded into a recording in progress would mix two timelines in one list.
inline constexpr char STOP_RECORDING_TO_LOAD[] =
    "A recording is in progress.\n\nStop it (F6, F8 or Stop) before loading a file.";
// The status line while a file is read or written ("Loading big.json…"), and the box that refuses
// what would conflict meanwhile: another Load or Save, Clear, and starting a recording.
std::string file_work_status(bool loading, std::string_view name);
std::string file_work_busy(bool loading, std::string_view name);
// The name the save dialog suggests when this run has no file yet: "recording 2026-12-21 08-44-05.json".
std::string dated_file_name(const LocalTime& when);
// What the title says of a status: the countdown as it is, "Playing — pass 2 of 3" as "Playing pass 2 of 3".
std::string title_state_of(std::string_view status);

// The operating-system services the controller hands to its parts.
struct Platform {
    std::shared_ptr<HookOs> hooks;  // shared with a recorder thread that may outlive App
    MouseOs& mouse;
    Waiter& waiter;
    KeyStateOs& keys;
    FileSystem& files;
    std::string app_dir;  // UTF-8, as every path the controller holds
    IntegrityOs* integrity = nullptr;  // none: nobody is taken to run above us
    std::function<LocalTime()> local_time = local_time_now;
};

inline constexpr int TICK_MS = 60;

// The controller's one state. It moves only where a command acts, the recorder or the player reports,
// or a question or the file worker answers; every command asks may() first, and the window's muted
// controls are those that may() refuses. The file work in progress lies beside it (FileWork::busy).
enum class Phase {
    idle,          // nothing runs and nothing is asked
    recording,     // from Record until the recording ends, by a command or by itself
    playing,       // from Play, countdown included, until the playback's "done" has been shown
    asking,        // the question about an unsaved recording is open, before a close, a Load or a Clear
    saving_first,  // it was answered Save: its dialog, then the save; once written, what was asked goes on
    asking_play,   // Play asks first: the recording reaches beyond the screens connected now
    closed,        // the window is gone, or going
};

// Everything that asks the controller to act: the buttons and hotkeys, the close request, and the
// file worker's two results.
enum class AppCommand { record, play, stop, abort, save, load, clear, close, load_result, save_result };

// Whether the rule refuses a button's command in the window at rest (nothing recorded, nothing running,
// nothing asked): the window is made with those buttons muted, before the controller exists, so that
// its first look writes nothing.
bool muted_at_rest(ButtonId id);

std::string_view phase_name(Phase phase);
std::string_view command_name(AppCommand command);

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
    // True when a save has begun (the dialog was not cancelled and nothing refused it).
    bool save();
    void load();
    void clear();
    void quit() override;
    void on_button(ButtonId id) override;
    void on_option_changed() override;
    void tick() override;
    // Runs the queued commands and shows the queued statuses now, without waiting for the tick.
    void on_wake() override;
    void on_commands() override;
    void on_error(std::string_view text) override;

    // The rule every command and every control's look reads: whether `command` would act now.
    bool may(AppCommand command) const;
    Phase phase() const { return _phase; }

    const std::string& rec_dir() const { return _rec_dir; }
    Recorder& recorder() { return *_rec; }
    Recording& recording() { return *_recording; }
    Player& player() { return *_player; }
    FileWork& file_work() { return *_file_work; }
    StatusQueue& status_q() { return _status_q; }
    CommandQueue& cmd_q() { return _cmd_q; }

private:
    void _enter(Phase phase);
    // The buttons' looks, the title's state and which controls are muted, as the phase and may() say.
    void _show_controls();
    // A status of the controller's own; it ends a note.
    void _set_status(std::string_view text, Tone tone);
    // Held NOTE_MS against the player's statuses, of which the last comes back after it.
    void _show_note(std::string_view text, Tone tone);
    bool _note_showing();
    void _show_player_status(std::string_view text, Tone tone);
    enum class Box { info, error };
    // A box re-enters App (view.h), so a box asked for while another is open waits for it to close:
    // they never pile up on the screen, and an equal one is not repeated.
    void _box(Box kind, std::string text);
    // Every modal call goes through here, so that a close knows one is open; the caller reads the
    // phase again once it returns.
    template <class Fn>
    auto _modal(Fn&& call);
    // What a refused Save or Load says, where the button could have been pressed.
    void _say_why_not(AppCommand command);
    void _refresh_info();
    // True when the playback started.
    bool _begin_play(const PlaybackOptions& opts, Events events);
    // Asks before a playback that would send positions on no monitor connected now; true when it may
    // start.
    bool _on_screens(const Events& events, const PlaybackOptions& opts);
    // Ends the question before a playback as Cancel: a stop key, or a Load that replaced what it was about.
    void _cancel_play_question();
    void _command_phase();
    void _status_phase();
    // Refuses, with a box, what the file work in progress forbids; true when it did.
    bool _refused_for_file_work();
    // Applies what a finished Load or Save came to.
    void _file_phase();
    void _end_recording();
    // Before a question: nothing goes on clicking behind it, and a recording ends so that the
    // question is about all of it.
    void _stop_for_question();
    // Asks the question about the unsaved recording before `command` (close, load or clear), and
    // goes on as answered.
    void _ask_first(AppCommand command);
    // What the question was asked for, once nothing is left to save.
    void _go_on(AppCommand command);
    bool _save_dialog();
    void _load_dialog();
    void _begin_load(const std::string& path);
    void _clear_now();
    // The next file dialogs open where this one went.
    void _remember_folder(const std::string& path);
    // True when the recording holds events that no Save has written and no Load has read.
    bool _unsaved() const;
    void _shut_down();
    // Notices a recording that ended by itself and returns the window to idle; true when it did.
    bool _check_recorder();
    // While recording or playing, says so when the program in front runs above us, where Windows
    // keeps our input from it; the status it covers comes back when that program leaves the front.
    void _check_elevated();

    View& _view;
    Platform& _platform;
    // Declared before the workers so that they are destroyed after them.
    StatusQueue _status_q;
    CommandQueue _cmd_q;
    // Shared with the recorder's threads, which may outlive a stop's wait.
    std::shared_ptr<Recording> _recording;
    std::unique_ptr<Recorder> _rec;
    std::unique_ptr<Player> _player;
    std::unique_ptr<Hotkeys> _hotkeys;
    std::unique_ptr<FileWork> _file_work;

    Phase _phase = Phase::idle;
    // In asking and saving_first: what the question was asked before (close, load or clear).
    AppCommand _asked_for = AppCommand::close;
    int _modals = 0;  // modal calls open now: a close waits for none of them to be answered under it

    // What the status line showed before "Loading …" or "Saving …", to come back when it fails.
    std::string _file_status;
    std::pair<std::string, Tone> _before_file_status;
    std::string _rec_dir;
    std::string _dialog_dir;
    // A file chosen in the Load dialog while a recording was made from a hotkey: loaded once the
    // question about that recording is answered.
    std::optional<std::string> _chosen_load;
    std::string _file_name;  // this run's last file saved or loaded: the dialogs' suggestion while it holds the recording
    // The recording's version, raised whenever its events change as a whole (a recording begins or
    // ends, a Load, a Clear), and the version last saved or loaded; a Save takes its version with
    // its copy.
    std::uint64_t _version = 0;
    std::uint64_t _stored_version = 0;
    std::uint64_t _saving_version = 0;
    std::uint64_t _playback = 0;  // the playback whose "done" the window waits for

    // What the window was told, so that it is told only changes.
    std::string _title_state;
    std::map<ButtonId, bool> _enabled_shown;
    std::optional<bool> _repeat_shown;
    bool _recording_look_shown = false;  // the window starts with both buttons' idle looks
    bool _playing_look_shown = false;
    bool _forever = false;  // the Forever box, as the window last said
    std::string _info_shown;
    int _restores_shown = 0;  // hook restores of the current recording already told
    ElevationCheck _elevation;
    std::string _elevated_shown;  // the program named on the status line; "" when none
    std::optional<double> _note_until;  // on the player's clock: when the note on the status line has been read
    std::optional<std::pair<std::string, Tone>> _held_status;  // the player's last, held back by it
    std::string _status_text = "Idle";
    Tone _status_tone = Tone::idle;
    bool _box_open = false;
    std::pair<Box, std::string> _box_shown;  // the box open now
    std::vector<std::pair<Box, std::string>> _boxes_waiting;
};

}  // namespace quorvel
