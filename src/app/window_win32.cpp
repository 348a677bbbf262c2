#include "app/window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <string>

#include "app/dialogs_win32.h"
#include "app/paint_win32.h"
#include "app/theme.h"
#include "hotkeys/hotkeys.h"
#include "win/dpi_win32.h"

namespace quorvel {

using ui::column;
using ui::FontId;
using ui::Node;
using ui::overlay;
using ui::row;

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"QuorvelMainWindow";
constexpr UINT_PTR TICK_TIMER = 1;
constexpr UINT_PTR WAKE_TIMER = 2;
constexpr UINT WM_APP_WAKE = WM_APP + 1;
// Ids 1 and 2 are what the dialog manager sends for Enter and Esc; controls stay clear of them.
constexpr int FIRST_CONTROL_ID = 100;
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT;

// Layout pixels; they stay the same at every DPI.
constexpr int MARGIN_X = 14;
constexpr int PANEL_PAD = 12;
constexpr int ENTRY_PAD_X = 3;  // text inside an entry's frame
constexpr int ENTRY_PAD_Y = 2;

RECT to_rect(const ui::Box& box) { return RECT{box.x, box.y, box.x + box.w, box.y + box.h}; }

Node filled(Node node) {
    node.fill = true;
    return node;
}

Node with_margin(Node node, ui::Edges margin) {
    node.margin = margin;
    return node;
}

Node growing(Node node) {
    node.grow = 1;
    return node;
}

ui::LabelStyle label_style(FontId font, COLORREF ink, COLORREF fill) { return {font, ink, fill, 0, false}; }

// Keys that move the focus about: from their first use on, the focus is shown.
bool navigation_key(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    switch (msg.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_MENU:
        return true;
    default:
        return false;
    }
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, std::string app_dir)
    : instance_(instance),
      app_dir_(std::move(app_dir)),
      next_id_(FIRST_CONTROL_ID),
      frame_(instance, {WINDOW_CLASS, ui::widen(theme::APP_NAME).c_str(), WINDOW_STYLE, WINDOW_EX_STYLE, {480, 640}},
             [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return handle(hwnd, msg, wp, lp); }),
      theme_(frame_.hwnd()),
      title_(hwnd(), next_id(), theme_, ui::widen(theme::APP_NAME), label_style(FontId::title, theme::INK, theme::BG)),
      status_(hwnd(), next_id(), theme_, L"Idle", label_style(FontId::mono, theme::INK3, theme::BG)),
      record_(hwnd(), next_id(), theme_, L"● Record", theme::INK, theme::BLUE, 12),
      play_(hwnd(), next_id(), theme_, L"▶ Play", theme::INK, theme::BLUE, 12),
      stop_(hwnd(), next_id(), theme_, L"■ Stop", theme::INK, theme::SECONDARY, 12),
      info_(hwnd(), next_id(), theme_, L"No recording yet", label_style(FontId::mono, theme::INK3, theme::PANEL)),
      repeat_heading_(hwnd(), next_id(), theme_, L"REPEAT", label_style(FontId::heading, theme::CYAN, theme::PANEL)),
      repeat_(hwnd(), next_ids(2), theme_, ui::widen(OptionTexts{}.repeat), 8),
      times_(hwnd(), next_id(), theme_, L"times", label_style(FontId::normal, theme::INK2, theme::PANEL)),
      forever_(hwnd(), next_id(), theme_, ui::ToggleKind::check, L"Forever", OptionTexts{}.forever),
      pause_(hwnd(), next_id(), theme_, L"Pause between passes", label_style(FontId::normal, theme::INK2, theme::PANEL)),
      gap_(hwnd(), next_id(), theme_, ui::widen(OptionTexts{}.gap), 6),
      sec_(hwnd(), next_id(), theme_, L"sec", label_style(FontId::normal, theme::INK2, theme::PANEL)),
      speed_heading_(hwnd(), next_id(), theme_, L"SPEED", label_style(FontId::heading, theme::CYAN, theme::PANEL)),
      recorded_(hwnd(), next_id(), theme_, ui::ToggleKind::radio, L"Use recorded timing", !OptionTexts{}.fixed),
      fixed_(hwnd(), next_id(), theme_, ui::ToggleKind::radio, L"Fixed interval (ignore recorded gaps)",
             OptionTexts{}.fixed),
      speed_(hwnd(), next_id(), theme_, OptionTexts{}.speed),
      speed_label_(hwnd(), next_id(), theme_, ui::widen(speed_label(OptionTexts{}.speed)),
                   {FontId::mono, theme::AMBER, theme::PANEL, 7, true}),
      click_every_(hwnd(), next_id(), theme_, L"Click every", label_style(FontId::normal, theme::INK2, theme::PANEL)),
      interval_(hwnd(), next_id(), theme_, ui::widen(OptionTexts{}.interval), 7),
      ms_(hwnd(), next_id(), theme_, L"ms", label_style(FontId::normal, theme::INK2, theme::PANEL)),
      move_(hwnd(), next_id(), theme_, ui::ToggleKind::check, L"Replay cursor movement (needed for drags)",
            OptionTexts{}.move),
      save_(hwnd(), next_id(), theme_, L"Save", theme::INK, theme::SECONDARY, 8),
      load_(hwnd(), next_id(), theme_, L"Load", theme::INK, theme::SECONDARY, 8),
      clear_(hwnd(), next_id(), theme_, L"Clear", theme::INK, theme::SECONDARY, 8),
      keys_(hwnd(), next_id(), theme_, ui::widen(hotkey_footer()),
            label_style(FontId::footer, theme::INK3, theme::BG)),
      note_(hwnd(), next_id(), theme_, L"Hotkeys work even when this window is not focused.",
            label_style(FontId::footer, theme::FOOTER2, theme::BG)) {
    wake_target_.store(hwnd());
    load_icon();
    // Focus cues stay hidden until the keyboard is used, whatever input started the program.
    SendMessageW(hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);

    for (auto [id, control] : {std::pair{ButtonId::record, &record_}, {ButtonId::play, &play_}, {ButtonId::stop, &stop_},
                               {ButtonId::save, &save_}, {ButtonId::load, &load_}, {ButtonId::clear, &clear_}})
        control->on_click = [this, id = id] { to_controller([&](ViewEvents& events) { events.on_button(id); }); };
    recorded_.on_click = [this] { show_mode_row(false); };
    fixed_.on_click = [this] { show_mode_row(true); };
    speed_.on_change = [this](double value) { speed_label_.set_text(ui::widen(speed_label(value))); };
    for (ui::Entry* entry : {&repeat_.entry(), &gap_, &interval_})
        entry->on_focus_change = [this, entry] { invalidate_frame_of(*entry); };

    const auto button_cell = [&](ui::ThemedButton& control, ui::Edges margin) {
        return growing(with_margin(leaf(control), margin));
    };

    Node header = column({filled(leaf(title_)), with_margin(filled(leaf(status_)), {0, 2, 0, 0})});
    header.margin = {MARGIN_X, 14, MARGIN_X, 2};

    Node control_row = row({button_cell(record_, {0, 0, 5, 0}), button_cell(play_, {0, 0, 5, 0}), button_cell(stop_, {})});
    Node control_panel = panel({control_row, with_margin(filled(leaf(info_)), {0, 10, 0, 0})});

    Node repeat_row = with_margin(row({spin_frame(repeat_), with_margin(leaf(times_), {8, 0, 16, 0}), leaf(forever_)}),
                                  {0, 8, 0, 0});
    Node pause_row = with_margin(row({leaf(pause_), with_margin(entry_frame(gap_), {8, 0, 8, 0}), leaf(sec_)}), {0, 8, 0, 0});
    Node repeat_panel = panel({filled(leaf(repeat_heading_)), repeat_row, pause_row});

    // The speed row and the interval row share one place.
    Node speed_row = row({growing(leaf(speed_)), leaf(speed_label_)});
    Node interval_row = row({leaf(click_every_), with_margin(entry_frame(interval_), {8, 0, 8, 0}), leaf(ms_)});
    Node speed_panel = panel({filled(leaf(speed_heading_)), with_margin(leaf(recorded_), {0, 6, 0, 0}),
                              with_margin(leaf(fixed_), {0, 6, 0, 0}),
                              with_margin(overlay({speed_row, interval_row}), {0, 8, 0, 0}),
                              with_margin(leaf(move_), {0, 10, 0, 0})});

    Node file_panel = panel({row({button_cell(save_, {2, 0, 2, 0}), button_cell(load_, {2, 0, 2, 0}),
                                  button_cell(clear_, {2, 0, 2, 0})})});

    Node footer = column({filled(leaf(keys_)), filled(leaf(note_))});
    footer.margin = {MARGIN_X, 4, MARGIN_X, 12};

    root_ = column({header, control_panel, repeat_panel, speed_panel, file_panel, footer});
    measure();
    show_mode_row(OptionTexts{}.fixed);
    fit_to_layout();
    built_ = true;
    relayout();
}

MainWindow::~MainWindow() {
    // The controls go with the window, before any of their objects; nothing reaches them after.
    built_ = false;
    frame_.destroy_quietly();
}

template <class Fn>
void MainWindow::to_controller(Fn&& fn) {
    if (!events_) return;
    // Nothing may unwind through the system's window procedure.
    try {
        fn(*events_);
    } catch (const std::exception& error) {
        error_box(error.what());
    } catch (...) {
        error_box("Unexpected error.");
    }
}

// ---------------------------------------------------------------------------------------------
// Building

Node MainWindow::leaf(ui::Control& control) {
    Node node = ui::leaf(static_cast<int>(placed_.size()));
    placed_.push_back(&control);
    return node;
}

Node MainWindow::entry_frame(ui::Entry& entry) {
    Node frame = column({leaf(entry)});
    frame.fill = false;
    frame.border = 1;
    frame.padding = {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y};
    frame.decoration = static_cast<int>(decorations_.size());
    decorations_.push_back({theme::BG, theme::LINE, &entry});
    return frame;
}

Node MainWindow::spin_frame(ui::SpinBox& spin) {
    Node text = with_margin(leaf(spin.entry()), {ENTRY_PAD_X, ENTRY_PAD_Y, ENTRY_PAD_X, ENTRY_PAD_Y});
    Node frame = row({text, filled(leaf(spin.arrows()))});
    frame.fill = false;
    frame.border = 1;
    frame.decoration = static_cast<int>(decorations_.size());
    decorations_.push_back({theme::BG, theme::LINE, &spin.entry()});
    return frame;
}

Node MainWindow::panel(std::vector<Node> children) {
    Node node = column(std::move(children));
    node.margin = {MARGIN_X, 6, MARGIN_X, 6};
    node.border = 1;
    node.padding = {PANEL_PAD, PANEL_PAD, PANEL_PAD, PANEL_PAD};
    node.decoration = static_cast<int>(decorations_.size());
    decorations_.push_back({theme::PANEL, theme::LINE, nullptr});
    return node;
}

void MainWindow::load_icon() {
    // The icon is optional: any failure keeps the system's default.
    const std::wstring icon_path = ui::widen(app_dir_) + L"\\icon.ico";
    const auto load = [&](int size_x, int size_y) {
        return ui::UniqueIcon(static_cast<HICON>(
            LoadImageW(nullptr, icon_path.c_str(), IMAGE_ICON, GetSystemMetrics(size_x), GetSystemMetrics(size_y),
                       LR_LOADFROMFILE)));
    };
    icon_big_ = load(SM_CXICON, SM_CYICON);
    icon_small_ = load(SM_CXSMICON, SM_CYSMICON);
    if (icon_big_) SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_big_.get()));
    if (icon_small_) SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_small_.get()));
}

