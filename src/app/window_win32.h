#pragma once
// The main window: the View the controller drives, made of the controls its table declares
// (window_controls_win32.h) and laid out by the box layout. State only the window needs (the mode
// row shown, the speed label) stays here.
#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/view.h"
#include "app/window_controls_win32.h"
#include "ui/gdi_win32.h"
#include "ui/layout.h"
#include "ui/theme_win32.h"
#include "ui/top_window_win32.h"

namespace quorvel {

inline constexpr int MIN_CLIENT_WIDTH = 430;
// A later start finds the running Quorvel by it (app/single_instance_win32.h).
inline constexpr wchar_t MAIN_WINDOW_CLASS[] = L"QuorvelMainWindow";

class MainWindow final : public View {
    using Node = ui::Node;

public:
    // Made as the controller will first show it: the buttons for which `made_muted` says so disabled.
    MainWindow(HINSTANCE instance, std::string app_dir, const std::function<bool(ButtonId)>& made_muted);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show(int show_command);
    // Runs until the window is destroyed; returns the exit code.
    int run_message_loop();
    // What the loop does with each message: the keys that move between controls as in a dialog,
    // and the focus shown from the keyboard's first use on.
    void dispatch(MSG& msg);

    HWND hwnd() const { return _frame.hwnd(); }
    UINT dpi() const { return _theme.dpi(); }
    // The size the layout asks for, and the client size the window was given and cannot go below.
    ui::Size requested_client() const { return ui::requested(_root); }
    ui::Size minimum_client() const { return _min_client; }
    // Test hooks: the control behind a button, and the control showing a text.
    HWND button_hwnd(ButtonId id) const;
    HWND control_hwnd(std::wstring_view text) const;

    void listen(ViewEvents* events) override { _events = events; }
    void set_status(std::string_view text, Tone tone) override;
    void set_info(std::string_view text) override;
    void set_button_look(ButtonId id, std::string_view text, Tone tone) override;
    OptionTexts option_texts() override;
    void set_title_state(std::string_view state) override;
    void set_enabled(ButtonId id, bool enabled) override;
    void set_option_enabled(std::string OptionTexts::* field, bool enabled) override;
    void info_box(std::string_view text) override;
    void error_box(std::string_view text) override;
    CloseAnswer ask_save_before(std::string_view question) override;
    PlayAnswer ask_play_anyway(std::string_view text) override;
    void cancel_question() override;
    std::optional<std::string> ask_save_path(const std::string& folder, const std::string& name) override;
    std::optional<std::string> ask_open_path(const std::string& folder, const std::string& name) override;
    void schedule_tick(int milliseconds) override;
    void destroy() override;
    void wake() override;

private:
    LRESULT _handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // Enter on a button and the arrows between the timing choices; true when the key was taken.
    bool _own_key(const MSG& msg);
    template <class Fn>
    void _to_controller(Fn&& fn);
    // An error of the window's own.
    void _report(std::string_view text);
    // The control the focus goes back to: the last one that had it, or the nearest that can act.
    HWND _focus_target() const;
    void _run_wake();
    void _show_title(std::string_view state);
    void _flash(DWORD flags);

    void _load_icon();
    void _measure();
    // The window's outer size for the layout's `want`, which the client cannot go below.
    SIZE _size_for(ui::Size want);
    // The measured layout and the client box it fills, the window grown to it where it must.
    WindowControls::Fitted _fit();
    void _grow_to_minimum();
    void _relayout();
    void _paint(HDC dc, const RECT& client);
    void _invalidate_frame_of(const ui::Entry& entry);
    void _on_dpi_changed(UINT dpi, const RECT& suggested);

    HINSTANCE _instance;
    std::string _app_dir;  // UTF-8
    ViewEvents* _events = nullptr;
    bool _built = false;  // every widget exists; before that messages get the system's answer
    std::atomic<HWND> _wake_target{nullptr};  // the window's handle as other threads may read it
    std::atomic<bool> _wake_pending{false};    // a wake is posted or timed and has not run yet
    int _tick_period = -1;                     // of the running tick timer; -1 while none runs
    HWND _last_focus = nullptr;                // the control with the focus when the window last went back
    std::string _title_state;                  // as the controller last set it
    HWND _question = nullptr;                  // the box of ask_play_anyway while it is open
    // Freed only after the window that shows them is gone (the frame is destroyed first).
    ui::UniqueIcon _icon_big;
    ui::UniqueIcon _icon_small;
    // Made before the frame, which is made at the size they ask for.
    ui::Theme _theme;  // at the frame's dpi
    ui::Size _min_client;
    ui::Size _laid_out;    // the client size the controls are placed for
    TableLayout _layout;  // measured before the frame, handed on to the controls as they are made
    ui::TopWindow _frame;
    WindowControls _controls;
    Node _root;
};

}  // namespace quorvel
