#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/options.h"
#include "hotkeys/hotkeys.h"
#include "model/decimal.h"
#include "model/recording.h"
#include "os/file_system.h"
#include "player/player.h"
#include "recorder/recorder.h"

namespace quorvel {

namespace {

constexpr double QUIT_WAIT_SECONDS = 1.0;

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
           fixed_decimals(s.duration, 1) + " s";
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
    _show_state("");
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

void App::_set_status(std::string_view text, Tone tone) {
    _status_text = text;
    _status_tone = tone;
    if (_elevated_shown.empty()) _view.set_status(text, tone);
}

void App::_check_elevated() {
    const bool busy = _recording_look || _playing_look;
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
    // Unchanged text is not sent again: a still mouse during a recording should cost no repaint.
    std::string text = info_text(_recording->summary());
    if (text == _info_shown) return;
    _info_shown = std::move(text);
    _view.set_info(_info_shown);
}

void App::_show_record_look(bool recording) {
    _recording_look = recording;
    if (recording)
        _view.set_button_look(ButtonId::record, RECORDING_LABEL, Tone::active);
    else
        _view.set_button_look(ButtonId::record, RECORD_LABEL, Tone::idle);
    _show_state(recording ? "Recording" : "");
}

void App::_show_play_look(bool playing) {
    _playing_look = playing;
    if (playing)
        _view.set_button_look(ButtonId::play, STOP_LABEL, Tone::warning);
    else
        _view.set_button_look(ButtonId::play, PLAY_LABEL, Tone::idle);
    // The player's first status names the state; until it comes the playback is starting.
    _show_state(playing ? "Starting" : "");
}

void App::_show_state(std::string title_state) {
    if (title_state != _title_state) {
        _title_state = std::move(title_state);
        _view.set_title_state(_title_state);
    }
    // Recording and playing exclude each other, Stop ends either, Clear waits for both: what would
    // do nothing is shown so. Save and Load act, or say why not, in every state.
    const bool busy = _recording_look || _playing_look;
    const std::vector<std::pair<ButtonId, bool>> enabled{{ButtonId::record, !_playing_look},
                                                         {ButtonId::play, !_recording_look},
                                                         {ButtonId::stop, busy},
                                                         {ButtonId::clear, !busy}};
    for (const auto& [id, on] : enabled) {
        const auto [shown, first] = _enabled_shown.try_emplace(id, on);
        if (!first && shown->second == on) continue;
        shown->second = on;
        _view.set_enabled(id, on);
    }
}

bool App::_check_recorder() {
    if (!_recording_look) return false;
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
    _show_record_look(false);
    _refresh_info();
    _set_status(IDLE_STATUS, Tone::idle);
    _box(Box::error, _rec->error().value_or("The recording stopped unexpectedly."));
    return true;
}

void App::toggle_record() {
    if (_player->playing() || _playing_look) return;
    // A recording that failed on its own is what this press meant to end: its box says why, and a
    // new recording would empty the events it kept.
    if (_check_recorder()) return;
    if (!_rec->recording() && _refused_for_file_work()) return;
    if (_rec->recording()) {
        _rec->stop();
        ++_version;
        _show_record_look(false);
        // The info line first: whoever reads the status's "Recorded" then finds the info line of the
        // same recording, not the last count taken while it went on.
        _refresh_info();
        _set_status("Recorded " + std::to_string(_recording->summary().events) + " events", Tone::success);
    } else {
        // A new recording would empty the one the close question is about.
        if (_asking_close) return;
        _rec->start();
        ++_version;
        _restores_shown = 0;
        _show_record_look(true);
        _set_status(RECORDING_STATUS, Tone::active);
    }
}

PlaybackOptions App::_opts() { return gather_options(_view.option_texts()); }

void App::toggle_play() {
    if (_rec->recording()) return;
    // Until its "done" is shown the button reads "■ Stop" and acts as Stop, so a replayed click on
    // Play at the very end of a recording cannot start the playback over and over.
    if (_player->playing() || _playing_look) {
        _player->stop();
        return;
    }
    PlaybackOptions opts = _opts();
    if (_recording->empty() && !opts.fixed) {
        _box(Box::info, NOTHING_RECORDED);
        return;
    }
    Events events = _recording->events();
    if (!sends_input(events, opts)) {
        _box(Box::info, NOTHING_TO_REPLAY);
        return;
    }
    _begin_play(opts, std::move(events));
}

void App::_begin_play(const PlaybackOptions& opts, Events events) {
    std::uint64_t playback = _player->start(std::move(events), opts);
    if (playback == 0) return;
    _playback = playback;
    _show_play_look(true);
}

void App::stop_all() {
    _player->stop();
    if (_rec->recording()) toggle_record();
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

bool App::save() {
    if (_refused_for_file_work()) return false;
    if (_recording->empty()) {
        _box(Box::info, NOTHING_TO_SAVE);
        return false;
    }
    // Taken before the dialog, which re-enters App (view.h): what is saved is what there was when Save
    // was pressed, not a recording begun meanwhile.
    std::vector<Event> events = _recording->copy();
    const std::uint64_t version = _version;
    const std::string suggested =
        _file_name.empty() ? dated_file_name(_platform.local_time ? _platform.local_time() : LocalTime{}) : _file_name;
    auto path = _view.ask_save_path(_dialog_dir, suggested);
    // A window closed meanwhile starts no file work: nobody would see how it ends.
    if (!path || _quitting) return false;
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
    if (_refused_for_file_work()) return;
    if (_rec->recording()) {
        _box(Box::info, STOP_RECORDING_TO_LOAD);
        return;
    }
    auto path = _view.ask_open_path(_dialog_dir, _file_name);
    if (!path || _quitting) return;
    // The dialog re-entered App (view.h): a hotkey may have started a recording meanwhile.
    if (_rec->recording()) {
        _box(Box::info, STOP_RECORDING_TO_LOAD);
        return;
    }
    _remember_folder(*path);
    const std::string name = _platform.files.base_name(*path);
    _before_file_status = {_status_text, _status_tone};
    _file_work->load(*path, name);
    _file_status = file_work_status(true, name);
    _set_status(_file_status, Tone::warning);
}

void App::_file_phase() {
    std::optional<FileOutcome> outcome = _file_work->take();
    if (!outcome) return;
    if (outcome->error) {
        // Nothing changed: the status line says again what it said, unless something has said more since.
        if (_status_text == _file_status) _set_status(_before_file_status.first, _before_file_status.second);
        _box(Box::error, *outcome->error);
    } else if (outcome->loading) {
        _file_name = outcome->name;
        _recording->replace(outcome->events);
        _stored_version = ++_version;
        _refresh_info();
        // A playback in progress replays the copy it took when it began, not this file.
        const bool playing = _player->playing() || _playing_look;
        _set_status("Loaded " + outcome->name + (playing ? LOADED_DURING_PLAYBACK : ""), Tone::success);
    } else {
        _file_name = outcome->name;
        _stored_version = _saving_version;
        _set_status("Saved " + outcome->name, Tone::success);
    }
    // A close waited for this save; if it failed, the window stays with the work still in it.
    if (std::exchange(_close_when_saved, false) && !outcome->error) quit();
}

void App::clear() {
    if (_rec->recording() || _player->playing() || _playing_look) return;
    if (_refused_for_file_work()) return;
    _recording->clear();
    ++_version;
    _refresh_info();
    _set_status("Cleared", Tone::idle);
}

void App::_command_phase() {
    while (auto command = _cmd_q.try_take()) {
        switch (*command) {
            case Command::record: toggle_record(); break;
            case Command::play: toggle_play(); break;
            case Command::stop: stop_all(); break;
            // Esc stops a playback only: a recording goes on.
            case Command::abort: _player->stop(); break;
        }
    }
}

void App::_status_phase() {
    // Only what waits as the phase begins: a player that posts faster than the window can show
    // must not hold the tick, or no command would ever run again.
    for (const StatusMessage& msg : _status_q.take_all()) {
        // Messages of an earlier playback may still wait here when a new one has begun.
        if (msg.playback != _playback) continue;
        if (msg.type == StatusMessage::Type::done) {
            _show_play_look(false);
            _set_status(IDLE_STATUS, Tone::idle);
            // The playback has ended on screen before the box says why it ended early.
            if (!msg.error.empty()) _box(Box::error, msg.error);
        } else {
            _show_state(title_state_of(msg.text));
            const bool countdown = msg.type == StatusMessage::Type::countdown;
            _set_status(countdown ? msg.text + COUNTDOWN_HINT : msg.text, msg.tone);
        }
    }
}

void App::on_wake() {
    if (_closed) return;
    _file_phase();
    if (_quitting) return;
    _command_phase();
    _status_phase();
}

void App::on_commands() {
    if (!_quitting) _command_phase();
}

void App::tick() {
    if (_closed) return;
    // Scheduled first: a box opened below re-enters App (view.h), and the window must go on showing
    // statuses and the recording's count behind it.
    _view.schedule_tick(TICK_MS);
    _file_phase();
    if (_quitting) return;
    _check_recorder();
    _command_phase();
    _status_phase();
    _check_elevated();
    if (_rec->recording()) _refresh_info();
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
        if (_box_shown.first == Box::info)
            _view.info_box(_box_shown.second);
        else
            _view.error_box(_box_shown.second);
        if (_boxes_waiting.empty() || _quitting) break;
        box = std::move(_boxes_waiting.front());
        _boxes_waiting.erase(_boxes_waiting.begin());
    }
    _boxes_waiting.clear();
    _box_shown = {};
    _box_open = false;
}

void App::on_error(std::string_view text) { _box(Box::error, std::string(text)); }

void App::quit() {
    if (_quitting || _asking_close) return;
    if (_may_close()) _shut_down();
}

bool App::_may_close() {
    // Nothing goes on clicking behind the question, and a recording ends so that the question is
    // about all of it.
    _player->stop();
    _player->wait_idle(QUIT_WAIT_SECONDS);
    if (_rec->recording()) toggle_record();
    if (_file_work->busy() && !_file_work->loading()) {
        // Nothing is left half-written: the window closes once the save has worked.
        _close_when_saved = true;
        return false;
    }
    if (!_unsaved()) return true;
    _asking_close = true;
    const CloseAnswer answer = _view.ask_save_before_close();
    _asking_close = false;
    if (answer == CloseAnswer::discard) return true;
    // Save closes the window once the file is written; a cancelled dialog keeps it, as Cancel does.
    if (answer == CloseAnswer::save) _close_when_saved = save();
    return false;
}

void App::_shut_down() {
    _quitting = true;
    // Nothing may be left held down: the player's clean-up runs before the process can end.
    _player->stop();
    _player->wait_idle(QUIT_WAIT_SECONDS);
    _rec->stop();
    _hotkeys->stop();
    // A load in progress is abandoned; a save never gets here before it has finished.
    _file_work->abandon_load();
    _closed = true;
    _view.destroy();
}

}  // namespace quorvel