void MainWindow::measure() {
    for_each_node(root_, [&](Node& node) {
        if (node.flow == ui::Flow::leaf && node.control >= 0)
            node.natural = placed_[static_cast<std::size_t>(node.control)]->natural();
    });
}

void MainWindow::fit_to_layout() {
    const ui::Size want = ui::requested(root_);
    min_client_ = {std::max(ui::MIN_CLIENT_WIDTH, want.w), want.h};
    const SIZE outer = window_size_for_client({min_client_.w, min_client_.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi());
    SetWindowPos(hwnd(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    grow_to_minimum();
}

void MainWindow::grow_to_minimum() {
    // The frame the system really draws can differ from the one computed for the dpi (Wine keeps the
    // system dpi's caption after a move to another dpi): whatever it is, the client gets its room.
    RECT client{};
    GetClientRect(hwnd(), &client);
    const int short_w = std::max(0, min_client_.w - static_cast<int>(client.right));
    const int short_h = std::max(0, min_client_.h - static_cast<int>(client.bottom));
    if (!short_w && !short_h) return;
    RECT outer{};
    GetWindowRect(hwnd(), &outer);
    SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left + short_w, outer.bottom - outer.top + short_h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::relayout() {
    if (!built_) return;
    RECT client;
    GetClientRect(hwnd(), &client);
    ui::place(root_, {0, 0, client.right, client.bottom});
    HDWP batch = BeginDeferWindowPos(static_cast<int>(placed_.size()));
    for_each_node(root_, [&](const Node& node) {
        if (node.flow != ui::Flow::leaf || node.control < 0 || !batch) return;
        batch = DeferWindowPos(batch, placed_[static_cast<std::size_t>(node.control)]->hwnd(), nullptr, node.box.x,
                               node.box.y, node.box.w, node.box.h, SWP_NOZORDER | SWP_NOACTIVATE);
    });
    if (batch) EndDeferWindowPos(batch);
    InvalidateRect(hwnd(), nullptr, FALSE);
}

void MainWindow::show(int show_command) {
    ShowWindow(hwnd(), show_command);
    UpdateWindow(hwnd());
}

int MainWindow::run_message_loop() {
    MSG msg{};
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return 1;
        dispatch(msg);
    }
}

void MainWindow::dispatch(MSG& msg) {
    // The dialog manager does this on Windows; doing it here too makes sure of it everywhere.
    if (hwnd() && navigation_key(msg))
        SendMessageW(hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    if (hwnd() && IsDialogMessageW(hwnd(), &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// ---------------------------------------------------------------------------------------------
// Painting

void MainWindow::paint(HDC dc, const RECT& client) {
    FillRect(dc, &client, theme_.brush(theme::BG));
    if (!built_) return;
    const HWND focus = GetFocus();
    for_each_node(root_, [&](const Node& node) {
        if (node.decoration < 0) return;
        const Decoration& look = decorations_[static_cast<std::size_t>(node.decoration)];
        COLORREF border = look.border;
        if (look.focus) {
            if (!IsWindowVisible(look.focus->hwnd())) return;
            if (look.focus->hwnd() == focus) border = theme::CYAN;
        }
        RECT box = to_rect(node.box);
        FillRect(dc, &box, theme_.brush(look.fill));
        for (int i = 0; i < node.border; ++i) {
            FrameRect(dc, &box, theme_.brush(border));
            InflateRect(&box, -1, -1);
        }
    });
}

void MainWindow::invalidate_frame_of(const ui::Entry& entry) {
    for_each_node(root_, [&](const Node& node) {
        if (node.decoration >= 0 && decorations_[static_cast<std::size_t>(node.decoration)].focus == &entry) {
            const RECT box = to_rect(node.box);
            InvalidateRect(hwnd(), &box, FALSE);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT MainWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCDESTROY) {
        wake_target_.store(nullptr);
        built_ = false;
    }
    if (!built_) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return ui::paint_message(hwnd, msg, wp, [&](HDC dc, const RECT& client) { paint(dc, client); });
    case WM_SIZE:
        relayout();
        return 0;
    case WM_CHANGEUISTATE:
        // As the system does for a top-level window, and where it does not: every control hears.
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageW(child, WM_UPDATEUISTATE, wp, lp);
        break;
    case WM_GETMINMAXINFO: {
        const SIZE least = window_size_for_client({min_client_.w, min_client_.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi());
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_DPICHANGED:
        on_dpi_changed(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (ui::Control* control = ui::control_of(reinterpret_cast<HWND>(lp)))
            if (HBRUSH background = control->background(reinterpret_cast<HDC>(wp)))
                return reinterpret_cast<LRESULT>(background);
        break;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (ui::Control* control = ui::control_of(item.hwndItem)) control->draw_item(item);
        return TRUE;
    }
    case WM_SETCURSOR: {
        ui::Control* control = ui::control_of(reinterpret_cast<HWND>(wp));
        if (control && LOWORD(lp) == HTCLIENT && control->set_cursor()) return TRUE;
        break;
    }
    case WM_COMMAND:
        // Enter and Esc from the dialog manager come from no control: the hotkeys handle Esc.
        if (ui::Control* control = ui::control_of(reinterpret_cast<HWND>(lp))) control->command(HIWORD(wp));
        return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lp);
        ui::Control* control = ui::control_of(header.hwndFrom);
        if (control && control->notify(header)) return TRUE;
        break;
    }
    case WM_HSCROLL:
        if (lp && reinterpret_cast<HWND>(lp) == speed_.hwnd()) {
            speed_.scrolled();
            return 0;
        }
        break;
    case WM_TIMER:
        if (wp == TICK_TIMER) {
            // One-shot: the tick schedules the next one itself.
            KillTimer(hwnd, TICK_TIMER);
            to_controller([](ViewEvents& events) { events.tick(); });
            return 0;
        }
        if (wp == WAKE_TIMER) {
            KillTimer(hwnd, WAKE_TIMER);
            run_wake();
            return 0;
        }
        break;
    case WM_APP_WAKE:
        // Posted messages come before input and painting: a worker that queues without pause would
        // keep the window from both. With either waiting the wake runs as a timer, which comes last.
        if (HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) != 0) {
            SetTimer(hwnd, WAKE_TIMER, USER_TIMER_MINIMUM, nullptr);
            return 0;
        }
        run_wake();
        return 0;
    case WM_CLOSE:
        if (events_) to_controller([](ViewEvents& events) { events.quit(); });
        else DestroyWindow(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void MainWindow::show_mode_row(bool fixed) {
    const std::initializer_list<ui::Control*> speed_row{&speed_, &speed_label_};
    const std::initializer_list<ui::Control*> interval_row{&click_every_, &interval_, &ms_};
    recorded_.set_checked(!fixed);
    fixed_.set_checked(fixed);
    const HWND focus = GetFocus();
    bool focus_hidden = false;
    for (ui::Control* control : fixed ? speed_row : interval_row) {
        focus_hidden = focus_hidden || control->hwnd() == focus;
        ShowWindow(control->hwnd(), SW_HIDE);
    }
    for (ui::Control* control : fixed ? interval_row : speed_row) ShowWindow(control->hwnd(), SW_SHOWNA);
    // Keys must not go on reaching a control nobody can see.
    if (focus_hidden) SetFocus((fixed ? fixed_ : recorded_).hwnd());
    InvalidateRect(hwnd(), nullptr, FALSE);
}

void MainWindow::on_dpi_changed(UINT dpi, const RECT& suggested) {
    theme_.set_dpi(hwnd(), dpi);
    for (ui::Control* control : placed_) control->refresh_font();
    theme_.release_old_fonts();
    measure();
    const ui::Size want = ui::requested(root_);
    min_client_ = {std::max(ui::MIN_CLIENT_WIDTH, want.w), want.h};
    const SIZE least = window_size_for_client({min_client_.w, min_client_.h}, WINDOW_STYLE, WINDOW_EX_STYLE, this->dpi());
    SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top,
                 std::max<LONG>(suggested.right - suggested.left, least.cx),
                 std::max<LONG>(suggested.bottom - suggested.top, least.cy), SWP_NOZORDER | SWP_NOACTIVATE);
    grow_to_minimum();
    relayout();
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

ui::ThemedButton& MainWindow::button(ButtonId id) {
    return const_cast<ui::ThemedButton&>(static_cast<const MainWindow&>(*this).button(id));
}

const ui::ThemedButton& MainWindow::button(ButtonId id) const {
    switch (id) {
    case ButtonId::record: return record_;
    case ButtonId::play: return play_;
    case ButtonId::stop: return stop_;
    case ButtonId::save: return save_;
    case ButtonId::load: return load_;
    case ButtonId::clear: return clear_;
    }
    return record_;
}

HWND MainWindow::button_hwnd(ButtonId id) const { return button(id).hwnd(); }

HWND MainWindow::control_hwnd(std::wstring_view text) const {
    for (const ui::Control* control : placed_)
        if (ui::window_text(control->hwnd()) == text) return control->hwnd();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// View

void MainWindow::set_status(std::string_view text, Tone tone) {
    if (!hwnd()) return;
    status_.set_ink(theme::status_ink(tone));
    status_.set_text(ui::widen(text));
}

void MainWindow::set_info(std::string_view text) {
    if (hwnd()) info_.set_text(ui::widen(text));
}

void MainWindow::set_button_look(ButtonId id, std::string_view text, Tone tone) {
    if (!hwnd()) return;
    const theme::ButtonColors colors = theme::button_colors(tone);
    button(id).set_look(ui::widen(text), colors.ink, colors.fill);
}

OptionTexts MainWindow::option_texts() {
    OptionTexts texts;
    if (!hwnd()) return texts;
    texts.repeat = ui::narrow(repeat_.text());
    texts.forever = forever_.checked();
    texts.gap = ui::narrow(gap_.text());
    texts.fixed = fixed_.checked();
    texts.speed = speed_.value();
    texts.interval = ui::narrow(interval_.text());
    texts.move = move_.checked();
    return texts;
}

void MainWindow::info_box(std::string_view text) {
    MessageBoxW(hwnd(), ui::widen(text).c_str(), ui::widen(theme::APP_NAME).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::error_box(std::string_view text) {
    MessageBoxW(hwnd(), ui::widen(text).c_str(), ui::widen(theme::APP_NAME).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<std::string> MainWindow::ask_save_path(const std::string& start) {
    ui::DialogResult result = ui::ask_file_path(hwnd(), ui::FileDialog::save, start);
    if (result.failed) error_box("Could not open the file dialog.");
    return result.path;
}

std::optional<std::string> MainWindow::ask_open_path(const std::string& start) {
    ui::DialogResult result = ui::ask_file_path(hwnd(), ui::FileDialog::open, start);
    if (result.failed) error_box("Could not open the file dialog.");
    return result.path;
}

void MainWindow::schedule_tick(int milliseconds) {
    if (hwnd()) SetTimer(hwnd(), TICK_TIMER, static_cast<UINT>(std::max(0, milliseconds)), nullptr);
}

void MainWindow::wake() {
    // Called from the worker threads; a window already gone just drops the message.
    if (wake_pending_.exchange(true)) return;
    HWND target = wake_target_.load();
    if (!target || !PostMessageW(target, WM_APP_WAKE, 0, 0)) wake_pending_.store(false);
}

void MainWindow::run_wake() {
    // Cleared first: what is queued from here on is either taken now or wakes the window again.
    wake_pending_.store(false);
    to_controller([](ViewEvents& events) { events.on_wake(); });
}

void MainWindow::destroy() {
    if (!hwnd()) return;
    KillTimer(hwnd(), TICK_TIMER);
    KillTimer(hwnd(), WAKE_TIMER);
    frame_.destroy();
}

}  // namespace quorvel
