#include "ui/control_win32.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

namespace quorvel::ui {

namespace {

// Where a child window keeps its Control, for the parent to find it from a handle.
constexpr wchar_t CONTROL_PROPERTY[] = L"QuorvelControl";

}  // namespace

Control::Control(HWND parent, int id, Theme& theme, const wchar_t* window_class, std::wstring_view text, DWORD style,
                 FontId font)
    : _theme(theme), _font(font) {
    _hwnd = CreateWindowExW(0, window_class, std::wstring(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                            nullptr);
    if (!_hwnd) throw std::runtime_error("Could not create the window's controls.");
    SetPropW(_hwnd, CONTROL_PROPERTY, this);
    SetWindowSubclass(_hwnd, _proc, 0, reinterpret_cast<DWORD_PTR>(this));
    refresh_font();
}

Control::~Control() {
    if (_hwnd) DestroyWindow(_hwnd);
}

void Control::set_text(std::wstring_view text) {
    SetWindowTextW(_hwnd, std::wstring(text).c_str());
    _invalidate();
}

void Control::refresh_font() { SendMessageW(_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(_theme.font(_font)), FALSE); }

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

LRESULT CALLBACK Control::_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<Control*>(ref);
    if (msg == WM_NCDESTROY) {
        // The window goes before its object may: neither may reach the other afterwards.
        RemoveWindowSubclass(hwnd, _proc, 0);
        RemovePropW(hwnd, CONTROL_PROPERTY);
        self->_hwnd = nullptr;
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    if (self->_follow_ui_state(msg, wp, result)) return result;
    return self->_handle(msg, wp, lp);
}

Control* control_of(HWND hwnd) {
    return hwnd ? static_cast<Control*>(GetPropW(hwnd, CONTROL_PROPERTY)) : nullptr;
}

}  // namespace quorvel::ui
