#include "app/window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/app.h"
#include "app/dialogs_win32.h"
#include "app/text_draw_win32.h"
#include "app/theme.h"
#include "win/dpi_win32.h"

namespace quorvel {

using ui::column;
using ui::Control;
using ui::FontId;
using ui::leaf;
using ui::Node;
using ui::overlay;
using ui::row;
using ui::Widget;

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"QuorvelMainWindow";
constexpr UINT_PTR TICK_TIMER = 1;
constexpr UINT WM_APP_WAKE = WM_APP + 1;
// Ids 1 and 2 are what the dialog manager sends for Enter and Esc; controls stay clear of them.
constexpr int FIRST_CONTROL_ID = 100;
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT;

// Layout pixels; they stay the same at every DPI.
constexpr int MARGIN_X = 14;
constexpr int PANEL_PAD = 12;
constexpr int BUTTON_PAD_Y = 7;
constexpr int TOGGLE_GAP = 6;   // between a check or radio indicator and its text
constexpr int ENTRY_PAD_X = 3;  // text inside an entry's frame
constexpr int ENTRY_PAD_Y = 2;
constexpr int SLIDER_MIN_WIDTH = 100;
constexpr int SLIDER_THUMB_INSET = 2;

int slider_thumb_width(UINT dpi) { return MulDiv(20, static_cast<int>(dpi), DEFAULT_DPI); }

// Where the thumb's left edge sits for a position, over `travel` pixels, and back.
int slider_thumb_left(int pos, int travel) {
    return MulDiv(std::clamp(pos, ui::SLIDER_MIN, ui::SLIDER_MAX) - ui::SLIDER_MIN, std::max(0, travel),
                  ui::SLIDER_MAX - ui::SLIDER_MIN);
}
int slider_pos_at(int thumb_left, int travel) {
    if (travel <= 0) return ui::SLIDER_MIN;
    return ui::SLIDER_MIN + MulDiv(std::clamp(thumb_left, 0, travel), ui::SLIDER_MAX - ui::SLIDER_MIN, travel);
}

const theme::Font& theme_font(FontId id) {
    switch (id) {
    case FontId::normal: return theme::FONT;
    case FontId::bold: return theme::FONT_B;
    case FontId::mono: return theme::FONT_MONO;
    case FontId::title: return theme::FONT_TITLE;
    case FontId::heading: return theme::FONT_HEADING;
    case FontId::footer: return theme::FONT_FOOTER;
    }
    return theme::FONT;
}

// Paints through an off-screen bitmap, so a control redrawn every tick does not flicker.
template <class Draw>
void paint_buffered(HWND hwnd, HDC target, Draw&& draw) {
    RECT client;
    GetClientRect(hwnd, &client);
    ui::UniqueMemoryDc memory(CreateCompatibleDC(target));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(target, std::max(1L, client.right), std::max(1L, client.bottom)));
    if (!memory || !bitmap) {
        draw(target, client);
        return;
    }
    ui::SelectGuard keep(memory.get(), bitmap.get());
    draw(memory.get(), client);
    BitBlt(target, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

// A control's WM_PAINT (buffered) or WM_PRINTCLIENT (into the DC it is given).
template <class Draw>
LRESULT paint_control(HWND hwnd, WPARAM wp, Draw&& draw) {
    if (wp) {
        draw(reinterpret_cast<HDC>(wp));
    } else {
        ui::PaintDc dc(hwnd);
        paint_buffered(hwnd, dc.get(), [&](HDC target, const RECT&) { draw(target); });
    }
    return 0;
}

RECT to_rect(const ui::Box& box) { return RECT{box.x, box.y, box.x + box.w, box.y + box.h}; }

Node filled(Node node) {
    node.fill = true;
    return node;
}

Node with_margin(Node node, ui::Edges margin) {
    node.margin = margin;
    return node;
}

}  // namespace

long long ui::spin_step(std::wstring_view text, int delta) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return SPIN_MIN;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return SPIN_MIN;
        // Anything past the range clamps the same; stop before the number could overflow.
        value = std::min(value * 10 + (c - L'0'), SPIN_MAX * 10);
    }
    if (negative) value = -value;
    return std::clamp(value + delta, SPIN_MIN, SPIN_MAX);
}

MainWindow::MainWindow(HINSTANCE instance, std::filesystem::path app_dir)
    : instance_(instance), app_dir_(std::move(app_dir)) {}

MainWindow::~MainWindow() {
    // A window that goes with its owner ends no message loop: only a close or destroy() does.
    ending_ = true;
    if (hwnd_) DestroyWindow(hwnd_);
}

template <class Fn>
void MainWindow::guarded(Fn&& fn) {
    // Nothing may unwind through the system's window procedure.
    try {
        fn();
    } catch (const std::exception& error) {
        error_box(error.what());
    } catch (...) {
        error_box("Unexpected error.");
    }
}

// ---------------------------------------------------------------------------------------------
// Building

