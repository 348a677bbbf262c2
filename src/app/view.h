#pragma once
// What the controller needs from the window. The Win32 window implements it; native tests use a
// fake, so every command and the tick are tested without a screen.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/messages.h"

namespace quorvel {

enum class ButtonId { record, play, stop, save, load, clear };

// The option controls' values, exactly as they stand in the window.
struct OptionTexts {
    std::string repeat = "1";
    bool forever = false;
    std::string gap = "0.0";
    bool fixed = false;  // the mode: "fixed" when true, "recorded" otherwise
    double speed = 1.0;
    std::string interval = "100";
    bool move = true;
};

class View {
public:
    virtual ~View() = default;
    // Creates every widget and sizes the window; called once, during the controller's construction.
    virtual void build() = 0;
    virtual void set_status(std::string_view text, Tone tone) = 0;
    virtual void set_info(std::string_view text) = 0;
    // The button's text, and its tone: idle at rest, active while recording, warning while it stops a
    // playback.
    virtual void set_button_look(ButtonId id, std::string_view text, Tone tone) = 0;
    virtual void set_speed_label(std::string_view text) = 0;
    // Shows the interval row (fixed) or the speed row in the same place.
    virtual void show_mode_row(bool fixed) = 0;
    virtual OptionTexts option_texts() = 0;
    virtual void info_box(std::string_view text) = 0;
    virtual void error_box(std::string_view text) = 0;
    // Modal dialogs; nothing when cancelled.
    virtual std::optional<std::filesystem::path> ask_save_path(const std::filesystem::path& start) = 0;
    virtual std::optional<std::filesystem::path> ask_open_path(const std::filesystem::path& start) = 0;
    // A one-shot timer that calls App::tick on the GUI thread.
    virtual void schedule_tick(int milliseconds) = 0;
    // From any thread: makes the GUI thread call App::on_wake soon, so that a hotkey need not wait
    // for the next tick.
    virtual void wake() = 0;
    virtual void destroy() = 0;
};

}  // namespace quorvel
