#pragma once
// What the controller needs from the window. The Win32 window implements it; native tests use a
// fake, so every command and the tick are tested without a screen.
#include <optional>
#include <string>
#include <string_view>

#include "model/messages.h"

namespace quorvel {

enum class ButtonId { record, play, stop, save, load, clear };

// The option controls' values, exactly as they stand in the window; as it opens with them:
// default_option_texts() (app/window_table.h, where each control's start is written).
struct OptionTexts {
    std::string repeat;
    bool forever = false;
    std::string gap;
    bool fixed = false;  // the mode: "fixed" when true, "recorded" otherwise
    double speed = 0.0;
    std::string interval;
    bool move = false;
    friend bool operator==(const OptionTexts&, const OptionTexts&) = default;
};

// The speed slider's label, shared with the tests.
std::string speed_label(double value);

// Texts that both the controller and the window show, shared with the tests.
inline constexpr char IDLE_STATUS[] = "Idle";
inline constexpr char RECORDING_STATUS[] = "Recording — move and click normally";
inline constexpr char NO_RECORDING_INFO[] = "No recording yet";
inline constexpr char RECORD_LABEL[] = "● Record";
inline constexpr char RECORDING_LABEL[] = "● Recording";
inline constexpr char PLAY_LABEL[] = "▶ Play";
inline constexpr char STOP_LABEL[] = "■ Stop";  // the Stop button's, and Play's while a playback runs
// Asked before a close, a Load or a Clear would drop a recording that was neither saved nor loaded.
inline constexpr char SAVE_BEFORE_CLOSE[] = "Save the recording before closing?";
inline constexpr char SAVE_BEFORE_LOAD[] = "Save the recording before loading another?";
inline constexpr char SAVE_BEFORE_CLEAR[] = "Save the recording before clearing it?";

enum class CloseAnswer { save, discard, cancel };  // "Save", "Don't save", "Cancel"

// Asked before the countdown when a playback would send positions that lie on no monitor.
inline constexpr char PLAY_ANYWAY[] = "Play anyway";
enum class PlayAnswer { play, cancel };  // PLAY_ANYWAY, "Cancel"

// What the window asks of the controller.
class ViewEvents {
public:
    virtual void on_button(ButtonId id) = 0;
    // The timer of View::schedule_tick.
    virtual void tick() = 0;
    // The answer to View::wake.
    virtual void on_wake() = 0;
    // The commands alone, for a wake whose statuses wait for input and painting to go first.
    virtual void on_commands() = 0;
    // The user asked to close the window.
    virtual void quit() = 0;
    // The window's own code failed: shown as the controller shows every box, one at a time.
    virtual void on_error(std::string_view text) = 0;
    // A check box was ticked or cleared (the texts are read only when Play is pressed); a listener
    // that shows nothing of the options needs nothing of it.
    virtual void on_option_changed() {}

protected:
    ~ViewEvents() = default;
};

// The window, as the controller drives it. The window is complete when it is made; the controller
// listens from its construction to its destruction. State only the window needs (which mode row is
// shown, the speed slider's label) never comes this way.
//
// The modal calls re-enter the controller. info_box, error_box, ask_save_before, ask_play_anyway,
// ask_save_path and ask_open_path return only when the user answers, and until then their loop goes on
// handling the window's messages: the tick, the wake (the hotkeys' commands, the workers' statuses and file
// outcomes) and a close all reach ViewEvents before the call returns, and may themselves make a modal call.
// So a caller of one must read the controller's state again once it returns: a recording or a playback
// may have started or ended, a file work finished, the window been closed, or another modal call been
// asked for meanwhile.
class View {
public:
    virtual ~View() = default;
    // Until then, and after listen(nullptr), a close request just closes the window.
    virtual void listen(ViewEvents* events) = 0;
    virtual void set_status(std::string_view text, Tone tone) = 0;
    virtual void set_info(std::string_view text) = 0;
    // The button's text, and its tone: idle at rest, active while recording, warning while it stops a
    // playback.
    virtual void set_button_look(ButtonId id, std::string_view text, Tone tone) = 0;
    virtual OptionTexts option_texts() = 0;
    // What is going on, after the program's name in the title (and so on the taskbar), where a
    // covered window can still be seen: "Recording", "Starting in 3…"; empty at rest.
    virtual void set_title_state(std::string_view state) = 0;
    // A control that would do nothing in the current state is shown disabled and takes no clicks.
    virtual void set_enabled(ButtonId id, bool enabled) = 0;
    // The same for the option field that shows `field` (the repeat count while Forever is ticked).
    virtual void set_option_enabled(std::string OptionTexts::* field, bool enabled) = 0;
    // Modal, and re-entering (above).
    virtual void info_box(std::string_view text) = 0;
    virtual void error_box(std::string_view text) = 0;
    // Modal and re-entering (above): SAVE_BEFORE_CLOSE, _LOAD or _CLEAR, with its three answers;
    // closing the box is Cancel.
    virtual CloseAnswer ask_save_before(std::string_view question) = 0;
    // Modal and re-entering (above): `text` with PLAY_ANYWAY and Cancel, Cancel the default and what
    // Esc and closing the box give. A box that Windows keeps from the front says in the title and
    // the taskbar that it waits for an answer.
    virtual PlayAnswer ask_play_anyway(std::string_view text) = 0;
    // Ends an ask_play_anyway that is open as Cancel would (a stop key while it waits); nothing when
    // none is.
    virtual void cancel_question() = 0;
    // Modal and re-entering (above): dialogs that start in `folder` with `name` in their name field
    // (may be empty) and give a UTF-8 path; nothing when cancelled.
    virtual std::optional<std::string> ask_save_path(const std::string& folder, const std::string& name) = 0;
    virtual std::optional<std::string> ask_open_path(const std::string& folder, const std::string& name) = 0;
    // A timer that calls App::tick on the GUI thread `milliseconds` from now, and again as often
    // until it is scheduled anew; scheduling it again with the same interval leaves it as it runs.
    virtual void schedule_tick(int milliseconds) = 0;
    // From any thread: makes the GUI thread call App::on_wake soon, so that a hotkey or a status
    // need not wait for the next tick. Calls while one is pending are one call.
    virtual void wake() = 0;
    virtual void destroy() = 0;
};

}  // namespace quorvel
