#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/options.h"
#include "hotkeys/hotkeys.h"
#include "model/decimal.h"
#include "model/recording.h"
#include "os/file_system.h"
#include "player/off_screen.h"
#include "os/waiter.h"
#include "player/player.h"
#include "recorder/recorder.h"

namespace quorvel {

namespace {

constexpr double QUIT_WAIT_SECONDS = 1.0;

// Beyond this a duration reads better as a power of ten than as its every digit (a file's times may
// reach 1e308).
constexpr double LONGEST_IN_FULL = 1e9;

std::string duration_text(double seconds) {
    const double magnitude = std::fabs(seconds);
    if (!(magnitude >= LONGEST_IN_FULL)) return fixed_decimals(seconds, 1);
    // Powers of ten by multiplication: the runtime's log10 and pow are not in every Windows' msvcrt.
    int exponent = 0;
    double scale = 1.0;
    while (magnitude / scale >= 10.0) {
        scale *= 10.0;
        ++exponent;
    }
    std::string mantissa = fixed_decimals(seconds / scale, 1);
    // 9.96 rounds up to "10.0": one more power of ten.
    if (mantissa == "10.0" || mantissa == "-10.0") {
        mantissa = fixed_decimals(seconds / (scale * 10.0), 1);
        ++exponent;
    }
    return mantissa + "e" + std::to_string(exponent);
}

}  // namespace

std::string speed_label(double value) { return fixed_decimals(value, 2) + "×"; }

std::string file_work_status(bool loading, std::string_view name) {
    return std::string(loading ? "Loading " : "Saving ") + std::string(name) + "\u2026";
}

std::string file_work_busy(bool loading, std::string_view name) {
    return std::string("Still ") + (loading ? "loading " : "saving ") + std::string(name) +
           ".\n\nWait for it to finish, then try again.";
}

std::string dated_file_name(const LocalTime& when) {
    char name[64];
    std::snprintf(name, sizeof name, "recording %04d-%02d-%02d %02d-%02d-%02d.json", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return name;
}

std::string title_state_of(std::string_view status) {
    std::string state(status);
    constexpr std::string_view DASH = " \u2014 ";
    if (const auto at = state.find(DASH); at != std::string::npos) state.replace(at, DASH.size(), " ");
    return state;
}

std::string info_text(const RecordingSummary& s) {
    if (s.events == 0) return NO_RECORDING_INFO;
    return std::to_string(s.events) + " events · " + std::to_string(s.clicks) + " clicks · " +
           duration_text(s.duration) + " s";
}

std::string_view phase_name(Phase phase) {
    switch (phase) {
    case Phase::idle: return "idle";
    case Phase::recording: return "recording";
    case Phase::playing: return "playing";
    case Phase::asking: return "asking";
    case Phase::saving_first: return "saving first";
    case Phase::asking_play: return "asking before play";
    case Phase::closed: return "closed";
    }
    return "?";
}

std::string_view command_name(AppCommand command) {
    switch (command) {
    case AppCommand::record: return "Record";
    case AppCommand::play: return "Play";
    case AppCommand::stop: return "Stop";
    case AppCommand::abort: return "Esc";
    case AppCommand::save: return "Save";
    case AppCommand::load: return "Load";
    case AppCommand::clear: return "Clear";
    case AppCommand::close: return "close";
    case AppCommand::load_result: return "a load's result";
    case AppCommand::save_result: return "a save's result";
    }
    return "?";
}

App::App(View& view, Platform& platform)
    : _view(view),
      _platform(platform),
      // Both workers reach the GUI thread the same way: what they queue wakes the window.
      _status_q([this] { _view.wake(); }),
      _cmd_q([this] { _view.wake(); }),
      _recording(std::make_shared<Recording>()),
      _elevation(platform.integrity) {
    _rec = std::make_unique<Recorder>(_platform.hooks, _recording);
    _file_work = std::make_unique<FileWork>(_platform.files, [this] { _view.wake(); });
    _player = std::make_unique<Player>(_status_q, _platform.mouse, _platform.waiter, _platform.integrity);
    _rec_dir = _platform.files.join(_platform.app_dir, "recordings");
    // A read-only program folder must not stop the program; the dialogs then start in Documents.
    _dialog_dir = _platform.files.create_directories(_rec_dir) ? _rec_dir : _platform.files.documents_folder();
    _view.listen(this);
    _forever = _view.option_texts().forever;
    _show_controls();
    // A stop key reaches the player from the hotkeys' own thread, whatever holds the window's: the
    // window still takes the command from the queue, to end a recording and to show the stop.
    _hotkeys = std::make_unique<Hotkeys>(_cmd_q, _platform.keys, [this](Command command) {
        if (command == Command::stop || command == Command::abort) _player->stop();
    });
    _hotkeys->start();
    _view.schedule_tick(TICK_MS);
}

App::~App() {
    _view.listen(nullptr);
    // The workers are joined here, while everything they touch is still alive (a load is abandoned).
    _file_work.reset();
    _hotkeys.reset();
    _player.reset();
    _rec.reset();
}

namespace {

// The rule, from all it reads: the phase, whether anything is recorded, the modal calls open now and,
// while a save goes first, what it goes first for.
bool allowed(AppCommand command, Phase phase, bool nothing_recorded, int modals, AppCommand asked_for) {
    using enum AppCommand;
    switch (phase) {
    case Phase::closed:
        return false;
    case Phase::asking:
        // Nothing starts behind the question, and one question is open at a time; nothing runs behind
        // it either, for the stop keys to end.
        return false;
    case Phase::saving_first:
        // Nothing starts until the save has ended; a close only makes the save's end close the window
        // instead of going on to a Load or a Clear.
        return command == save_result || (command == close && asked_for != close);
    case Phase::asking_play:
        // Nothing starts behind the question, and nothing else asks: the stop keys answer it Cancel.
        // The file worker's results still land; a Load's ends the question, which was about the
        // recording before it.
        return command == stop || command == abort || command == load_result || command == save_result;
    case Phase::idle:
    case Phase::recording:
    case Phase::playing:
        break;
    }
    const bool recording = phase == Phase::recording;
    const bool playing = phase == Phase::playing;
    switch (command) {
    // Recording and playing exclude each other; each command ends its own.
    case record: return !playing;
    case play: return !recording;
    case stop: return recording || playing;
    case abort: return playing;
    // A recording in progress is no whole yet, and a file loaded into it would mix two timelines.
    case save: return !recording && !nothing_recorded;
    case load: return !recording;
    case clear: return !recording && !playing && !nothing_recorded;
    // One question at a time: a close under an open box or dialog waits to be asked again.
    case close: return modals == 0;
    case load_result: return !recording;
    case save_result: return true;
    }
    return false;
}

// What each button asks for.
constexpr std::pair<ButtonId, AppCommand> BUTTON_COMMANDS[] = {
    {ButtonId::record, AppCommand::record}, {ButtonId::play, AppCommand::play},
    {ButtonId::stop, AppCommand::stop},     {ButtonId::save, AppCommand::save},
    {ButtonId::load, AppCommand::load},     {ButtonId::clear, AppCommand::clear}};

}  // namespace

bool muted_at_rest(ButtonId id) {
    for (const auto& [button, command] : BUTTON_COMMANDS)
        if (button == id) return !allowed(command, Phase::idle, true, 0, AppCommand::close);
    return false;
}

bool App::may(AppCommand command) const {
    return allowed(command, _phase, _recording->empty(), _modals, _asked_for);
}

void App::_enter(Phase phase) {
    _phase = phase;
    if (phase == Phase::closed) return;
    // The player's statuses name the playing state once they come.
    std::string title = phase == Phase::recording ? "Recording" : phase == Phase::playing ? "Starting" : "";
    if (title != _title_state) {
        _title_state = std::move(title);
        _view.set_title_state(_title_state);
    }
    _show_controls();
}

void App::_show_controls() {
    if (_phase == Phase::closed) return;
    // A button's look while its phase lasts, and its idle look after; each written only when it changes.
    const auto look = [&](bool& shown, bool on, ButtonId id, std::string_view on_text, Tone on_tone,
                          std::string_view idle_text) {
        if (shown == on) return;
        shown = on;
        _view.set_button_look(id, on ? on_text : idle_text, on ? on_tone : Tone::idle);
    };
    look(_recording_look_shown, _phase == Phase::recording, ButtonId::record, RECORDING_LABEL, Tone::active, RECORD_LABEL);
    // Until its "done" is shown the button reads "■ Stop" and acts as Stop, so a replayed click on
    // Play at the very end of a recording cannot start the playback over and over.
    look(_playing_look_shown, _phase == Phase::playing, ButtonId::play, STOP_LABEL, Tone::warning, PLAY_LABEL);
    // What would do nothing is shown so: the muted look reads the same rule as the commands.
    for (const auto& [id, command] : BUTTON_COMMANDS) {
        const bool on = may(command);
        const auto [shown, first] = _enabled_shown.try_emplace(id, on);
        if (!first && shown->second == on) continue;
        shown->second = on;
        _view.set_enabled(id, on);
    }
    // Forever plays until stopped, whatever the count says.
    if (_repeat_shown != !_forever) {
        _repeat_shown = !_forever;
        _view.set_option_enabled(&OptionTexts::repeat, !_forever);
    }
}

void App::on_option_changed() {
    if (_phase == Phase::closed) return;
    _forever = _view.option_texts().forever;
    _show_controls();
}

void App::_show_note(std::string_view text, Tone tone) {
    _set_status(text, tone);
    // A clock, not a count of ticks: a player that floods the window leaves it its wakes and no ticks.
    _note_until = _platform.waiter.now() + NOTE_MS / 1000.0;
}

bool App::_note_showing() { return _note_until && _platform.waiter.now() < *_note_until; }

void App::_show_player_status(std::string_view text, Tone tone) {
    if (_note_showing())
        _held_status = {std::string(text), tone};
    else
        _set_status(text, tone);
}

void App::_set_status(std::string_view text, Tone tone) {
    _note_until.reset();
    _held_status.reset();
    _status_text = text;
    _status_tone = tone;
    if (_elevated_shown.empty()) _view.set_status(text, tone);
}

void App::_check_elevated() {
    const bool busy = _phase == Phase::recording || _phase == Phase::playing;
    // Process ids are reused: what was learnt holds for one recording or playback.
    if (!busy) _elevation.forget();
    const std::string* program = busy ? _elevation.blocked_foreground() : nullptr;
    const std::string_view now = program ? std::string_view(*program) : std::string_view();
    if (now == _elevated_shown) return;
    _elevated_shown = now;
    if (program)
        _view.set_status(elevated_notice(*program), Tone::warning);
    else
        _view.set_status(_status_text, _status_tone);
}

void App::_refresh_info() {
    // What may() reads of the recording (is it empty?) changes with it.
    _show_controls();
    // Unchanged text is not sent again: a still mouse during a recording should cost no repaint.
    std::string text = info_text(_recording->summary());
    if (text == _info_shown) return;
    _info_shown = std::move(text);
    _view.set_info(_info_shown);
}

template <class Fn>
auto App::_modal(Fn&& call) {
    struct Open {
        int& count;
        explicit Open(int& c) : count(c) { ++count; }
        ~Open() { --count; }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
    } open(_modals);
    return call();
}

bool App::_check_recorder() {
    if (_phase != Phase::recording) return false;
    if (_rec->recording()) {
        // Windows removed the hook and the recorder put it back: the recording goes on, with a hole.
        const HookRestores restores = _rec->hook_restores();
        if (restores.count != _restores_shown) {
            _restores_shown = restores.count;
            _set_status("Recording — Windows removed the mouse hook; it was put back after " +
                            fixed_decimals(restores.last_gap, 1) + " s without input",
                        Tone::warning);
        }
        return false;
    }
    // The recorder ended without being asked: the hook could not be installed or its loop failed.
    ++_version;
    _enter(Phase::idle);
    _refresh_info();
    _set_status(IDLE_STATUS, Tone::idle);
    _box(Box::error, _rec->error().value_or("The recording stopped unexpectedly."));
    return true;
}

void App::toggle_record() {
    if (!may(AppCommand::record)) return;
    if (_phase == Phase::recording) {
        // A recording that failed on its own is what this press meant to end: its box says why, and a
        // new recording would empty the events it kept.
        if (!_check_recorder()) _end_recording();
        return;
    }
    if (_refused_for_file_work()) return;
    _rec->start();
    ++_version;
    _restores_shown = 0;
    _enter(Phase::recording);
    _set_status(RECORDING_STATUS, Tone::active);
}

void App::_end_recording() {
    _rec->stop();
    ++_version;
    _enter(Phase::idle);
    // The info line first: whoever reads the status's "Recorded" then finds the info line of the
    // same recording, not the last count taken while it went on.
    _refresh_info();
    _set_status("Recorded " + std::to_string(_recording->summary().events) + " events", Tone::success);
}

void App::toggle_play() {
    if (!may(AppCommand::play)) return;
    if (_phase == Phase::playing) {
        _player->stop();
        return;
    }
    const OptionTexts texts = _view.option_texts();
    const PlaybackOptions opts = gather_options(texts);
    if (_recording->empty() && !opts.fixed) {
        _box(Box::info, NOTHING_RECORDED);
        return;
    }
    Events events = _recording->events();
    if (!sends_input(events, opts)) {
        _box(Box::info, NOTHING_TO_REPLAY);
        return;
    }
    if (!_on_screens(events, opts)) return;
    // What was not read is said as the playback starts, not left showing in its field.
    if (_begin_play(opts, std::move(events)))
        if (const std::string unread = unread_options(texts); !unread.empty()) _show_note(unread, Tone::warning);
}

bool App::_on_screens(const Events& events, const PlaybackOptions& opts) {
    // The auto-clicker clicks where the pointer is, which is always on a screen.
    if (events.empty()) return true;
    const OffScreen off = off_screen(events, opts, _platform.mouse.monitors());
    if (off.outside == 0) return true;
    _enter(Phase::asking_play);
    const PlayAnswer answer = _modal([&] { return _view.ask_play_anyway(off_screen_question(off)); });
    // The box re-entered App (view.h): a stop key or a Load may have ended the question already.
    if (_phase != Phase::asking_play) return false;
    _enter(Phase::idle);
    return answer == PlayAnswer::play;
}

void App::_cancel_play_question() {
    _view.cancel_question();
    _enter(Phase::idle);
}

bool App::_begin_play(const PlaybackOptions& opts, Events events) {
    std::uint64_t playback = _player->start(std::move(events), opts);
    if (playback == 0) return false;
    _playback = playback;
    _enter(Phase::playing);
    return true;
}

void App::stop_all() {
    if (!may(AppCommand::stop)) return;
    if (_phase == Phase::asking_play) {
        _cancel_play_question();
        return;
    }
    _player->stop();
    if (_phase == Phase::recording) _end_recording();
}

void App::on_button(ButtonId id) {
    switch (id) {
    case ButtonId::record: toggle_record(); break;
    case ButtonId::play: toggle_play(); break;
    case ButtonId::stop: stop_all(); break;
    case ButtonId::save: save(); break;
    case ButtonId::load: load(); break;
    case ButtonId::clear: clear(); break;
    }
}

bool App::_refused_for_file_work() {
    if (!_file_work->busy()) return false;
    _box(Box::info, file_work_busy(_file_work->loading(), _file_work->name()));
    return true;
}

void App::_say_why_not(AppCommand command) {
    // Muted buttons take no clicks: these are for a press that came as the state changed.
    const bool recording = _phase == Phase::recording;
    if (recording && command == AppCommand::save)
        _box(Box::info, STOP_RECORDING_TO_SAVE);
    else if (recording && command == AppCommand::load)
        _box(Box::info, STOP_RECORDING_TO_LOAD);
    else if (command == AppCommand::save && (_phase == Phase::idle || _phase == Phase::playing))
        _box(Box::info, NOTHING_TO_SAVE);
}

bool App::save() {
    if (!may(AppCommand::save)) {
        _say_why_not(AppCommand::save);
        return false;
    }
    if (_refused_for_file_work()) return false;
    return _save_dialog();
}

bool App::_save_dialog() {
    // Taken before the dialog, which re-enters App (view.h): what is saved is what there was when Save
    // was pressed, not a recording begun meanwhile. Shared, not copied, whatever its size.
    Events events = _recording->events();
    const std::uint64_t version = _version;
    // A file's name only while the recording is still what that file holds: Enter, Enter in the
    // dialog must not write a new recording over the one it was loaded from.
    const bool still_the_file = !_file_name.empty() && _version == _stored_version;
    const std::string suggested =
        still_the_file ? _file_name : dated_file_name(_platform.local_time ? _platform.local_time() : LocalTime{});
    auto path = _modal([&] { return _view.ask_save_path(_dialog_dir, suggested); });
    // A window closed meanwhile starts no file work: nobody would see how it ends.
    if (_phase == Phase::closed) return false;
    // A cancelled dialog after the question's Save keeps the window and its work, as Cancel does.
    if (!path || _refused_for_file_work()) {
        if (_phase == Phase::saving_first) _enter(Phase::idle);
        return false;
    }
    _remember_folder(*path);
    const std::string name = _platform.files.base_name(*path);
    _before_file_status = {_status_text, _status_tone};
    _saving_version = version;
    _file_work->save(*path, name, std::move(events));
    _file_status = file_work_status(false, name);
    _set_status(_file_status, Tone::warning);
    return true;
}

void App::_remember_folder(const std::string& path) {
    // Only for this run: the next dialog opens where this one went.
    const std::string name = _platform.files.base_name(path);
    std::string folder = path.substr(0, path.size() - std::min(path.size(), name.size()));
    // "C:\dir\" becomes "C:\dir", but "C:\" and "/" stay roots.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
        folder.pop_back();
    if (!folder.empty()) _dialog_dir = std::move(folder);
}

bool App::_unsaved() const { return !_recording->empty() && _version != _stored_version; }

void App::load() {
    _chosen_load.reset();
    if (!may(AppCommand::load)) {
        _say_why_not(AppCommand::load);
        return;
    }
    if (_refused_for_file_work()) return;
    if (_unsaved()) {
        _ask_first(AppCommand::load);
        return;
    }
    _load_dialog();
}

void App::_load_dialog() {
    const std::uint64_t before = _version;
    auto path = _modal([&] { return _view.ask_open_path(_dialog_dir, _file_name); });
    if (!path || _phase == Phase::closed) return;
    // The dialog re-entered App (view.h): a hotkey may have started a recording meanwhile.
    if (!may(AppCommand::load)) {
        _say_why_not(AppCommand::load);
        return;
    }
    if (_refused_for_file_work()) return;
    // Or made a whole one: it is asked about as any other before the file replaces it, and the file
    // chosen is loaded once the question is answered, without a second dialog.
    if (_version != before && _unsaved()) {
        _chosen_load = std::move(*path);
        _ask_first(AppCommand::load);
        return;
    }
    _begin_load(*path);
}

void App::_begin_load(const std::string& path) {
    _remember_folder(path);
    const std::string name = _platform.files.base_name(path);
    _before_file_status = {_status_text, _status_tone};
    _file_work->load(path, name);
    _file_status = file_work_status(true, name);
    _set_status(_file_status, Tone::warning);
}

void App::_file_phase() {
    std::optional<FileOutcome> outcome = _file_work->take();
    if (!outcome) return;
    if (!may(outcome->loading ? AppCommand::load_result : AppCommand::save_result)) return;
    if (outcome->error) {
        // Nothing changed: the status line says again what it said, unless something has said more since.
        if (_status_text == _file_status) _set_status(_before_file_status.first, _before_file_status.second);
        // A close, a Load or a Clear waited for this save; if it failed, the window stays with the
        // work still in it.
        if (_phase == Phase::saving_first) _enter(Phase::idle);
        _box(Box::error, *outcome->error);
        return;
    }
    _file_name = outcome->name;
    if (outcome->loading) {
        if (_phase == Phase::asking_play) _cancel_play_question();
        _recording->replace(outcome->events);
        _stored_version = ++_version;
        _refresh_info();
        // A playback in progress replays the copy it took when it began, not this file.
        if (_phase == Phase::playing)
            _show_note(LOADED_FOR_NEXT_PLAY + outcome->name, Tone::success);
        else
            _set_status("Loaded " + outcome->name, Tone::success);
        return;
    }
    _stored_version = _saving_version;
    _set_status("Saved " + outcome->name, Tone::success);
    if (_phase == Phase::saving_first) {
        const AppCommand asked_for = _asked_for;
        _enter(Phase::idle);
        _go_on(asked_for);
    }
}

void App::clear() {
    if (!may(AppCommand::clear)) return;
    if (_refused_for_file_work()) return;
    if (_unsaved()) {
        _ask_first(AppCommand::clear);
        return;
    }
    _clear_now();
}

void App::_clear_now() {
    _recording->clear();
    ++_version;
    _refresh_info();
    _set_status("Cleared", Tone::idle);
}

void App::_stop_for_question() {
    if (_phase == Phase::playing) {
        _player->stop();
        _player->wait_idle(QUIT_WAIT_SECONDS);
        // Its "done" is not waited for: nothing of the playback is left to show behind the question.
        _enter(Phase::idle);
        _set_status(IDLE_STATUS, Tone::idle);
    }
    if (_phase == Phase::recording) _end_recording();
}

void App::_ask_first(AppCommand command) {
    _stop_for_question();
    const char* question = command == AppCommand::close  ? SAVE_BEFORE_CLOSE
                           : command == AppCommand::load ? SAVE_BEFORE_LOAD
                                                         : SAVE_BEFORE_CLEAR;
    _asked_for = command;
    _enter(Phase::asking);
    const CloseAnswer answer = _modal([&] { return _view.ask_save_before(question); });
    if (_phase != Phase::asking) return;
    switch (answer) {
    case CloseAnswer::cancel:
        _enter(Phase::idle);
        break;
    case CloseAnswer::discard:
        _enter(Phase::idle);
        _go_on(command);
        break;
    case CloseAnswer::save:
        // Its dialog cancelled returns to idle; once the file is written, _file_phase goes on.
        _enter(Phase::saving_first);
        _save_dialog();
        break;
    }
}

void App::_go_on(AppCommand command) {
    switch (command) {
    case AppCommand::close: _shut_down(); break;
    case AppCommand::load:
        if (auto path = std::exchange(_chosen_load, std::nullopt))
            _begin_load(*path);
        else
            _load_dialog();
        break;
    case AppCommand::clear: _clear_now(); break;
    default: break;
    }
}

void App::_command_phase() {
    while (auto command = _cmd_q.try_take()) {
        switch (*command) {
            case Command::record: toggle_record(); break;
            case Command::play: toggle_play(); break;
            case Command::stop: stop_all(); break;
            // Esc stops a playback only: a recording goes on.
            case Command::abort:
                if (!may(AppCommand::abort)) break;
                if (_phase == Phase::asking_play)
                    _cancel_play_question();
                else
                    _player->stop();
                break;
        }
    }
}

void App::_status_phase() {
    // Only what waits as the phase begins: a player that posts faster than the window can show
    // must not hold the tick, or no command would ever run again.
    for (const StatusMessage& msg : _status_q.take_all()) {
        // Messages of an earlier playback may still wait here when a new one has begun, and a
        // playback stopped for a question has nothing more to show.
        if (msg.playback != _playback || _phase != Phase::playing) continue;
        if (msg.type == StatusMessage::Type::done) {
            _enter(Phase::idle);
            _show_player_status(IDLE_STATUS, Tone::idle);
            // The playback has ended on screen before the box says why it ended early.
            if (!msg.error.empty()) _box(Box::error, msg.error);
        } else {
            if (std::string title = title_state_of(msg.text); title != _title_state) {
                _title_state = std::move(title);
                _view.set_title_state(_title_state);
            }
            const bool countdown = msg.type == StatusMessage::Type::countdown;
            _show_player_status(countdown ? msg.text + COUNTDOWN_HINT : msg.text, msg.tone);
        }
    }
}

void App::on_wake() {
    if (_phase == Phase::closed) return;
    _file_phase();
    if (_phase == Phase::closed) return;
    _command_phase();
    _status_phase();
}

void App::on_commands() {
    if (_phase != Phase::closed) _command_phase();
}

void App::tick() {
    if (_phase == Phase::closed) return;
    // Scheduled first: a box opened below re-enters App (view.h), and the window must go on showing
    // statuses and the recording's count behind it.
    _view.schedule_tick(TICK_MS);
    _file_phase();
    if (_phase == Phase::closed) return;
    _check_recorder();
    _command_phase();
    _status_phase();
    _check_elevated();
    if (_phase == Phase::recording) _refresh_info();
    // The note has been read: the player's last status comes back.
    if (_note_until && !_note_showing()) {
        const std::optional<std::pair<std::string, Tone>> held = std::exchange(_held_status, std::nullopt);
        _note_until.reset();
        if (held) _set_status(held->first, held->second);
    }
}

void App::_box(Box kind, std::string text) {
    std::pair<Box, std::string> box{kind, std::move(text)};
    if (_box_open) {
        if (box != _box_shown && std::find(_boxes_waiting.begin(), _boxes_waiting.end(), box) == _boxes_waiting.end())
            _boxes_waiting.push_back(std::move(box));
        return;
    }
    _box_open = true;
    for (;;) {
        _box_shown = std::move(box);
        _modal([&] {
            if (_box_shown.first == Box::info)
                _view.info_box(_box_shown.second);
            else
                _view.error_box(_box_shown.second);
        });
        if (_boxes_waiting.empty() || _phase == Phase::closed) break;
        box = std::move(_boxes_waiting.front());
        _boxes_waiting.erase(_boxes_waiting.begin());
    }
    _boxes_waiting.clear();
    _box_shown = {};
    _box_open = false;
}

void App::on_error(std::string_view text) { _box(Box::error, std::string(text)); }

void App::quit() {
    if (!may(AppCommand::close)) return;
    if (_phase == Phase::saving_first) {
        // The save under way closes the window once it is written, instead of going on to a Load or
        // a Clear.
        _asked_for = AppCommand::close;
        return;
    }
    _stop_for_question();
    if (_file_work->busy() && _file_work->loading()) {
        // The question is about the recording as it is, not about a file that has not come yet.
        const std::string name = _file_work->name();
        _file_work->abandon_load();
        _set_status("Stopped loading " + name, Tone::idle);
        _show_controls();
    }
    if (_file_work->busy()) {
        // Nothing is left half-written: the window closes once the save has worked.
        _asked_for = AppCommand::close;
        _enter(Phase::saving_first);
        return;
    }
    if (_unsaved())
        _ask_first(AppCommand::close);
    else
        _shut_down();
}

void App::_shut_down() {
    _phase = Phase::closed;
    // Nothing may be left held down: the player's clean-up runs before the process can end.
    _player->stop();
    _player->wait_idle(QUIT_WAIT_SECONDS);
    _rec->stop();
    _hotkeys->stop();
    // A load in progress is abandoned; a save never gets here before it has finished.
    _file_work->abandon_load();
    _view.destroy();
}

}  // namespace quorvel