void MainWindow::build() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance_;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    window_class.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("Could not register the main window.");

    CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, ui::widen(theme::APP_NAME).c_str(), WINDOW_STYLE,
                    CW_USEDEFAULT, CW_USEDEFAULT, 480, 640, nullptr, nullptr, instance_, this);
    if (!hwnd_) throw std::runtime_error("Could not create the main window.");

    // The icon is optional: any failure keeps the system's default.
    const std::wstring icon_path = (app_dir_ / L"icon.ico").wstring();
    icon_big_.reset(static_cast<HICON>(LoadImageW(nullptr, icon_path.c_str(), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                                  LR_LOADFROMFILE)));
    icon_small_.reset(static_cast<HICON>(LoadImageW(nullptr, icon_path.c_str(), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), LR_LOADFROMFILE)));
    if (icon_big_) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_big_.get()));
    if (icon_small_) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_small_.get()));

    dpi_ = dpi_for_window(hwnd_);
    create_fonts();

    const COLORREF bg = theme::BG;
    const COLORREF panel_bg = theme::PANEL;
    const COLORREF ink = theme::INK;
    const COLORREF ink2 = theme::INK2;
    const COLORREF ink3 = theme::INK3;
    const COLORREF blue = theme::BLUE;
    const COLORREF cyan = theme::CYAN;
    const COLORREF secondary = theme::SECONDARY;
    const OptionTexts defaults;

    const auto label = [&](std::wstring_view text) { return leaf(add_label(text, FontId::normal, ink2, panel_bg)); };
    const auto heading = [&](std::wstring_view text) {
        return filled(leaf(add_label(text, FontId::heading, cyan, panel_bg)));
    };
    const auto button = [&](std::wstring_view text, ButtonId id, COLORREF button_bg, int chars, ui::Edges margin) {
        Node node = with_margin(leaf(add_button(text, id, ink, button_bg, chars)), margin);
        node.grow = 1;
        return node;
    };

    // Header.
    Node title = filled(leaf(add_label(ui::widen(theme::APP_NAME), FontId::title, ink, bg)));
    status_ = add_label(L"Idle", FontId::mono, ink3, bg);
    Node header = column({title, with_margin(filled(leaf(status_)), {0, 2, 0, 0})});
    header.margin = {MARGIN_X, 14, MARGIN_X, 2};

    // Control panel.
    Node control_row = row({button(L"● Record", ButtonId::record, blue, 12, {0, 0, 5, 0}),
                            button(L"▶ Play", ButtonId::play, blue, 12, {0, 0, 5, 0}),
                            button(L"■ Stop", ButtonId::stop, secondary, 12, {})});
    info_ = add_label(L"No recording yet", FontId::mono, ink3, panel_bg);
    Node control_panel = panel({control_row, with_margin(filled(leaf(info_)), {0, 10, 0, 0})});

    // REPEAT panel.
    repeat_ = add_edit(ui::widen(defaults.repeat), 8);
    Node spin = spin_frame(repeat_, add_arrows(repeat_));
    Node times = with_margin(label(L"times"), {8, 0, 16, 0});
    forever_ = add_toggle(Widget::check, L"Forever", defaults.forever);
    Node repeat_row = with_margin(row({spin, times, leaf(forever_)}), {0, 8, 0, 0});
    Node pause_label = label(L"Pause between passes");
    gap_ = add_edit(ui::widen(defaults.gap), 6);
    Node gap = with_margin(entry_frame(gap_), {8, 0, 8, 0});
    Node pause_row = with_margin(row({pause_label, gap, label(L"sec")}), {0, 8, 0, 0});
    Node repeat_panel = panel({heading(L"REPEAT"), repeat_row, pause_row});

    // SPEED panel: the speed row and the interval row share one place.
    Node speed_heading = heading(L"SPEED");
    recorded_ = add_toggle(Widget::radio, L"Use recorded timing", !defaults.fixed);
    fixed_ = add_toggle(Widget::radio, L"Fixed interval (ignore recorded gaps)", defaults.fixed);
    slider_ = add_slider();
    speed_label_ = add_label(L"1.00×", FontId::mono, theme::AMBER, panel_bg, 7, true);
    Node slider = leaf(slider_);
    slider.grow = 1;
    Node speed_row = row({slider, leaf(speed_label_)});
    Node click_every = label(L"Click every");
    interval_ = add_edit(ui::widen(defaults.interval), 7);
    Node interval = with_margin(entry_frame(interval_), {8, 0, 8, 0});
    Node ms = label(L"ms");
    Node interval_row = row({click_every, interval, ms});
    speed_row_ = {slider_, speed_label_};
    interval_row_ = {click_every.control, interval_, ms.control};
    move_ = add_toggle(Widget::check, L"Replay cursor movement (needed for drags)", defaults.move);
    Node speed_panel = panel({speed_heading, with_margin(leaf(recorded_), {0, 6, 0, 0}),
                              with_margin(leaf(fixed_), {0, 6, 0, 0}),
                              with_margin(overlay({speed_row, interval_row}), {0, 8, 0, 0}),
                              with_margin(leaf(move_), {0, 10, 0, 0})});

    // File panel.
    Node file_row = row({button(L"Save", ButtonId::save, secondary, 8, {2, 0, 2, 0}),
                         button(L"Load", ButtonId::load, secondary, 8, {2, 0, 2, 0}),
                         button(L"Clear", ButtonId::clear, secondary, 8, {2, 0, 2, 0})});
    Node file_panel = panel({file_row});

    // Footer.
    Node keys = filled(leaf(add_label(L"F6 record   ·   F7 play   ·   F8 stop   ·   Esc abort", FontId::footer,
                                      ink3, bg)));
    Node note = filled(leaf(add_label(L"Hotkeys work even when this window is not focused.", FontId::footer,
                                      theme::FOOTER2, bg)));
    Node footer = column({keys, note});
    footer.margin = {MARGIN_X, 4, MARGIN_X, 12};

    root_ = column({header, control_panel, repeat_panel, speed_panel, file_panel, footer});
    measure();
    show_mode_row(defaults.fixed);
    fit_to_layout();
    built_ = true;
    relayout();
}

