#include "ui/button_win32.h"

#include <commctrl.h>

#include "ui/paint_win32.h"
#include "ui/theme.h"

namespace quorvel::ui {

namespace {

constexpr int BUTTON_PAD_Y = 7;
constexpr int FOCUS_INSET = 3;

}  // namespace

ThemedButton::ThemedButton(const ChildPlace& place, Theme& theme, const Args& args)
    : Control(place, theme, L"BUTTON", args.text, BS_OWNERDRAW | WS_TABSTOP, FontId::bold),
      _ink(args.ink),
      _fill(args.fill),
      _chars(args.chars) {}

Size ThemedButton::measure(Theme& theme, const Args& args) {
    return {args.chars * theme.zero_width(FontId::bold), theme.line_height(FontId::bold) + 2 * BUTTON_PAD_Y};
}

Size ThemedButton::natural() { return measure(_theme, {.chars = _chars}); }

void ThemedButton::draw_item(const DRAWITEMSTRUCT& item) {
    const std::wstring text = window_text(_hwnd);
    const bool cue = _focus_cue_shown();
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const COLORREF ink = disabled ? theme::DISABLED_BUTTON.ink : _ink;
    draw_buffered(item.hDC, item.rcItem, [&](HDC dc, const RECT& rect) {
        FillRect(dc, &rect, _theme.brush(disabled ? theme::DISABLED_BUTTON.fill : _fill));
        if (disabled) FrameRect(dc, &rect, _theme.brush(theme::DISABLED_EDGE));
        _theme.text().draw(dc, _theme.font(_font), text, rect, true, ink);
        if (cue && !disabled) {
            RECT focus = rect;
            InflateRect(&focus, -_theme.scaled(FOCUS_INSET), -_theme.scaled(FOCUS_INSET));
            _theme.draw_focus_ring(dc, focus, ink);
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
    _ink = ink;
    _fill = fill;
    set_text(text);
}

LRESULT ThemedButton::_handle(UINT msg, WPARAM wp, LPARAM lp) { return _next(press_on_double_click(msg), wp, lp); }

}  // namespace quorvel::ui
