#include "app/app.h"

#include <cfloat>
#include <charconv>
#include <string>
#include <system_error>

#include "app/options.h"
#include "hotkeys/hotkeys.h"
#include "model/recording.h"
#include "model/recording_file.h"
#include "os/file_system.h"
#include "player/player.h"
#include "recorder/recorder.h"

namespace quorvel {

namespace {

constexpr double QUIT_WAIT_SECONDS = 1.0;

const char* const NOTHING_RECORDED =
    "Nothing recorded yet.\n\nPress Record (or F6), do the actions you want repeated, then press "
    "Record again to stop.\n\nOr switch to Fixed interval to just click where the cursor is.";

// Every pass would skip every event: refused at Play, with the way out, rather than a playback that
// counts down and then does nothing.
const char* const NOTHING_TO_REPLAY =
    "Nothing to replay.\n\nThe recording holds only pointer moves, and \u201cReplay cursor movement\u201d is "
    "off.\n\nTick \u201cReplay cursor movement\u201d, or record some clicks.";

// What Save writes, Load must read back.
static_assert(MAX_FILE_BYTES <= MAX_READ_BYTES);

constexpr int MAX_DECIMALS = 2;

std::string fixed(double value, int decimals) {
    // to_chars rounds the exact binary value, the same on every C runtime. The buffer holds the
    // largest double in full (309 digits before the point) with its sign and decimals.
    char buf[1 + DBL_MAX_10_EXP + 1 + 1 + MAX_DECIMALS];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "?";  // only more decimals than MAX_DECIMALS could get here
    return std::string(buf, end);
}

}  // namespace

std::string speed_label(double value) { return fixed(value, 2) + "×"; }

std::string info_text(const RecordingSummary& s) {
    if (s.events == 0) return "No recording yet";
    return std::to_string(s.events) + " events · " + std::to_string(s.clicks) + " clicks · " +
           fixed(s.duration, 1) + " s";
}

App::App(View& view, Platform& platform)
    : view_(view),
      platform_(platform),
      // Both workers reach the GUI thread the same way: what they queue wakes the window.
      status_q_([this] { view_.wake(); }),
      cmd_q_([this] { view_.wake(); }),
      recording_(std::make_shared<Recording>()),
      elevation_(platform.integrity) {
    rec_ = std::make_unique<Recorder>(platform_.hooks, recording_);
    player_ = std::make_unique<Player>(status_q_, platform_.mouse, platform_.waiter, platform_.integrity);
    rec_dir_ = platform_.files.join(platform_.app_dir, "recordings");
    // A read-only program folder must not stop the program; the dialogs then start in Documents.
    dialog_dir_ = platform_.files.create_directories(rec_dir_) ? rec_dir_ : platform_.files.documents_folder();
    view_.listen(this);
    hotkeys_ = std::make_unique<Hotkeys>(cmd_q_, platform_.keys);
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

void App::_set_status(std::string_view text, Tone tone) {
    status_text_ = text;
    status_tone_ = tone;
    if (elevated_shown_.empty()) view_.set_status(text, tone);
}

void App::_check_elevated() {
    const bool busy = recording_look_ || playing_look_;
    // Process ids are reused: what was learnt holds for one recording or playback.
    if (!busy) elevation_.forget();
    const std::string* program = busy ? elevation_.blocked_foreground() : nullptr;
    const std::string_view now = program ? std::string_view(*program) : std::string_view();
    if (now == elevated_shown_) return;
    elevated_shown_ = now;
    if (program)
        view_.set_status(elevated_notice(*program), Tone::warning);
    else
        view_.set_status(status_text_, status_tone_);
}

void App::_refresh_info() {
    // Unchanged text is not sent again: a still mouse during a recording should cost no repaint.
    std::string text = info_text(recording_->summary());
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
    if (!recording_look_) return false;
    if (rec_->recording()) {
        // Windows removed the hook and the recorder put it back: the recording goes on, with a hole.
        const HookRestores restores = rec_->hook_restores();
        if (restores.count != restores_shown_) {
            restores_shown_ = restores.count;
            _set_status("Recording — Windows removed the mouse hook; it was put back after " +
                            fixed(restores.last_gap, 1) + " s without input",
                        Tone::warning);
        }
        return false;
    }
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
        _set_status("Recorded " + std::to_string(recording_->summary().events) + " events", Tone::success);
        _refresh_info();
    } else {
        rec_->start();
        restores_shown_ = 0;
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
    if (recording_->empty() && !opts.fixed) {
        view_.info_box(NOTHING_RECORDED);
        return;
    }
    std::vector<Event> events = recording_->copy();
    if (!sends_input(events, opts)) {
        view_.info_box(NOTHING_TO_REPLAY);
        return;
    }
    _begin_play(opts, std::move(events));
}

void App::_begin_play(const PlaybackOptions& opts, std::vector<Event> events) {
    std::uint64_t playback = player_->start(std::move(events), opts);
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
    if (recording_->empty()) {
        view_.info_box("Nothing to save yet.");
        return;
    }
    auto path = view_.ask_save_path(dialog_dir_);
    if (!path) return;
    const std::optional<std::string> bytes = write_recording(recording_->copy(), MAX_FILE_BYTES);
    if (!bytes) {
        view_.error_box("Could not save that file.\n\nThis recording would make a file larger than 1 GB, which is "
                        "more than Load reads. Nothing was written.");
        return;
    }
    if (auto error = platform_.files.write_atomic(*path, *bytes)) {
        view_.error_box("Could not save that file.\n\n" + *error);
        return;
    }
    _set_status("Saved " + platform_.files.base_name(*path), Tone::success);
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
    recording_->replace(loaded.events);
    _refresh_info();
    _set_status("Loaded " + platform_.files.base_name(*path), Tone::success);
}

void App::clear() {
    if (rec_->recording() || player_->playing()) return;
    recording_->clear();
    _refresh_info();
    _set_status("Cleared", Tone::idle);
}

void App::_command_phase() {
    while (auto command = cmd_q_.try_take()) {
        switch (*command) {
            case Command::record: toggle_record(); break;
            case Command::play: toggle_play(); break;
            case Command::stop: stop_all(); break;
            // Esc stops a playback only: a recording goes on.
            case Command::abort: player_->stop(); break;
        }
    }
}

void App::_status_phase() {
    // Only what waits as the phase begins: a player that posts faster than the window can show
    // must not hold the tick, or no command would ever run again.
    for (const StatusMessage& msg : status_q_.take_all()) {
        // Messages of an earlier playback may still wait here when a new one has begun.
        if (msg.playback != playback_) continue;
        if (msg.kind == StatusMessage::Kind::status) {
            _set_status(msg.text, msg.tone);
        } else if (msg.kind == StatusMessage::Kind::done) {
            _show_play_look(false);
            _set_status("Idle", Tone::idle);
            // The playback has ended on screen before the box says why it ended early.
            if (!msg.error.empty()) view_.error_box(msg.error);
        }
    }
}

void App::on_wake() {
    if (quitting_) return;
    _command_phase();
    _status_phase();
}

void App::tick() {
    if (quitting_) return;
    _check_recorder();
    _command_phase();
    _status_phase();
    _check_elevated();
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
