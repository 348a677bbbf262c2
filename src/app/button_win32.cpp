#include "app/button_win32.h"

#include <commctrl.h>

#include "app/paint_win32.h"

namespace quorvel::ui {

namespace {

constexpr int BUTTON_PAD_Y = 7;
constexpr int FOCUS_INSET = 3;

}  // namespace

LRESULT press_on_double_click(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = msg == WM_LBUTTONDBLCLK;
    return handled ? DefSubclassProc(hwnd, WM_LBUTTONDOWN, wp, lp) : 0;
}

ThemedButton::ThemedButton(HWND parent, int id, Theme& theme, std::wstring_view text, COLORREF ink, COLORREF fill,
                           int chars)
    : Control(parent, id, theme, L"BUTTON", text, BS_OWNERDRAW | WS_TABSTOP, FontId::bold),
      ink_(ink),
      fill_(fill),
      chars_(chars) {}

Size ThemedButton::natural() {
    return {chars_ * theme_.zero_width(font_), theme_.line_height(font_) + 2 * BUTTON_PAD_Y};
}

void ThemedButton::draw_item(const DRAWITEMSTRUCT& item) {
    const std::wstring text = window_text(hwnd_);
    const bool cue = focus_cue_shown();
    draw_buffered(item.hDC, item.rcItem, [&](HDC dc, const RECT& rect) {
        FillRect(dc, &rect, theme_.brush(fill_));
        theme_.text().draw(dc, theme_.font(font_), text, rect, true, ink_);
        if (cue) {
            RECT focus = rect;
            InflateRect(&focus, -FOCUS_INSET, -FOCUS_INSET);
            DrawFocusRect(dc, &focus);
        }
    });
}

void ThemedButton::command(WORD code) {
    if (code == BN_CLICKED && on_click) on_click();
}

bool ThemedButton::set_cursor() {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}

void ThemedButton::set_look(std::wstring_view text, COLORREF ink, COLORREF fill) {
    ink_ = ink;
    fill_ = fill;
    set_text(text);
}

LRESULT ThemedButton::handle(UINT msg, WPARAM wp, LPARAM lp) {
    bool handled = false;
    const LRESULT result = press_on_double_click(hwnd_, msg, wp, lp, handled);
    if (handled) return result;
    return next(msg, wp, lp);
}

}  // namespace quorvel::ui