int MainWindow::add_control(Widget widget, const wchar_t* window_class, std::wstring_view text, DWORD style,
                            FontId font_id, COLORREF fg, COLORREF bg) {
    const int index = static_cast<int>(controls_.size());
    Control control;
    control.widget = widget;
    control.font = font_id;
    control.fg = fg;
    control.bg = bg;
    control.hwnd = CreateWindowExW(0, window_class, std::wstring(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                                   0, 0, 0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(FIRST_CONTROL_ID + index)),
                                   instance_, nullptr);
    if (!control.hwnd) throw std::runtime_error("Could not create the window's controls.");
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font(font_id)), FALSE);
    controls_.push_back(control);
    if (widget != Widget::label) SetWindowSubclass(control.hwnd, control_proc, 0, reinterpret_cast<DWORD_PTR>(this));
    return index;
}

int MainWindow::add_label(std::wstring_view text, FontId font_id, COLORREF fg, COLORREF bg, int chars, bool center) {
    // Owner-drawn so that characters missing from the font still show; the text stays readable
    // from outside as the control's window text.
    const int index = add_control(Widget::label, L"STATIC", text, SS_OWNERDRAW | SS_NOPREFIX, font_id, fg, bg);
    controls_[index].chars = chars;
    controls_[index].center = center;
    return index;
}

int MainWindow::add_button(std::wstring_view text, ButtonId command, COLORREF fg, COLORREF bg, int chars) {
    const int index = add_control(Widget::button, L"BUTTON", text, BS_OWNERDRAW | WS_TABSTOP, FontId::bold, fg, bg);
    controls_[index].command = command;
    controls_[index].chars = chars;
    buttons_[static_cast<std::size_t>(command)] = index;
    return index;
}

int MainWindow::add_toggle(Widget widget, std::wstring_view text, bool checked) {
    const int index = add_control(widget, L"BUTTON", text, BS_OWNERDRAW | WS_TABSTOP, FontId::normal,
                                  theme::INK2, theme::PANEL);
    controls_[index].checked = checked;
    return index;
}

int MainWindow::add_edit(std::wstring_view text, int chars) {
    const int index = add_control(Widget::edit, L"EDIT", text, ES_AUTOHSCROLL | WS_TABSTOP, FontId::mono,
                                  theme::INK, theme::BG);
    controls_[index].chars = chars;
    // The frame around the edit holds the padding.
    SendMessageW(controls_[index].hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    return index;
}

int MainWindow::add_arrows(int buddy) {
    // No UDS_SETBUDDYINT: the arrows must never rewrite or clamp what was typed; UDN_DELTAPOS steps it.
    const int index = add_control(Widget::arrows, UPDOWN_CLASSW, L"", UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                  FontId::mono, theme::INK2, theme::PANEL);
    controls_[index].buddy = buddy;
    const HWND arrows = controls_[index].hwnd;
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(controls_[buddy].hwnd), 0);
    SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(ui::SPIN_MIN), static_cast<LPARAM>(ui::SPIN_MAX));
    return index;
}

int MainWindow::add_slider() {
    const int index = add_control(Widget::slider, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | TBS_BOTH | WS_TABSTOP,
                                  FontId::mono, theme::PANEL, theme::BG);
    const HWND slider = controls_[index].hwnd;
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, ui::SLIDER_MIN);
    SendMessageW(slider, TBM_SETRANGEMAX, FALSE, ui::SLIDER_MAX);
    SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
    SendMessageW(slider, TBM_SETPAGESIZE, 0, ui::SLIDER_STEPS_PER_UNIT);
    last_slider_pos_ = static_cast<int>(OptionTexts{}.speed * ui::SLIDER_STEPS_PER_UNIT + 0.5);
    SendMessageW(slider, TBM_SETPOS, TRUE, last_slider_pos_);
    return index;
}

Node MainWindow::entry_frame(int edit) {
    Node frame = column({leaf(edit)});
    frame.fill = false;
    frame.border = 1;
    frame.padding = {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y};
    frame.decoration = static_cast<int>(decorations_.size());
    decorations_.push_back({theme::BG, theme::LINE, edit});
    return frame;
}

Node MainWindow::spin_frame(int edit, int arrows) {
    Node text = with_margin(leaf(edit), {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y});
    Node frame = row({text, filled(leaf(arrows))});
    frame.fill = false;
    frame.border = 1;
    frame.decoration = static_cast<int>(decorations_.size());
    decorations_.push_back({theme::BG, theme::LINE, edit});
    return frame;
}

Node MainWindow::panel(std::vector<Node> children) {
    Node node = column(std::move(children));
    node.margin = {MARGIN_X, 6, MARGIN_X, 6};
    node.border = 1;
    node.padding = {PANEL_PAD, PANEL_PAD, PANEL_PAD, PANEL_PAD};
    node.decoration = static_cast<int>(decorations_.size());
    decorations_.push_back({theme::PANEL, theme::LINE, -1});
    return node;
}

