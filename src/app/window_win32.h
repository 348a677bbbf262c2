#pragma once
// The main window: the View the controller drives, built from the theme's widgets and laid out by
// the box layout. State only the window needs (the mode row shown, the speed label) stays here.
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "app/button_win32.h"
#include "app/label_win32.h"
#include "app/layout.h"
#include "app/slider_win32.h"
#include "app/spin_box_win32.h"
#include "app/theme_win32.h"
#include "app/toggle_win32.h"
#include "app/top_window_win32.h"
#include "app/view.h"

namespace quorvel {

namespace ui {
inline constexpr int MIN_CLIENT_WIDTH = 430;
}  // namespace ui

class MainWindow final : public View {
public:
    MainWindow(HINSTANCE instance, std::string app_dir);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show(int show_command);
    // Runs until the window is destroyed; returns the exit code.
    int run_message_loop();
    // What the loop does with each message: the keys that move between controls as in a dialog,
    // and the focus shown from the keyboard's first use on.
    void dispatch(MSG& msg);

    HWND hwnd() const { return frame_.hwnd(); }
    UINT dpi() const { return theme_.dpi(); }
    // The size the layout asks for, and the client size the window was given and cannot go below.
    ui::Size requested_client() const { return ui::requested(root_); }
    ui::Size minimum_client() const { return min_client_; }
    // Test hooks: the control behind a button, and the control showing a text.
    HWND button_hwnd(ButtonId id) const;
    HWND control_hwnd(std::wstring_view text) const;

    void listen(ViewEvents* events) override { events_ = events; }
    void set_status(std::string_view text, Tone tone) override;
    void set_info(std::string_view text) override;
    void set_button_look(ButtonId id, std::string_view text, Tone tone) override;
    OptionTexts option_texts() override;
    void info_box(std::string_view text) override;
    void error_box(std::string_view text) override;
    std::optional<std::string> ask_save_path(const std::string& start) override;
    std::optional<std::string> ask_open_path(const std::string& start) override;
    void schedule_tick(int milliseconds) override;
    void destroy() override;
    void wake() override;

private:
    // What the window paints under its controls: a panel or an entry's frame.
    struct Decoration {
        COLORREF fill = 0;
        COLORREF border = 0;
        const ui::Entry* focus = nullptr;  // the entry whose keyboard focus lights the border; hidden with it
    };

    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    template <class Fn>
    void to_controller(Fn&& fn);
    void run_wake();

    // The first of `count` control ids, in the order the controls are made.
    int next_ids(int count) {
        const int first = next_id_;
        next_id_ += count;
        return first;
    }
    int next_id() { return next_ids(1); }
    ui::Node leaf(ui::Control& control);
    ui::Node entry_frame(ui::Entry& entry);
    ui::Node spin_frame(ui::SpinBox& spin);
    ui::Node panel(std::vector<ui::Node> children);
    void load_icon();
    void measure();
    void fit_to_layout();
    void grow_to_minimum();
    void relayout();
    void paint(HDC dc, const RECT& client);
    void invalidate_frame_of(const ui::Entry& entry);
    void on_dpi_changed(UINT dpi, const RECT& suggested);
    void show_mode_row(bool fixed);
    ui::ThemedButton& button(ButtonId id);
    const ui::ThemedButton& button(ButtonId id) const;

    HINSTANCE instance_;
    std::string app_dir_;  // UTF-8
    ViewEvents* events_ = nullptr;
    bool built_ = false;  // every widget exists; before that messages get the system's answer
    int next_id_;
    std::atomic<HWND> wake_target_{nullptr};  // the window's handle as other threads may read it
    std::atomic<bool> wake_pending_{false};    // a wake is posted or timed and has not run yet
    // Freed only after the window that shows them is gone (the frame is destroyed first).
    ui::UniqueIcon icon_big_;
    ui::UniqueIcon icon_small_;
    ui::TopWindow frame_;
    ui::Theme theme_;  // at the frame's dpi

    ui::Label title_;
    ui::Label status_;
    ui::ThemedButton record_;
    ui::ThemedButton play_;
    ui::ThemedButton stop_;
    ui::Label info_;
    ui::Label repeat_heading_;
    ui::SpinBox repeat_;
    ui::Label times_;
    ui::Toggle forever_;
    ui::Label pause_;
    ui::Entry gap_;
    ui::Label sec_;
    ui::Label speed_heading_;
    ui::Toggle recorded_;
    ui::Toggle fixed_;
    ui::Slider speed_;
    ui::Label speed_label_;
    ui::Label click_every_;
    ui::Entry interval_;
    ui::Label ms_;
    ui::Toggle move_;
    ui::ThemedButton save_;
    ui::ThemedButton load_;
    ui::ThemedButton clear_;
    ui::Label keys_;
    ui::Label note_;

    std::vector<ui::Control*> placed_;  // by layout leaf
    std::vector<Decoration> decorations_;
    ui::Node root_;
    ui::Size min_client_;
};

}  // namespace quorvel
