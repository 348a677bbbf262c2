#include "ui/top_window_win32.h"

#include <exception>
#include <stdexcept>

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
    if (_reporting || !_report) return;
    _reporting = true;
    try {
        _report(text);
    } catch (...) {
    }
    _reporting = false;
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
