#include "ui/control_win32.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace quorvel::ui {

namespace {

// Every made control by its window, for its procedure and for the parent to find it from a handle.
// Windows and their objects live on the window's thread alone.
std::unordered_map<HWND, Control*>& made_controls() {
    static std::unordered_map<HWND, Control*> controls;
    return controls;
}

}  // namespace

Control::Control(const ChildPlace& place, Theme& theme, const wchar_t* window_class, std::wstring_view text,
                 DWORD style, FontId font, bool class_draws_text)
    : _theme(theme), _font(font), _class_draws_text(class_draws_text) {
    const Box& box = place.box;
    _hwnd = CreateWindowExW(0, window_class, std::wstring(text).c_str(), WS_CHILD | (place.shown ? WS_VISIBLE : 0) | (place.enabled ? 0 : WS_DISABLED) |
                                (place.group ? WS_GROUP : 0) | style,
                            box.x, box.y, box.w, box.h, place.parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)), GetModuleHandleW(nullptr), nullptr);
    if (!_hwnd) throw std::runtime_error("Could not create the window's controls.");
    made_controls()[_hwnd] = this;
    _system_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(_proc)));
    refresh_font();
}

Control::~Control() {
    if (_hwnd) DestroyWindow(_hwnd);
}

void Control::set_text(std::wstring_view text) {
    SetWindowTextW(_hwnd, std::wstring(text).c_str());
    _invalidate();
}

void Control::refresh_font() {
    if (_class_draws_text) SendMessageW(_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(_theme.font(_font)), FALSE);
}

bool Control::_follow_ui_state(UINT msg, WPARAM wp, LRESULT& result) {
    if (msg == WM_QUERYUISTATE) {
        result = (_next(msg, wp, 0) & ~UISF_HIDEFOCUS) | (_cues_hidden ? UISF_HIDEFOCUS : 0);
        return true;
    }
    if (msg != WM_UPDATEUISTATE || !(HIWORD(wp) & UISF_HIDEFOCUS)) return false;
    const bool hidden = LOWORD(wp) == UIS_SET ? true : LOWORD(wp) == UIS_CLEAR ? false : _cues_hidden;
    if (hidden != _cues_hidden) {
        _cues_hidden = hidden;
        _invalidate();
    }
    return false;  // the system's class may keep the state too
}

void Control::_follow_hover(UINT msg) {
    if (msg == WM_MOUSEMOVE && !_hover) {
        _hover = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, _hwnd, 0};
        TrackMouseEvent(&track);
        _invalidate();
    } else if (msg == WM_MOUSELEAVE && _hover) {
        _hover = false;
        _invalidate();
    }
}

LRESULT CALLBACK Control::_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Control* self = control_of(hwnd);
    if (msg == WM_NCDESTROY) {
        // The window goes before its object may: neither may reach the other afterwards. The
        // procedure stays: another subclass (the up-down's of its buddy) may have come after it.
        const LRESULT result = CallWindowProcW(self->_system_proc, hwnd, msg, wp, lp);
        made_controls().erase(hwnd);
        self->_hwnd = nullptr;
        return result;
    }
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(self->_theme.font(self->_font));
    LRESULT result = 0;
    if (self->_follow_ui_state(msg, wp, result)) return result;
    return self->_handle(msg, wp, lp);
}

Control* control_of(HWND hwnd) {
    const auto found = made_controls().find(hwnd);
    return found == made_controls().end() ? nullptr : found->second;
}

}  // namespace quorvel::ui
