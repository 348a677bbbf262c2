#pragma once
#include <atomic>
// The main window: plain Win32 controls drawn in the theme, laid out by the box layout, and the
// View through which the controller reaches them.
#include <windows.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/gdi_win32.h"
#include "app/layout.h"
#include "app/text_draw_win32.h"
#include "app/view.h"

namespace quorvel {

class App;

namespace ui {

enum class FontId { normal, bold, mono, title, heading, footer };
inline constexpr std::size_t FONT_COUNT = 6;

enum class Widget { label, button, check, radio, edit, arrows, slider };

struct Control {
    Widget widget = Widget::label;
    HWND hwnd = nullptr;
    FontId font = FontId::normal;
    COLORREF fg = 0;
    COLORREF bg = 0;
    int chars = 0;  // width in characters ("0" of its font); 0: as wide as its first text
    bool center = false;
    bool checked = false;  // check and radio buttons
    bool hover = false;
    ButtonId command = ButtonId::record;  // push buttons
    int buddy = -1;                       // arrows: the edit they step
    int pressed_half = 0;                 // arrows: -1 upper, 1 lower, 0 none
    int grab = 0;                         // slider: where on the thumb the pointer holds it
};

// What the window paints under its controls: a panel or an entry's frame.
struct Decoration {
    COLORREF fill = 0;
    COLORREF border = 0;
    int focus_control = -1;  // the entry whose keyboard focus lights the border; hidden with it
};

// The step of the spin box's arrows over a text that may hold anything: a whole number moves by
// `delta` within [SPIN_MIN, SPIN_MAX]; anything else starts again from SPIN_MIN.
inline constexpr long long SPIN_MIN = 1;
inline constexpr long long SPIN_MAX = 100000;
long long spin_step(std::wstring_view text, int delta);

// The slider moves in whole steps of 0.05 between 0.25 and 20.0.
inline constexpr int SLIDER_STEPS_PER_UNIT = 20;
inline constexpr int SLIDER_MIN = 5;
inline constexpr int SLIDER_MAX = 400;

inline constexpr int MIN_CLIENT_WIDTH = 430;

}  // namespace ui

class MainWindow final : public View {
public:
    MainWindow(HINSTANCE instance, std::filesystem::path app_dir);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Commands go to `app` from now on; until then the controls only change themselves.
    void attach(App& app) { app_ = &app; }
    void show(int show_command);
    // Runs until the window is destroyed; returns the exit code.
    int run_message_loop();

    HWND hwnd() const { return hwnd_; }
    UINT dpi() const { return dpi_; }
    // The size the layout asks for, and the client size the window was given and cannot go below.
    ui::Size requested_client() const { return ui::requested(root_); }
    ui::Size minimum_client() const { return min_client_; }
    // Test hooks: the control behind a button, and the controls of each mode row.
    HWND button_hwnd(ButtonId id) const;
    HWND control_hwnd(std::wstring_view text) const;

    void build() override;
    void set_status(std::string_view text, Tone tone) override;
    void set_info(std::string_view text) override;
    void set_button_look(ButtonId id, std::string_view text, Tone tone) override;
    void set_speed_label(std::string_view text) override;
    void show_mode_row(bool fixed) override;
    OptionTexts option_texts() override;
    void info_box(std::string_view text) override;
    void error_box(std::string_view text) override;
    std::optional<std::filesystem::path> ask_save_path(const std::filesystem::path& start) override;
    std::optional<std::filesystem::path> ask_open_path(const std::filesystem::path& start) override;
    void schedule_tick(int milliseconds) override;
    void destroy() override;
    void wake() override;

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                         DWORD_PTR self);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle_control(ui::Control& control, UINT msg, WPARAM wp, LPARAM lp);

    // Widgets; each returns the control's index.
    int add_control(ui::Widget widget, const wchar_t* window_class, std::wstring_view text, DWORD style,
                    ui::FontId font, COLORREF fg, COLORREF bg);
    int add_label(std::wstring_view text, ui::FontId font, COLORREF fg, COLORREF bg, int chars = 0,
                  bool center = false);
    int add_button(std::wstring_view text, ButtonId command, COLORREF fg, COLORREF bg, int chars);
    int add_toggle(ui::Widget widget, std::wstring_view text, bool checked);
    int add_edit(std::wstring_view text, int chars);
    int add_arrows(int buddy);
    int add_slider();
    ui::Node entry_frame(int edit);
    ui::Node spin_frame(int edit, int arrows);
    ui::Node panel(std::vector<ui::Node> children);

    void create_fonts();
    void measure();
    void fit_to_layout();
    void relayout();
    void paint();
    void draw_item(const DRAWITEMSTRUCT& item);
    void draw_control(const ui::Control& control, HDC dc, const RECT& rect);
    void paint_slider(HWND slider, HDC dc);
    void drag_slider(ui::Control& slider, int x, bool first);
    void paint_arrows(const ui::Control& arrows, HDC dc);
    void show_ink_caret(const ui::Control& edit);
    void invalidate_frame_of(int control);
    void on_dpi_changed(UINT dpi, const RECT& suggested);
    void on_clicked(int index);
    void select_radio(int index);
    void step_spin(const ui::Control& arrows, int delta);
    template <class Fn>
    void guarded(Fn&& fn);

    HBRUSH brush(COLORREF color);
    HFONT font(ui::FontId id) const { return fonts_[static_cast<std::size_t>(id)].get(); }
    ui::Control* control_at(HWND hwnd);
    int index_of(HWND hwnd) const;
    int control_height(ui::FontId id) const;

    HINSTANCE instance_;
    std::filesystem::path app_dir_;
    App* app_ = nullptr;
    UINT dpi_ = 96;
    // Freed only after the window that shows them is gone (the destructor destroys it first).
    ui::UniqueIcon icon_big_;
    ui::UniqueIcon icon_small_;
    std::array<ui::UniqueFont, ui::FONT_COUNT> fonts_;
    std::map<COLORREF, ui::UniqueBrush> brushes_;
    ui::TextPainter text_;
    ui::UniqueBitmap caret_;
    std::vector<ui::Control> controls_;
    std::vector<ui::Decoration> decorations_;
    ui::Node root_;
    std::vector<int> speed_row_;     // controls of the speed row
    std::vector<int> interval_row_;  // controls of the interval row
    std::array<int, 6> buttons_{};   // by ButtonId
    int status_ = -1;
    int info_ = -1;
    int repeat_ = -1;
    int forever_ = -1;
    int gap_ = -1;
    int recorded_ = -1;
    int fixed_ = -1;
    int slider_ = -1;
    int speed_label_ = -1;
    int interval_ = -1;
    int move_ = -1;
    int last_slider_pos_ = 0;
    ui::Size min_client_;
    bool built_ = false;
    bool ending_ = false;  // the destructor is taking the window down
    HWND hwnd_ = nullptr;
    std::atomic<HWND> wake_target_{nullptr};  // hwnd_ as other threads may read it
};

}  // namespace quorvel
