#include "app/control_win32.h"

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
    : theme_(theme), font_(font) {
    hwnd_ = CreateWindowExW(0, window_class, std::wstring(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                            nullptr);
    if (!hwnd_) throw std::runtime_error("Could not create the window's controls.");
    SetPropW(hwnd_, CONTROL_PROPERTY, this);
    SetWindowSubclass(hwnd_, proc, 0, reinterpret_cast<DWORD_PTR>(this));
    refresh_font();
}

Control::~Control() {
    if (hwnd_) DestroyWindow(hwnd_);
}

void Control::set_text(std::wstring_view text) {
    SetWindowTextW(hwnd_, std::wstring(text).c_str());
    invalidate();
}

void Control::refresh_font() { SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(theme_.font(font_)), FALSE); }

bool Control::follow_ui_state(UINT msg, WPARAM wp, LRESULT& result) {
    if (msg == WM_QUERYUISTATE) {
        result = (next(msg, wp, 0) & ~UISF_HIDEFOCUS) | (cues_hidden_ ? UISF_HIDEFOCUS : 0);
        return true;
    }
    if (msg != WM_UPDATEUISTATE || !(HIWORD(wp) & UISF_HIDEFOCUS)) return false;
    const bool hidden = LOWORD(wp) == UIS_SET ? true : LOWORD(wp) == UIS_CLEAR ? false : cues_hidden_;
    if (hidden != cues_hidden_) {
        cues_hidden_ = hidden;
        invalidate();
    }
    return false;  // the system's class may keep the state too
}

void Control::follow_hover(UINT msg) {
    if (msg == WM_MOUSEMOVE && !hover_) {
        hover_ = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
        invalidate();
    } else if (msg == WM_MOUSELEAVE && hover_) {
        hover_ = false;
        invalidate();
    }
}

LRESULT CALLBACK Control::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<Control*>(ref);
    if (msg == WM_NCDESTROY) {
        // The window goes before its object may: neither may reach the other afterwards.
        RemoveWindowSubclass(hwnd, proc, 0);
        RemovePropW(hwnd, CONTROL_PROPERTY);
        self->hwnd_ = nullptr;
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    if (self->follow_ui_state(msg, wp, result)) return result;
    return self->handle(msg, wp, lp);
}

Control* control_of(HWND hwnd) {
    return hwnd ? static_cast<Control*>(GetPropW(hwnd, CONTROL_PROPERTY)) : nullptr;
}

}  // namespace quorvel::ui
