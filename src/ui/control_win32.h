#pragma once
// What every widget is: one child window of a system class, subclassed so that the widget's own
// object takes its messages, and the parent's notifications about it handed back to that object.
// A widget knows its parent only as a window handle.
//
// The subclass is the window procedure replaced, and the object is found from its handle in the
// program's own table: no window property and no common-controls subclass, each of which is a call
// to the window server for every message under Wine.
#include <windows.h>

#include <commctrl.h>

#include <string_view>

#include "ui/layout.h"
#include "ui/theme_win32.h"

namespace quorvel::ui {

// Where a widget's window is made: a child of `parent` with `id`, at `box` (client pixels), shown or
// not. Made at its place and in its state, it takes no move and no show after: each would be
// messages to every control at start-up.
struct ChildPlace {
    HWND parent = nullptr;
    int id = 0;
    Box box{};
    bool shown = true;
    bool enabled = true;
    bool group = false;  // the first of a group the arrow keys move within, or the first after one
};

class Control {
public:
    // A window still there goes first, so that no message reaches a half-destroyed object.
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND hwnd() const { return _hwnd; }
    // Its size at the theme's dpi, for the layout, as it stands (its text may have changed since it was
    // made). Each widget also says it from its arguments alone, before its window exists (measure()).
    virtual Size natural() = 0;

    // The parent hands these back to the control they concern.
    virtual void draw_item(const DRAWITEMSTRUCT&) {}
    virtual void command(WORD /*code*/) {}
    virtual bool notify(const NMHDR&) { return false; }
    // It moved by key or wheel (a trackbar's WM_HSCROLL to the parent).
    virtual void scrolled() {}
    // The background the system paints under the control; nullptr: the system's default.
    virtual HBRUSH background(HDC) { return nullptr; }
    // True when it set the cursor for a pointer over it.
    virtual bool set_cursor() { return false; }

    // The control's text from outside, as the system and the tests read it.
    void set_text(std::wstring_view text);
    // The theme changed its fonts (a new dpi). Every control answers WM_GETFONT with the theme's font;
    // only a class that draws its text itself (the entry) is given it, as the owner-drawn ones draw in
    // it anyway and a WM_SETFONT each is a call to the window server under Wine.
    void refresh_font();

protected:
    Control(const ChildPlace& place, Theme& theme, const wchar_t* window_class, std::wstring_view text, DWORD style,
            FontId font, bool class_draws_text = false);
    // The subclassed window's messages; what it does not take goes on to the system's class.
    virtual LRESULT _handle(UINT msg, WPARAM wp, LPARAM lp) { return _next(msg, wp, lp); }
    LRESULT _next(UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(_system_proc, _hwnd, msg, wp, lp); }
    // Keyboard focus is here and the keyboard has been used since the window opened, so the focus is
    // to be seen (focus cues stay hidden for mouse users, as everywhere on Windows).
    bool _focus_cue_shown() const { return !_cues_hidden && GetFocus() == _hwnd; }
    void _invalidate() const { InvalidateRect(_hwnd, nullptr, FALSE); }
    // Follows the pointer into and out of the control (_hover), repainting on each change.
    void _follow_hover(UINT msg);

    Theme& _theme;
    FontId _font;
    HWND _hwnd = nullptr;
    bool _hover = false;

private:
    // Follows WM_UPDATEUISTATE itself: not every system keeps the state for a subclassed control.
    bool _follow_ui_state(UINT msg, WPARAM wp, LRESULT& result);

    bool _cues_hidden = true;
    bool _class_draws_text;
    WNDPROC _system_proc = nullptr;  // the class's own procedure, which takes what the object does not
    static LRESULT CALLBACK _proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// The control behind a child window that a Control made, or nullptr.
Control* control_of(HWND hwnd);

}  // namespace quorvel::ui
