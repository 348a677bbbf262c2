#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/view.h"
#include "app/window_table.h"

namespace quorvel {

struct ButtonLook {
    std::string text;
    Tone tone = Tone::idle;
    friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};

// Stands in for the window: remembers what the controller showed and answers its questions.
class FakeView final : public View {
public:
    void listen(ViewEvents* events) override { listener = events; }
    void set_status(std::string_view text, Tone tone) override {
        status = text;
        status_tone = tone;
        statuses.emplace_back(text);
        if (on_status) on_status();
    }
    void set_info(std::string_view text) override { info = text; }
    void set_button_look(ButtonId id, std::string_view text, Tone tone) override {
        looks[id] = ButtonLook{std::string(text), tone};
    }
    OptionTexts option_texts() override { return options; }
    void info_box(std::string_view text) override {
        info_boxes.emplace_back(text);
        if (on_box) on_box();
    }
    void error_box(std::string_view text) override {
        error_boxes.emplace_back(text);
        if (on_box) on_box();
    }
    void set_title_state(std::string_view state) override {
        title_state = state;
        title_states.emplace_back(state);
    }
    void set_enabled(ButtonId id, bool enabled) override { disabled[id] = !enabled; }
    void set_option_enabled(std::string OptionTexts::* field, bool enabled) override {
        if (field == &OptionTexts::repeat) repeat_disabled = !enabled;
    }
    CloseAnswer ask_save_before(std::string_view question) override {
        questions.emplace_back(question);
        if (question == SAVE_BEFORE_CLOSE) ++close_questions;
        if (on_box) on_box();
        return close_answer;
    }
    PlayAnswer ask_play_anyway(std::string_view text) override {
        play_questions.emplace_back(text);
        question_open = true;
        if (on_box) on_box();
        question_open = false;
        return std::exchange(question_cancelled, false) ? PlayAnswer::cancel : play_answer;
    }
    void cancel_question() override {
        if (question_open) question_cancelled = true;
    }
    std::optional<std::string> ask_save_path(const std::string& folder, const std::string& name) override {
        return _dialog(folder, name, save_dialogs, save_answer);
    }
    std::optional<std::string> ask_open_path(const std::string& folder, const std::string& name) override {
        return _dialog(folder, name, open_dialogs, open_answer);
    }
    void schedule_tick(int milliseconds) override { scheduled.push_back(milliseconds); }
    void destroy() override { ++destroys; }
    void wake() override { ++wakes; }

    std::function<void()> on_status;  // after each status shown: a window that takes its time
    std::function<void()> on_box;     // while a box is open: what its modal loop lets run meanwhile
    std::function<void()> on_dialog;  // the same while a file dialog is
    std::atomic<int> wakes{0};
    ViewEvents* listener = nullptr;
    int destroys = 0;
    int save_dialogs = 0;
    int open_dialogs = 0;
    std::string status = IDLE_STATUS;
    Tone status_tone = Tone::idle;
    std::vector<std::string> statuses;
    std::string info = NO_RECORDING_INFO;
    std::map<ButtonId, ButtonLook> looks;
    OptionTexts options = default_option_texts();
    std::vector<std::string> info_boxes;
    std::vector<std::string> error_boxes;
    std::vector<std::string> dialog_starts;
    std::vector<std::string> dialog_names;
    std::string title_state;  // "" at rest
    std::vector<std::string> title_states;
    std::map<ButtonId, bool> disabled;  // as last set; a button never set is enabled
    bool repeat_disabled = false;
    std::vector<std::string> questions;  // every question before a close, a Load or a Clear
    int close_questions = 0;             // the close's alone
    CloseAnswer close_answer = CloseAnswer::discard;  // the answer to each of them
    std::vector<std::string> play_questions;
    PlayAnswer play_answer = PlayAnswer::cancel;  // unless cancel_question came while it was open
    bool question_open = false;
    bool question_cancelled = false;
    std::optional<std::string> save_answer;
    std::optional<std::string> open_answer;
    std::vector<int> scheduled;

private:
    std::optional<std::string> _dialog(const std::string& folder, const std::string& name, int& count,
                                       const std::optional<std::string>& answer) {
        dialog_starts.push_back(folder);
        dialog_names.push_back(name);
        ++count;
        if (on_dialog) on_dialog();
        return answer;
    }
};

}  // namespace quorvel