void MainWindow::create_fonts() {
    std::array<ui::UniqueFont, ui::FONT_COUNT> fonts;
    for (std::size_t i = 0; i < ui::FONT_COUNT; ++i) {
        const theme::Font& f = theme_font(static_cast<FontId>(i));
        const bool mono = std::string_view(f.face) == "Consolas";
        // The pitch and family steer the system's choice where the face itself is missing.
        fonts[i].reset(CreateFontW(-font_pixels(f.points, dpi_), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                   FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   static_cast<BYTE>(mono ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS),
                                   ui::widen(f.face).c_str()));
    }
    // Controls keep the old fonts until told otherwise; tell them before the old ones go.
    for (const Control& control : controls_)
        SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[static_cast<std::size_t>(control.font)].get()),
                     FALSE);
    fonts_ = std::move(fonts);
    text_.forget_fonts();
}

int MainWindow::control_height(FontId id) const {
    ui::WindowDc dc(hwnd_);
    ui::SelectGuard keep(dc.get(), font(id));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    return metrics.tmHeight;
}

void MainWindow::measure() {
    ui::WindowDc dc(hwnd_);
    std::array<int, ui::FONT_COUNT> line{};
    std::array<int, ui::FONT_COUNT> zero{};
    for (std::size_t i = 0; i < ui::FONT_COUNT; ++i) {
        ui::SelectGuard keep(dc.get(), fonts_[i].get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.get(), &metrics);
        line[i] = metrics.tmHeight;
        SIZE size{};
        GetTextExtentPoint32W(dc.get(), L"0", 1, &size);
        zero[i] = size.cx;
    }
    const int indicator = MulDiv(13, static_cast<int>(dpi_), DEFAULT_DPI);
    const int caret = std::max(1, static_cast<int>(dpi_ / DEFAULT_DPI));
    for_each_node(root_, [&](Node& node) {
        if (node.flow != ui::Flow::leaf || node.control < 0) return;
        const Control& control = controls_[static_cast<std::size_t>(node.control)];
        const auto f = static_cast<std::size_t>(control.font);
        int text_w = control.chars * zero[f];
        if (!control.chars) text_w = text_.measure(dc.get(), fonts_[f].get(), ui::window_text(control.hwnd)).cx;
        switch (control.widget) {
        // Room for the antialiased edge of the last glyph.
        case Widget::label: node.natural = {text_w + (control.chars ? 0 : 2), line[f]}; break;
        case Widget::button: node.natural = {text_w, line[f] + 2 * BUTTON_PAD_Y}; break;
        case Widget::check:
        case Widget::radio:
            node.natural = {indicator + TOGGLE_GAP + text_w + 2, std::max(indicator, line[f]) + 2};
            break;
        case Widget::edit: node.natural = {text_w + caret, line[f]}; break;
        case Widget::arrows: node.natural = {std::max(12, line[f]), 0}; break;
        case Widget::slider: node.natural = {SLIDER_MIN_WIDTH, MulDiv(22, static_cast<int>(dpi_), DEFAULT_DPI)}; break;
        }
    });
}

