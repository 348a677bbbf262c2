#include "app/window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ui/dialogs_win32.h"
#include "ui/paint_win32.h"
#include "app/look.h"
#include "ui/theme.h"
#include "win/dpi_win32.h"

namespace quorvel {

namespace theme = ui::theme;
using ui::Node;

namespace {

constexpr UINT_PTR TICK_TIMER = 1;
constexpr UINT_PTR WAKE_TIMER = 2;
constexpr UINT WM_APP_WAKE = WM_APP + 1;
// The questions' own answers; Cancel is the system's.
constexpr int SAVE_ANSWER = 10;
constexpr int DISCARD_ANSWER = 11;
constexpr int PLAY_ANYWAY_ANSWER = 12;
constexpr char WAITING_FOR_ANSWER[] = "Waiting for an answer";
// Resizable, but a maximised window would only stretch its compact panels over an empty screen.
constexpr DWORD WINDOW_STYLE = (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX) | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT;

RECT to_rect(const ui::Box& box) { return RECT{box.x, box.y, box.x + box.w, box.y + box.h}; }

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

ui::FileDialogArgs file_dialog(ui::FileDialog kind, const std::string& folder, const std::string& name) {
    const bool save = kind == ui::FileDialog::save;
    return {.kind = kind,
            .title = save ? "Save recording" : "Load recording",
            .type_name = std::string(APP_NAME) + " macro",
            .start = folder,
            .suggested = name};
}

// A question of the program's own about `text`, with the warning icon, owned by the window.
ui::Question warning(HWND owner, std::string_view text) {
    ui::Question question;
    question.owner = owner;
    question.title = ui::widen(APP_NAME);
    question.text = ui::widen(text);
    question.icon = TD_WARNING_ICON;
    return question;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, std::string app_dir, const std::function<bool(ButtonId)>& made_muted)
    : _instance(instance),
      _app_dir(std::move(app_dir)),
      // Measured before the window exists, so that it is made at its size and its controls at theirs.
      _theme(system_dpi()),
      _layout(WindowControls::measured(_theme)),
      _frame(instance,
             {MAIN_WINDOW_CLASS, ui::widen(APP_NAME).c_str(), WINDOW_STYLE, WINDOW_EX_STYLE, _size_for(ui::requested(_layout.root))},
             [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return _handle(hwnd, msg, wp, lp); },
             [this](std::string_view text) { _report(text); }),
      _controls(_frame.hwnd(), _theme,
                {.on_button = [this](ButtonId id) { _to_controller([&](ViewEvents& events) { events.on_button(id); }); },
                 .on_option_change = [this] { _to_controller([](ViewEvents& events) { events.on_option_changed(); }); },
                 .on_focus_change = [this](const ui::Entry& entry) { _invalidate_frame_of(entry); }},
                _fit(), made_muted) {
    _wake_target.store(hwnd());
    _load_icon();
    // Focus cues stay hidden until the keyboard is used, whatever input started the program.
    SendMessageW(hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);

    _root = _controls.lay_out();
    _last_focus = _controls.button(ButtonId::record).hwnd();
    _built = true;
    _frame.reflect(true);
}

MainWindow::~MainWindow() {
    // The controls go with the window, before any of their objects; nothing reaches them after.
    _built = false;
    _frame.reflect(false);
    _frame.destroy_quietly();
}

void MainWindow::_report(std::string_view text) {
    // Through the controller's boxes, so that one box at a time holds for every error; before it
    // listens there is no other box to wait for.
    if (_events) _events->on_error(text);
    else error_box(text);
}

template <class Fn>
void MainWindow::_to_controller(Fn&& fn) {
    // The controller's errors are reported as the window's own are.
    if (_events) _frame.guard([&] { fn(*_events); });
}

// ---------------------------------------------------------------------------------------------
// Building

void MainWindow::_load_icon() {
    // The icon is optional: any failure keeps the system's default. Without the file, as the
    // program ships, nothing is tried at all.
    const std::wstring icon_path = ui::widen(_app_dir) + L"\\icon.ico";
    if (GetFileAttributesW(icon_path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const auto load = [&](int size_x, int size_y) {
        return ui::UniqueIcon(static_cast<HICON>(
            LoadImageW(nullptr, icon_path.c_str(), IMAGE_ICON, GetSystemMetrics(size_x), GetSystemMetrics(size_y),
                       LR_LOADFROMFILE)));
    };
    _icon_big = load(SM_CXICON, SM_CYICON);
    _icon_small = load(SM_CXSMICON, SM_CYSMICON);
    if (_icon_big) SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(_icon_big.get()));
    if (_icon_small) SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(_icon_small.get()));
}

void MainWindow::_measure() {
    for_each_node(_root, [&](Node& node) {
        if (node.flow == ui::Flow::leaf && node.control >= 0)
            node.natural = _controls.at_leaf(node.control).natural();
    });
    _laid_out = {};  // new sizes want a new layout, at any client size
}

SIZE MainWindow::_size_for(ui::Size want) {
    _min_client = {std::max(MIN_CLIENT_WIDTH, want.w), want.h};
    return window_size_for_client({_min_client.w, _min_client.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi());
}

WindowControls::Fitted MainWindow::_fit() {
    // Opened on a monitor of another dpi than the system's, the window is measured again at its own.
    if (const UINT own = dpi_for_window(hwnd()); own != dpi()) {
        _theme.set_dpi(own);
        _theme.release_old_fonts();
        _layout = WindowControls::measured(_theme);
        const SIZE outer = _size_for(ui::requested(_layout.root));
        SetWindowPos(hwnd(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    _grow_to_minimum();
    RECT client{};
    GetClientRect(hwnd(), &client);
    _laid_out = {client.right, client.bottom};
    return {std::move(_layout), {0, 0, client.right, client.bottom}};
}

void MainWindow::_grow_to_minimum() {
    // The frame the system really draws can differ from the one computed for the dpi (Wine keeps the
    // system dpi's caption after a move to another dpi): whatever it is, the client gets its room.
    RECT client{};
    GetClientRect(hwnd(), &client);
    const int short_w = std::max(0, _min_client.w - static_cast<int>(client.right));
    const int short_h = std::max(0, _min_client.h - static_cast<int>(client.bottom));
    if (!short_w && !short_h) return;
    RECT outer{};
    GetWindowRect(hwnd(), &outer);
    SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left + short_w, outer.bottom - outer.top + short_h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::_relayout() {
    if (!_built) return;
    RECT client;
    GetClientRect(hwnd(), &client);
    // The show, and a move that keeps the size, find every control where it belongs already.
    const ui::Size size{client.right, client.bottom};
    if (size == _laid_out) return;
    _laid_out = size;
    ui::place(_root, {0, 0, client.right, client.bottom});
    HDWP batch = BeginDeferWindowPos(static_cast<int>(_controls.placed().size()));
    for_each_node(_root, [&](const Node& node) {
        if (node.flow != ui::Flow::leaf || node.control < 0 || !batch) return;
        batch = DeferWindowPos(batch, _controls.at_leaf(node.control).hwnd(), nullptr, node.box.x,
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
    if (hwnd() && _own_key(msg)) return;
    if (hwnd() && IsDialogMessageW(hwnd(), &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

bool MainWindow::_own_key(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    const HWND focus = GetFocus();
    if (msg.wParam == VK_RETURN) {
        // Enter presses the focused button, as Space does; a held Enter's repeats press nothing more.
        ui::ThemedButton* button = _controls.button_of(focus);
        if (!button) return false;
        if ((msg.lParam & (1 << 30)) == 0) button->command(BN_CLICKED);
        return true;
    }
    const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
    if (!back && msg.wParam != VK_RIGHT && msg.wParam != VK_DOWN) return false;
    return _controls.move_choice(focus, back);
}

// ---------------------------------------------------------------------------------------------
// Painting

void MainWindow::_paint(HDC dc, const RECT& client) {
    FillRect(dc, &client, _theme.brush(theme::BG));
    if (!_built) return;
    const HWND focus = GetFocus();
    for_each_node(_root, [&](const Node& node) {
        if (node.decoration < 0) return;
        const WindowControls::Decoration& look = _controls.decoration(node.decoration);
        COLORREF border = look.border;
        if (look.focus) {
            if (!IsWindowVisible(look.focus->hwnd())) return;
            if (look.focus->hwnd() == focus) border = theme::CYAN;
        }
        RECT box = to_rect(node.box);
        FillRect(dc, &box, _theme.brush(look.fill));
        for (int i = 0; i < node.border; ++i) {
            FrameRect(dc, &box, _theme.brush(border));
            InflateRect(&box, -1, -1);
        }
    });
}

void MainWindow::_invalidate_frame_of(const ui::Entry& entry) {
    for_each_node(_root, [&](const Node& node) {
        if (node.decoration >= 0 && _controls.decoration(node.decoration).focus == &entry) {
            const RECT box = to_rect(node.box);
            InvalidateRect(hwnd(), &box, FALSE);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT MainWindow::_handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCDESTROY) {
        _wake_target.store(nullptr);
        _built = false;
        _frame.reflect(false);
    }
    if (!_built) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return ui::paint_message(hwnd, msg, wp, [&](HDC dc, const RECT& client) { _paint(dc, client); });
    case WM_SIZE:
        _relayout();
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE least = window_size_for_client({_min_client.w, _min_client.h}, WINDOW_STYLE, WINDOW_EX_STYLE, dpi());
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_DPICHANGED:
        _on_dpi_changed(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_TIMER:
        if (wp == TICK_TIMER) {
            _to_controller([](ViewEvents& events) { events.tick(); });
            return 0;
        }
        if (wp == WAKE_TIMER) {
            KillTimer(hwnd, WAKE_TIMER);
            _run_wake();
            return 0;
        }
        break;
    case WM_APP_WAKE:
        // Posted messages come before input and painting: a player that queues statuses without pause
        // would keep the window from both. With either waiting the statuses wait for a timer, which
        // comes last. The commands run now all the same: they are a few keys a second, and input
        // aimed at this window (a replay over it) can hold every timer back for as long as it lasts,
        // which is exactly when F8 and Esc must get through.
        if (HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) != 0) {
            _wake_pending.store(false);
            _to_controller([](ViewEvents& events) { events.on_commands(); });
            SetTimer(hwnd, WAKE_TIMER, USER_TIMER_MINIMUM, nullptr);
            return 0;
        }
        _run_wake();
        return 0;
    case WM_SYSCOMMAND:
        // Without a maximise box the keyboard and the caption still ask; the compact window says no.
        if ((wp & 0xFFF0) == SC_MAXIMIZE) return 0;
        break;
    case WM_ACTIVATE:
        // As a dialog does: the control that has the focus as the window goes to the back (behind a
        // box, another program) has it again when the window comes to the front (WM_SETFOCUS).
        if (LOWORD(wp) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus)) _last_focus = focus;
        }
        break;
    case WM_SETFOCUS:
        // The frame itself takes no keys: the focus it is given (by its activation, first of all)
        // goes on to the control that last had it, the first time Record.
        if (const HWND target = _focus_target()) SetFocus(target);
        return 0;
    case WM_CLOSE:
        if (_events) _to_controller([](ViewEvents& events) { events.quit(); });
        else DestroyWindow(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void MainWindow::_on_dpi_changed(UINT dpi, const RECT& suggested) {
    _theme.set_dpi(dpi);
    for (ui::Control* control : _controls.placed()) control->refresh_font();
    _theme.release_old_fonts();
    _measure();
    const SIZE least = _size_for(ui::requested(_root));
    SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top,
                 std::max<LONG>(suggested.right - suggested.left, least.cx),
                 std::max<LONG>(suggested.bottom - suggested.top, least.cy), SWP_NOZORDER | SWP_NOACTIVATE);
    _grow_to_minimum();
    _relayout();
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

HWND MainWindow::button_hwnd(ButtonId id) const {
    return _controls.button(id).hwnd();
}

HWND MainWindow::control_hwnd(std::wstring_view text) const {
    for (const ui::Control* control : _controls.placed())
        if (ui::window_text(control->hwnd()) == text) return control->hwnd();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// View

void MainWindow::set_status(std::string_view text, Tone tone) {
    if (!hwnd()) return;
    ui::Label& status = _controls.label(Role::status);
    status.set_ink(status_ink(tone));
    status.set_text(ui::widen(text));
}

void MainWindow::set_info(std::string_view text) {
    if (hwnd()) _controls.label(Role::info).set_text(ui::widen(text));
}

void MainWindow::set_button_look(ButtonId id, std::string_view text, Tone tone) {
    if (!hwnd()) return;
    const theme::ButtonColors colors = button_colors(tone);
    _controls.button(id).set_look(ui::widen(text), colors.ink, colors.fill);
}

OptionTexts MainWindow::option_texts() { return hwnd() ? _controls.option_texts() : default_option_texts(); }

void MainWindow::set_title_state(std::string_view state) {
    _title_state = state;
    _show_title(_title_state);
}

void MainWindow::_show_title(std::string_view state) {
    if (!hwnd()) return;
    std::wstring title = ui::widen(APP_NAME);
    if (!state.empty()) title += L" \u2014 " + ui::widen(state);
    SetWindowTextW(hwnd(), title.c_str());
}

void MainWindow::set_enabled(ButtonId id, bool enabled) {
    if (!hwnd()) return;
    const HWND button = _controls.button(id).hwnd();
    // Windows drops the focus of a control it disables: the keys would reach nothing. The focus goes
    // first to the nearest control that can act (after Stop, Play).
    if (!enabled && GetFocus() == button)
        if (const HWND next = _controls.nearest_focus(button)) SetFocus(next);
    EnableWindow(button, enabled ? TRUE : FALSE);
}

void MainWindow::set_option_enabled(std::string OptionTexts::* field, bool enabled) {
    if (hwnd()) _controls.set_option_enabled(field, enabled);
}

HWND MainWindow::_focus_target() const {
    if (_controls.can_take_focus(_last_focus)) return _last_focus;
    return _controls.nearest_focus(_last_focus);
}

CloseAnswer MainWindow::ask_save_before(std::string_view asked) {
    ui::Question question = warning(hwnd(), asked);
    question.answers = {{SAVE_ANSWER, L"Save"}, {DISCARD_ANSWER, L"Do&n't save"}};
    question.default_answer = SAVE_ANSWER;
    question.fallback_type = MB_YESNOCANCEL | MB_ICONWARNING;
    question.fallback_note = L"Yes saves it, No goes on without saving.";
    question.fallback_answers = {{IDYES, SAVE_ANSWER}, {IDNO, DISCARD_ANSWER}};
    const int pressed = ui::ask(question);
    if (pressed == SAVE_ANSWER) return CloseAnswer::save;
    if (pressed == DISCARD_ANSWER) return CloseAnswer::discard;
    return CloseAnswer::cancel;
}

PlayAnswer MainWindow::ask_play_anyway(std::string_view text) {
    ui::Question question = warning(hwnd(), text);
    question.answers = {{PLAY_ANYWAY_ANSWER, ui::widen(PLAY_ANYWAY)}};
    // A slip of Enter must not send clicks along a screen edge.
    question.default_answer = IDCANCEL;
    question.fallback_type = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
    question.fallback_note = L"OK plays anyway.";
    question.fallback_answers = {{IDOK, PLAY_ANYWAY_ANSWER}};
    question.on_box = [this](HWND box) { _question = box; };
    bool waiting = false;
    question.on_timer = [&](HWND box) {
        // Windows keeps a program that is not in front from taking the front (F7 pressed over another
        // program): the box may open behind it, and the taskbar button says that it waits.
        if (waiting || GetForegroundWindow() == box) return;
        waiting = true;
        _show_title(WAITING_FOR_ANSWER);
        _flash(FLASHW_ALL | FLASHW_TIMER);
    };
    const int pressed = ui::ask(question);
    _question = nullptr;
    if (waiting && hwnd()) {
        _flash(FLASHW_STOP);
        _show_title(_title_state);
    }
    return pressed == PLAY_ANYWAY_ANSWER ? PlayAnswer::play : PlayAnswer::cancel;
}

void MainWindow::cancel_question() { ui::cancel_question(_question); }

void MainWindow::_flash(DWORD flags) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = hwnd();
    flash.dwFlags = flags;
    FlashWindowEx(&flash);
}

void MainWindow::info_box(std::string_view text) {
    MessageBoxW(hwnd(), ui::widen(text).c_str(), ui::widen(APP_NAME).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::error_box(std::string_view text) {
    MessageBoxW(hwnd(), ui::widen(text).c_str(), ui::widen(APP_NAME).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<std::string> MainWindow::ask_save_path(const std::string& folder, const std::string& name) {
    ui::DialogResult result = ui::ask_file_path(hwnd(), file_dialog(ui::FileDialog::save, folder, name));
    if (result.failed) _report("Could not open the file dialog.");
    return result.path;
}

std::optional<std::string> MainWindow::ask_open_path(const std::string& folder, const std::string& name) {
    ui::DialogResult result = ui::ask_file_path(hwnd(), file_dialog(ui::FileDialog::open, folder, name));
    if (result.failed) _report("Could not open the file dialog.");
    return result.path;
}

void MainWindow::schedule_tick(int milliseconds) {
    // The system's timers repeat: one set once costs nothing more per tick, where setting it again
    // and killing it at each tick would be two more calls to the system (under Wine, to its server).
    const int period = std::max(0, milliseconds);
    if (!hwnd() || period == _tick_period) return;
    if (SetTimer(hwnd(), TICK_TIMER, static_cast<UINT>(period), nullptr)) _tick_period = period;
}

void MainWindow::wake() {
    // Called from the worker threads; a window already gone just drops the message.
    if (_wake_pending.exchange(true)) return;
    HWND target = _wake_target.load();
    if (!target || !PostMessageW(target, WM_APP_WAKE, 0, 0)) _wake_pending.store(false);
}

void MainWindow::_run_wake() {
    // Cleared first: what is queued from here on is either taken now or wakes the window again.
    _wake_pending.store(false);
    _to_controller([](ViewEvents& events) { events.on_wake(); });
}

void MainWindow::destroy() {
    if (!hwnd()) return;
    KillTimer(hwnd(), TICK_TIMER);
    _tick_period = -1;
    KillTimer(hwnd(), WAKE_TIMER);
    _frame.destroy();
}

}  // namespace quorvel
