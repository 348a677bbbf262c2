#include "ui/top_window_win32.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>

#include "ui/control_win32.h"

namespace quorvel::ui {

TopWindow::TopWindow(HINSTANCE instance, const TopWindowStyle& style, Handler handler, Reporter report)
    : _handler(std::move(handler)), _report(std::move(report)) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = _proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    window_class.lpszClassName = style.class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("Could not register the main window.");
    CreateWindowExW(style.ex_style, style.class_name, style.title, style.style, CW_USEDEFAULT, CW_USEDEFAULT,
                    style.size.cx, style.size.cy, nullptr, nullptr, instance, this);
    if (!_hwnd) throw std::runtime_error("Could not create the main window.");
}

TopWindow::~TopWindow() { destroy_quietly(); }

void TopWindow::destroy_quietly() {
    _ending = true;
    destroy();
}

void TopWindow::destroy() {
    if (_hwnd) DestroyWindow(_hwnd);
}

void TopWindow::report(std::string_view text) noexcept {
    if (!_report) return;
    try {
        _report(text);
    } catch (...) {
    }
}

std::string TopWindow::current_error_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unexpected error.";
    }
}

bool TopWindow::_reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_CHANGEUISTATE:
        // As the system does for a top-level window, and where it does not: every control hears. The
        // window itself answers too.
        for (HWND child = GetWindow(_hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageW(child, WM_UPDATEUISTATE, wp, lp);
        return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (Control* control = control_of(reinterpret_cast<HWND>(lp)))
            if (HBRUSH background = control->background(reinterpret_cast<HDC>(wp))) {
                result = reinterpret_cast<LRESULT>(background);
                return true;
            }
        return false;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        Control* control = control_of(item.hwndItem);
        if (!control) return false;
        control->draw_item(item);
        result = TRUE;
        return true;
    }
    case WM_SETCURSOR: {
        Control* control = control_of(reinterpret_cast<HWND>(wp));
        if (!control || LOWORD(lp) != HTCLIENT || !control->set_cursor()) return false;
        result = TRUE;
        return true;
    }
    case WM_COMMAND: {
        // Enter and Esc from the dialog manager come from no control: they go on to the window.
        Control* control = control_of(reinterpret_cast<HWND>(lp));
        if (!control) return false;
        control->command(HIWORD(wp));
        result = 0;
        return true;
    }
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lp);
        Control* control = control_of(header.hwndFrom);
        if (!control || !control->notify(header)) return false;
        result = TRUE;
        return true;
    }
    case WM_HSCROLL: {
        Control* control = control_of(reinterpret_cast<HWND>(lp));
        if (!control) return false;
        control->scrolled();
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK TopWindow::_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<TopWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TopWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->_hwnd = nullptr;
    }
    if (msg == WM_DESTROY && !self->_ending) PostQuitMessage(0);
    std::string error;
    try {
        LRESULT reflected = 0;
        if (self->_reflecting && self->_reflect(msg, wp, lp, reflected)) return reflected;
        return self->_handler(hwnd, msg, wp, lp);
    } catch (...) {
        error = current_error_text();
    }
    // The message is answered first: a paint that failed is validated before the box's own loop runs.
    const LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
    self->report(error);
    return result;
}

}  // namespace quorvel::ui