void MainWindow::fit_to_layout() {
    const ui::Size want = ui::requested(root_);
    min_client_ = {std::max(ui::MIN_CLIENT_WIDTH, want.w), want.h};
    const SIZE outer = window_size_for_client({min_client_.w, min_client_.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::relayout() {
    if (!built_) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    ui::place(root_, {0, 0, client.right, client.bottom});
    HDWP batch = BeginDeferWindowPos(static_cast<int>(controls_.size()));
    for_each_node(root_, [&](const Node& node) {
        if (node.flow != ui::Flow::leaf || node.control < 0 || !batch) return;
        batch = DeferWindowPos(batch, controls_[static_cast<std::size_t>(node.control)].hwnd, nullptr, node.box.x,
                               node.box.y, node.box.w, node.box.h, SWP_NOZORDER | SWP_NOACTIVATE);
    });
    if (batch) EndDeferWindowPos(batch);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void MainWindow::show(int show_command) {
    ShowWindow(hwnd_, show_command);
    UpdateWindow(hwnd_);
}

int MainWindow::run_message_loop() {
    MSG msg{};
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return 1;
        // Tab and the arrow keys move between the controls as in a dialog.
        if (hwnd_ && IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

HBRUSH MainWindow::brush(COLORREF c) {
    auto found = brushes_.find(c);
    if (found == brushes_.end()) found = brushes_.emplace(c, ui::UniqueBrush(CreateSolidBrush(c))).first;
    return found->second.get();
}

void MainWindow::paint() {
    ui::PaintDc dc(hwnd_);
    paint_buffered(hwnd_, dc.get(), [&](HDC target, const RECT& client) {
        FillRect(target, &client, brush(theme::BG));
        if (!built_) return;
        const HWND focus = GetFocus();
        for_each_node(root_, [&](const Node& node) {
            if (node.decoration < 0) return;
            const ui::Decoration& look = decorations_[static_cast<std::size_t>(node.decoration)];
            COLORREF border = look.border;
            if (look.focus_control >= 0) {
                const HWND entry = controls_[static_cast<std::size_t>(look.focus_control)].hwnd;
                if (!IsWindowVisible(entry)) return;
                if (entry == focus) border = theme::CYAN;
            }
            RECT box = to_rect(node.box);
            FillRect(target, &box, brush(look.fill));
            for (int i = 0; i < node.border; ++i) {
                FrameRect(target, &box, brush(border));
                InflateRect(&box, -1, -1);
            }
        });
    });
}

void MainWindow::draw_item(const DRAWITEMSTRUCT& item) {
    const Control* control = control_at(item.hwndItem);
    if (!control) return;
    const RECT& rect = item.rcItem;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    ui::UniqueMemoryDc memory(CreateCompatibleDC(item.hDC));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(item.hDC, std::max(1, w), std::max(1, h)));
    if (!memory || !bitmap) {
        draw_control(*control, item.hDC, rect);
        return;
    }
    ui::SelectGuard keep(memory.get(), bitmap.get());
    draw_control(*control, memory.get(), RECT{0, 0, w, h});
    BitBlt(item.hDC, rect.left, rect.top, w, h, memory.get(), 0, 0, SRCCOPY);
}

void MainWindow::draw_control(const Control& control, HDC dc, const RECT& rect) {
    const std::wstring text = ui::window_text(control.hwnd);
    if (control.widget == Widget::label || control.widget == Widget::button) {
        // A flat button keeps the same colours pressed, hovered or focused.
        FillRect(dc, &rect, brush(control.bg));
        text_.draw(dc, font(control.font), text, rect, control.center || control.widget == Widget::button, control.fg);
        return;
    }
    FillRect(dc, &rect, brush(theme::PANEL));
    const int size = MulDiv(13, static_cast<int>(dpi_), DEFAULT_DPI);
    const int top = rect.top + (rect.bottom - rect.top - size) / 2;
    const RECT mark{rect.left + 1, top, rect.left + 1 + size, top + size};
    const COLORREF ink = theme::INK;
    if (control.widget == Widget::check) {
        FillRect(dc, &mark, brush(theme::BG));
        FrameRect(dc, &mark, brush(theme::LINE));
        if (control.checked) {
            ui::UniquePen pen(CreatePen(PS_SOLID, std::max(2, size / 7), ink));
            ui::SelectGuard keep_pen(dc, pen.get());
            const POINT tick[] = {{mark.left + size * 22 / 100, mark.top + size * 50 / 100},
                                  {mark.left + size * 42 / 100, mark.top + size * 70 / 100},
                                  {mark.left + size * 78 / 100, mark.top + size * 28 / 100}};
            Polyline(dc, tick, 3);
        }
    } else {
        ui::UniquePen line(CreatePen(PS_SOLID, 1, theme::LINE));
        ui::SelectGuard keep_pen(dc, line.get());
        ui::SelectGuard keep_brush(dc, brush(theme::BG));
        Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
        if (control.checked) {
            const int inset = size / 4 + 1;
            ui::SelectGuard dot_pen(dc, GetStockObject(NULL_PEN));
            ui::SelectGuard dot_brush(dc, brush(ink));
            Ellipse(dc, mark.left + inset, mark.top + inset, mark.right - inset + 1, mark.bottom - inset + 1);
        }
    }
    const RECT text_rect{mark.right + TOGGLE_GAP, rect.top, rect.right, rect.bottom};
    text_.draw(dc, font(control.font), text, text_rect, false, control.hover ? ink : theme::INK2);
}

void MainWindow::paint_slider(HWND slider, HDC dc) {
    RECT client;
    GetClientRect(slider, &client);
    // The trough runs the full width; the thumb sits inside it.
    FillRect(dc, &client, brush(theme::BG));
    const int thumb = slider_thumb_width(dpi_);
    const int pos = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    const int left = client.left + slider_thumb_left(pos, client.right - client.left - thumb);
    const RECT knob{left, client.top + SLIDER_THUMB_INSET, left + thumb, client.bottom - SLIDER_THUMB_INSET};
    FillRect(dc, &knob, brush(GetCapture() == slider ? theme::CYAN : theme::PANEL));
}

void MainWindow::drag_slider(Control& slider, int x, bool first) {
    RECT client;
    GetClientRect(slider.hwnd, &client);
    const int thumb = slider_thumb_width(dpi_);
    const int travel = client.right - client.left - thumb;
    if (first) {
        // Grabbed on the thumb it keeps its hold; elsewhere the thumb jumps under the pointer.
        const int left = slider_thumb_left(static_cast<int>(SendMessageW(slider.hwnd, TBM_GETPOS, 0, 0)), travel);
        slider.grab = x >= left && x < left + thumb ? x - left : thumb / 2;
    }
    const int pos = slider_pos_at(x - slider.grab, travel);
    SendMessageW(slider.hwnd, TBM_SETPOS, TRUE, pos);
    InvalidateRect(slider.hwnd, nullptr, FALSE);
    SendMessageW(hwnd_, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider.hwnd));
}

void MainWindow::paint_arrows(const Control& arrows, HDC dc) {
    RECT client;
    GetClientRect(arrows.hwnd, &client);
    FillRect(dc, &client, brush(theme::PANEL));
    const int w = client.right - client.left;
    const int half = (client.bottom - client.top) / 2;
    const int base = std::max(3, std::min(w - 6, 9)) | 1;  // odd, so the tip sits on a pixel
    const int height = base / 2 + 1;
    const int left = (w - base) / 2;
    ui::SelectGuard no_pen(dc, GetStockObject(NULL_PEN));
    for (int part : {-1, 1}) {
        const int mid = part < 0 ? half / 2 : half + (client.bottom - half) / 2;
        const int tip = part < 0 ? mid - height / 2 : mid + height / 2;
        const int foot = part < 0 ? tip + height : tip - height;
        const POINT triangle[] = {{left, foot}, {left + base, foot}, {left + base / 2, tip}};
        ui::SelectGuard fill(dc, brush(arrows.pressed_half == part ? theme::INK : theme::INK2));
        Polygon(dc, triangle, 3);
    }
}

void MainWindow::show_ink_caret(const Control& edit) {
    // The caret is drawn by inverting; a bitmap of BG xor INK makes it INK over the entry's BG.
    const COLORREF bg = theme::BG;
    const COLORREF ink = theme::INK;
    const COLORREF inverse = RGB(GetRValue(bg) ^ GetRValue(ink), GetGValue(bg) ^ GetGValue(ink), GetBValue(bg) ^ GetBValue(ink));
    const int width = std::max(1, static_cast<int>(dpi_ / DEFAULT_DPI));
    const int height = control_height(edit.font);
    ui::WindowDc screen(edit.hwnd);
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    ui::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    if (!bitmap || !memory) return;
    {
        ui::SelectGuard keep(memory.get(), bitmap.get());
        RECT all{0, 0, width, height};
        FillRect(memory.get(), &all, brush(inverse));
    }
    if (CreateCaret(edit.hwnd, bitmap.get(), 0, 0)) {
        ShowCaret(edit.hwnd);
        caret_ = std::move(bitmap);  // the previous caret, and with it the old bitmap, is gone now
    }
}

void MainWindow::invalidate_frame_of(int control) {
    for_each_node(root_, [&](const Node& node) {
        if (node.decoration >= 0 && decorations_[static_cast<std::size_t>(node.decoration)].focus_control == control) {
            const RECT box = to_rect(node.box);
            InvalidateRect(hwnd_, &box, FALSE);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CALLBACK MainWindow::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        self->wake_target_.store(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->wake_target_.store(nullptr);
        self->hwnd_ = nullptr;
        self->built_ = false;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return self->handle(msg, wp, lp);
}

LRESULT MainWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_SIZE:
        relayout();
        return 0;
    case WM_GETMINMAXINFO:
        if (min_client_.w > 0) {
            const SIZE least = window_size_for_client({min_client_.w, min_client_.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi_);
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = {least.cx, least.cy};
        }
        return 0;
    case WM_DPICHANGED:
        on_dpi_changed(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_CTLCOLORSTATIC: {
        // The slider asks for its background here before its own painting covers it.
        const Control* control = control_at(reinterpret_cast<HWND>(lp));
        if (!control) break;
        return reinterpret_cast<LRESULT>(brush(control->bg));
    }
    case WM_CTLCOLOREDIT: {
        const HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, theme::INK);
        SetBkColor(dc, theme::BG);
        return reinterpret_cast<LRESULT>(brush(theme::BG));
    }
    case WM_DRAWITEM:
        draw_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_SETCURSOR: {
        const Control* control = control_at(reinterpret_cast<HWND>(wp));
        if (control && control->widget == Widget::button && LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_COMMAND: {
        const int index = LOWORD(wp) - FIRST_CONTROL_ID;
        if (index < 0 || index >= static_cast<int>(controls_.size()) ||
            controls_[static_cast<std::size_t>(index)].hwnd != reinterpret_cast<HWND>(lp))
            return 0;  // Enter and Esc from the dialog manager: the hotkeys handle Esc
        const WORD code = HIWORD(wp);
        if (code == BN_CLICKED) on_clicked(index);
        if (code == EN_SETFOCUS || code == EN_KILLFOCUS) invalidate_frame_of(index);
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        const Control* control = control_at(header->hwndFrom);
        if (control && control->widget == Widget::arrows && header->code == UDN_DELTAPOS) {
            step_spin(*control, reinterpret_cast<const NMUPDOWN*>(lp)->iDelta);
            return TRUE;  // the arrows keep no number of their own
        }
        break;
    }
    case WM_HSCROLL:
        if (slider_ >= 0 && reinterpret_cast<HWND>(lp) == controls_[static_cast<std::size_t>(slider_)].hwnd) {
            const HWND slider = controls_[static_cast<std::size_t>(slider_)].hwnd;
            InvalidateRect(slider, nullptr, FALSE);
            const int pos = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
            if (pos != last_slider_pos_) {
                last_slider_pos_ = pos;
                if (app_) guarded([&] { app_->on_speed(static_cast<double>(pos) / ui::SLIDER_STEPS_PER_UNIT); });
            }
            return 0;
        }
        break;
    case WM_TIMER:
        if (wp == TICK_TIMER) {
            // One-shot: the tick schedules the next one itself.
            KillTimer(hwnd_, TICK_TIMER);
            if (app_) guarded([&] { app_->tick(); });
            return 0;
        }
        break;
    case WM_APP_WAKE:
        if (app_) guarded([&] { app_->on_wake(); });
        return 0;
    case WM_CLOSE:
        if (app_) guarded([&] { app_->quit(); });
        else DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        if (!ending_) PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK MainWindow::control_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<MainWindow*>(ref);
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, control_proc, 0);
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    Control* control = self->control_at(hwnd);
    if (!control) return DefSubclassProc(hwnd, msg, wp, lp);
    return self->handle_control(*control, msg, wp, lp);
}

LRESULT MainWindow::handle_control(Control& control, UINT msg, WPARAM wp, LPARAM lp) {
    const HWND hwnd = control.hwnd;
    switch (control.widget) {
    case Widget::button:
    case Widget::check:
    case Widget::radio:
        switch (msg) {
        case WM_LBUTTONDBLCLK:
            // A quick second click is a click like the first, not a double-click that gets lost.
            return DefSubclassProc(hwnd, WM_LBUTTONDOWN, wp, lp);
        case WM_MOUSEMOVE:
            if (!control.hover) {
                control.hover = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
                TrackMouseEvent(&track);
                if (control.widget != Widget::button) InvalidateRect(hwnd, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            control.hover = false;
            if (control.widget != Widget::button) InvalidateRect(hwnd, nullptr, FALSE);
            break;
        case BM_GETCHECK:
            if (control.widget == Widget::button) break;
            return control.checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (control.widget == Widget::button) break;
            control.checked = wp == BST_CHECKED;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        default:
            break;
        }
        break;
    case Widget::edit:
        if (msg == WM_SETFOCUS) {
            const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
            show_ink_caret(control);
            return result;
        }
        break;
    case Widget::arrows:
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return paint_control(hwnd, wp, [&](HDC target) { paint_arrows(control, target); });
        case WM_LBUTTONDOWN: {
            RECT client;
            GetClientRect(hwnd, &client);
            control.pressed_half = static_cast<short>(HIWORD(lp)) < client.bottom / 2 ? -1 : 1;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            control.pressed_half = 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        default:
            break;
        }
        break;
    case Widget::slider:
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return paint_control(hwnd, wp, [&](HDC target) { paint_slider(hwnd, target); });
        // The mouse is handled here, for a thumb wide enough to take hold of; the trackbar
        // itself keeps the keys, the wheel and the position.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd);
            SetCapture(hwnd);
            drag_slider(control, static_cast<short>(LOWORD(lp)), true);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == hwnd) drag_slider(control, static_cast<short>(LOWORD(lp)), false);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == hwnd) {
                ReleaseCapture();
                SendMessageW(hwnd_, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(hwnd));
            }
            return 0;
        case WM_CAPTURECHANGED:
            InvalidateRect(hwnd, nullptr, FALSE);  // the thumb is CYAN only while held
            break;
        default:
            break;
        }
        break;
    case Widget::label:
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

void MainWindow::on_clicked(int index) {
    Control& control = controls_[static_cast<std::size_t>(index)];
    switch (control.widget) {
    case Widget::button:
        if (!app_) return;
        guarded([&] {
            switch (control.command) {
            case ButtonId::record: app_->toggle_record(); break;
            case ButtonId::play: app_->toggle_play(); break;
            case ButtonId::stop: app_->stop_all(); break;
            case ButtonId::save: app_->save(); break;
            case ButtonId::load: app_->load(); break;
            case ButtonId::clear: app_->clear(); break;
            }
        });
        return;
    case Widget::check:
        control.checked = !control.checked;
        InvalidateRect(control.hwnd, nullptr, FALSE);
        return;
    case Widget::radio:
        select_radio(index);
        if (app_) guarded([&] { app_->on_mode_changed(); });
        return;
    default:
        return;
    }
}

void MainWindow::select_radio(int index) {
    for (int radio : {recorded_, fixed_}) {
        Control& control = controls_[static_cast<std::size_t>(radio)];
        control.checked = radio == index;
        InvalidateRect(control.hwnd, nullptr, FALSE);
    }
}

void MainWindow::step_spin(const Control& arrows, int delta) {
    const HWND edit = controls_[static_cast<std::size_t>(arrows.buddy)].hwnd;
    const long long next = ui::spin_step(ui::window_text(edit), delta);
    SetWindowTextW(edit, std::to_wstring(next).c_str());
}

void MainWindow::on_dpi_changed(UINT dpi, const RECT& suggested) {
    dpi_ = dpi ? dpi : DEFAULT_DPI;
    create_fonts();
    measure();
    const ui::Size want = ui::requested(root_);
    min_client_ = {std::max(ui::MIN_CLIENT_WIDTH, want.w), want.h};
    const SIZE least = window_size_for_client({min_client_.w, min_client_.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi_);
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top,
                 std::max<LONG>(suggested.right - suggested.left, least.cx),
                 std::max<LONG>(suggested.bottom - suggested.top, least.cy), SWP_NOZORDER | SWP_NOACTIVATE);
    relayout();
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

Control* MainWindow::control_at(HWND hwnd) {
    const int index = index_of(hwnd);
    return index < 0 ? nullptr : &controls_[static_cast<std::size_t>(index)];
}

int MainWindow::index_of(HWND hwnd) const {
    if (!hwnd) return -1;
    const int index = GetDlgCtrlID(hwnd) - FIRST_CONTROL_ID;
    if (index < 0 || index >= static_cast<int>(controls_.size())) return -1;
    return controls_[static_cast<std::size_t>(index)].hwnd == hwnd ? index : -1;
}

HWND MainWindow::button_hwnd(ButtonId id) const {
    return controls_.empty() ? nullptr : controls_[static_cast<std::size_t>(buttons_[static_cast<std::size_t>(id)])].hwnd;
}

HWND MainWindow::control_hwnd(std::wstring_view text) const {
    for (const Control& control : controls_)
        if (ui::window_text(control.hwnd) == text) return control.hwnd;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// View

void MainWindow::set_status(std::string_view text, Tone tone) {
    if (!hwnd_) return;
    Control& status = controls_[static_cast<std::size_t>(status_)];
    status.fg = theme::status_ink(tone);
    SetWindowTextW(status.hwnd, ui::widen(text).c_str());
    InvalidateRect(status.hwnd, nullptr, FALSE);
}

void MainWindow::set_info(std::string_view text) {
    if (!hwnd_) return;
    const HWND info = controls_[static_cast<std::size_t>(info_)].hwnd;
    SetWindowTextW(info, ui::widen(text).c_str());
    InvalidateRect(info, nullptr, FALSE);
}

void MainWindow::set_button_look(ButtonId id, std::string_view text, Tone tone) {
    if (!hwnd_) return;
    Control& button = controls_[static_cast<std::size_t>(buttons_[static_cast<std::size_t>(id)])];
    const theme::ButtonColors colors = theme::button_colors(tone);
    button.fg = colors.ink;
    button.bg = colors.fill;
    SetWindowTextW(button.hwnd, ui::widen(text).c_str());
    InvalidateRect(button.hwnd, nullptr, FALSE);
}

void MainWindow::set_speed_label(std::string_view text) {
    if (!hwnd_) return;
    const HWND label = controls_[static_cast<std::size_t>(speed_label_)].hwnd;
    SetWindowTextW(label, ui::widen(text).c_str());
    InvalidateRect(label, nullptr, FALSE);
}

void MainWindow::show_mode_row(bool fixed) {
    if (!hwnd_) return;
    const HWND focus = GetFocus();
    bool focus_hidden = false;
    for (int index : fixed ? speed_row_ : interval_row_) {
        const HWND hwnd = controls_[static_cast<std::size_t>(index)].hwnd;
        focus_hidden = focus_hidden || hwnd == focus;
        ShowWindow(hwnd, SW_HIDE);
    }
    for (int index : fixed ? interval_row_ : speed_row_)
        ShowWindow(controls_[static_cast<std::size_t>(index)].hwnd, SW_SHOWNA);
    // Keys must not go on reaching a control nobody can see.
    if (focus_hidden) SetFocus(controls_[static_cast<std::size_t>(fixed ? fixed_ : recorded_)].hwnd);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

OptionTexts MainWindow::option_texts() {
    OptionTexts texts;
    if (!hwnd_) return texts;
    const auto text_of = [&](int index) { return ui::narrow(ui::window_text(controls_[static_cast<std::size_t>(index)].hwnd)); };
    texts.repeat = text_of(repeat_);
    texts.forever = controls_[static_cast<std::size_t>(forever_)].checked;
    texts.gap = text_of(gap_);
    texts.fixed = controls_[static_cast<std::size_t>(fixed_)].checked;
    texts.speed = static_cast<double>(SendMessageW(controls_[static_cast<std::size_t>(slider_)].hwnd, TBM_GETPOS, 0, 0)) /
                  ui::SLIDER_STEPS_PER_UNIT;
    texts.interval = text_of(interval_);
    texts.move = controls_[static_cast<std::size_t>(move_)].checked;
    return texts;
}

void MainWindow::info_box(std::string_view text) {
    MessageBoxW(hwnd_, ui::widen(text).c_str(), ui::widen(theme::APP_NAME).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::error_box(std::string_view text) {
    MessageBoxW(hwnd_, ui::widen(text).c_str(), ui::widen(theme::APP_NAME).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<std::filesystem::path> MainWindow::ask_save_path(const std::filesystem::path& start) {
    ui::DialogResult result = ui::ask_file_path(hwnd_, ui::FileDialog::save, start);
    if (result.failed) error_box("Could not open the file dialog.");
    return result.path;
}

std::optional<std::filesystem::path> MainWindow::ask_open_path(const std::filesystem::path& start) {
    ui::DialogResult result = ui::ask_file_path(hwnd_, ui::FileDialog::open, start);
    if (result.failed) error_box("Could not open the file dialog.");
    return result.path;
}

void MainWindow::schedule_tick(int milliseconds) {
    if (hwnd_) SetTimer(hwnd_, TICK_TIMER, static_cast<UINT>(std::max(0, milliseconds)), nullptr);
}

void MainWindow::wake() {
    // Called from the hotkey thread; a window already gone just drops the message.
    if (HWND target = wake_target_.load()) PostMessageW(target, WM_APP_WAKE, 0, 0);
}

void MainWindow::destroy() {
    if (!hwnd_) return;
    KillTimer(hwnd_, TICK_TIMER);
    DestroyWindow(hwnd_);
}

}  // namespace quorvel
