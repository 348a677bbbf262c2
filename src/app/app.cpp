#include "app/app.h"

#include <charconv>
#include <string>

#include "app/options.h"
#include "hotkeys/hotkeys.h"
#include "model/recording_file.h"
#include "player/player.h"
#include "recorder/recorder.h"
#include "win/file_system.h"

namespace quorvel {

namespace {

constexpr double QUIT_WAIT_SECONDS = 1.0;

const char* const NOTHING_RECORDED =
    "Nothing recorded yet.\n\nPress Record (or F6), do the actions you want repeated, then press "
    "Record again to stop.\n\nOr switch to Fixed interval to just click where the cursor is.";

std::string fixed(double value, int decimals) {
    // to_chars rounds the exact binary value, the same on every C runtime.
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr;
    return std::string(buf, end);
}

std::string base_name(const std::filesystem::path& path) {
    auto name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

std::string speed_label(double value) { return fixed(value, 2) + "×"; }

std::string info_text(const RecordingSummary& s) {
    if (s.events == 0) return "No recording yet";
    return std::to_string(s.events) + " events · " + std::to_string(s.clicks) + " clicks · " +
           fixed(s.duration, 1) + " s";
}

App::App(View& view, Platform& platform) : view_(view), platform_(platform) {
    rec_ = std::make_unique<Recorder>(platform_.hooks);
    player_ = std::make_unique<Player>(status_q_, platform_.mouse, platform_.waiter);
    rec_dir_ = platform_.app_dir / "recordings";
    // A read-only program folder must not stop the program; the dialogs then start in Documents.
    dialog_dir_ = platform_.files.create_directories(rec_dir_) ? rec_dir_ : platform_.files.documents_folder();
    view_.listen(this);
    hotkeys_ = std::make_unique<Hotkeys>(cmd_q_, platform_.keys, default_bindings(), [this] { view_.wake(); });
    hotkeys_->start();
    view_.schedule_tick(TICK_MS);
}

App::~App() {
    view_.listen(nullptr);
    // The workers are joined here, while everything they touch is still alive.
    hotkeys_.reset();
    player_.reset();
    rec_.reset();
}

void App::_set_status(std::string_view text, Tone tone) { view_.set_status(text, tone); }

void App::_refresh_info() {
    // Unchanged text is not sent again: a still mouse during a recording should cost no repaint.
    std::string text = info_text(rec_->summary());
    if (text == info_shown_) return;
    info_shown_ = std::move(text);
    view_.set_info(info_shown_);
}

void App::_show_record_look(bool recording) {
    recording_look_ = recording;
    if (recording)
        view_.set_button_look(ButtonId::record, "● Recording", Tone::active);
    else
        view_.set_button_look(ButtonId::record, "● Record", Tone::idle);
}

void App::_show_play_look(bool playing) {
    playing_look_ = playing;
    if (playing)
        view_.set_button_look(ButtonId::play, "■ Stop", Tone::warning);
    else
        view_.set_button_look(ButtonId::play, "▶ Play", Tone::idle);
}

bool App::_check_recorder() {
    if (!recording_look_ || rec_->recording()) return false;
    // The recorder ended without being asked: the hook could not be installed or its loop failed.
    _show_record_look(false);
    _refresh_info();
    _set_status("Idle", Tone::idle);
    view_.error_box(rec_->error().value_or("The recording stopped unexpectedly."));
    return true;
}

void App::toggle_record() {
    if (player_->playing() || playing_look_) return;
    _check_recorder();
    if (rec_->recording()) {
        rec_->stop();
        _show_record_look(false);
        _set_status("Recorded " + std::to_string(rec_->summary().events) + " events", Tone::success);
        _refresh_info();
    } else {
        rec_->start();
        _show_record_look(true);
        _set_status("Recording — move and click normally", Tone::active);
    }
}

PlaybackOptions App::_opts() { return gather_options(view_.option_texts()); }

void App::toggle_play() {
    if (rec_->recording()) return;
    // Until its "done" is shown the button reads "■ Stop" and acts as Stop, so a replayed click on
    // Play at the very end of a recording cannot start the playback over and over.
    if (player_->playing() || playing_look_) {
        player_->stop();
        return;
    }
    PlaybackOptions opts = _opts();
    if (rec_->empty() && !opts.fixed) {
        view_.info_box(NOTHING_RECORDED);
        return;
    }
    _begin_play(opts);
}

void App::_begin_play(const PlaybackOptions& opts) {
    std::uint64_t playback = player_->start(rec_->copy_events(), opts);
    if (playback == 0) return;
    playback_ = playback;
    _show_play_look(true);
}

void App::stop_all() {
    player_->stop();
    if (rec_->recording()) toggle_record();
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

void App::save() {
    if (rec_->empty()) {
        view_.info_box("Nothing to save yet.");
        return;
    }
    auto path = view_.ask_save_path(dialog_dir_);
    if (!path) return;
    std::string bytes = write_recording(rec_->copy_events());
    if (auto error = platform_.files.write_atomic(*path, bytes)) {
        view_.error_box("Could not save that file.\n\n" + *error);
        return;
    }
    _set_status("Saved " + base_name(*path), Tone::success);
}

void App::load() {
    auto path = view_.ask_open_path(dialog_dir_);
    if (!path) return;
    std::string bytes;
    if (auto error = platform_.files.read_all(*path, bytes)) {
        view_.error_box("Could not load that file.\n\n" + *error);
        return;
    }
    LoadResult loaded = read_recording(bytes);
    if (!loaded.ok()) {
        view_.error_box("Could not load that file.\n\n" + loaded.error);
        return;
    }
    rec_->replace_events(std::move(loaded.events));
    _refresh_info();
    _set_status("Loaded " + base_name(*path), Tone::success);
}

void App::clear() {
    if (rec_->recording() || player_->playing()) return;
    rec_->clear_events();
    _refresh_info();
    _set_status("Cleared", Tone::idle);
}

void App::_command_phase() {
    while (auto action = cmd_q_.try_take()) {
        if (*action == "record")
            toggle_record();
        else if (*action == "play")
            toggle_play();
        else if (*action == "stop")
            stop_all();
        else if (*action == "abort")
            player_->stop();
    }
}

void App::_status_phase() {
    while (auto msg = status_q_.try_take()) {
        // Messages of an earlier playback may still wait here when a new one has begun.
        if (msg->playback != playback_) continue;
        if (msg->kind == StatusMessage::Kind::status) {
            _set_status(msg->text, msg->tone);
        } else if (msg->kind == StatusMessage::Kind::done) {
            _show_play_look(false);
            _set_status("Idle", Tone::idle);
        }
    }
}

void App::on_wake() {
    if (!quitting_) _command_phase();
}

void App::tick() {
    if (quitting_) return;
    _check_recorder();
    _command_phase();
    _status_phase();
    if (rec_->recording()) _refresh_info();
    if (!quitting_) view_.schedule_tick(TICK_MS);
}

void App::quit() {
    if (quitting_) return;
    quitting_ = true;
    // Nothing may be left held down: the player's clean-up runs before the process can end.
    player_->stop();
    player_->wait_idle(QUIT_WAIT_SECONDS);
    rec_->stop();
    hotkeys_->stop();
    view_.destroy();
}

}  // namespace quorvel
