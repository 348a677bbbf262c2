#include "ui/toggle_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/button_win32.h"
#include "ui/paint_win32.h"
#include "ui/theme.h"

namespace quorvel::ui {

namespace {

constexpr int INDICATOR = 13;  // the mark's size at 96 dpi
constexpr int TOGGLE_GAP = 6;  // between the mark and its text

}  // namespace

Toggle::Toggle(const ChildPlace& place, Theme& theme, const Args& args)
    // Of a group of radio buttons, Tab reaches only the chosen one, as the system's own keep it.
    : Control(place, theme, L"BUTTON", args.text,
              BS_OWNERDRAW | (args.kind == ToggleKind::radio && !args.checked ? 0 : WS_TABSTOP), FontId::normal),
      _kind(args.kind),
      _checked(args.checked) {}

Size Toggle::measure(Theme& theme, const Args& args) {
    const int indicator = theme.scaled(INDICATOR);
    const int line = theme.line_height(FontId::normal);
    return {indicator + TOGGLE_GAP + theme.text_width(FontId::normal, args.text) + 2, std::max(indicator, line) + 2};
}

Size Toggle::natural() {
    const std::wstring text = window_text(_hwnd);
    return measure(_theme, {.text = text});
}

void Toggle::draw_item(const DRAWITEMSTRUCT& item) {
    const bool cue = _focus_cue_shown();
    draw_buffered(item.hDC, item.rcItem, [&](HDC dc, const RECT& rect) { _draw(dc, rect, cue); });
}

void Toggle::_draw(HDC dc, const RECT& rect, bool cue) {
    FillRect(dc, &rect, _theme.brush(theme::PANEL));
    const int size = _theme.scaled(INDICATOR);
    const int top = rect.top + (rect.bottom - rect.top - size) / 2;
    const RECT mark{rect.left + 1, top, rect.left + 1 + size, top + size};
    if (_kind == ToggleKind::check) {
        FillRect(dc, &mark, _theme.brush(theme::BG));
        FrameRect(dc, &mark, _theme.brush(theme::LINE));
        if (_checked) {
            UniquePen pen(CreatePen(PS_SOLID, std::max(2, size / 7), theme::INK));
            SelectGuard keep_pen(dc, pen.get());
            const POINT tick[] = {{mark.left + size * 22 / 100, mark.top + size * 50 / 100},
                                  {mark.left + size * 42 / 100, mark.top + size * 70 / 100},
                                  {mark.left + size * 78 / 100, mark.top + size * 28 / 100}};
            Polyline(dc, tick, 3);
        }
    } else {
        UniquePen line(CreatePen(PS_SOLID, 1, theme::LINE));
        SelectGuard keep_pen(dc, line.get());
        SelectGuard keep_brush(dc, _theme.brush(theme::BG));
        Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
        if (_checked) {
            const int inset = size / 4 + 1;
            SelectGuard dot_pen(dc, GetStockObject(NULL_PEN));
            SelectGuard dot_brush(dc, _theme.brush(theme::INK));
            Ellipse(dc, mark.left + inset, mark.top + inset, mark.right - inset + 1, mark.bottom - inset + 1);
        }
    }
    const std::wstring text = window_text(_hwnd);
    const RECT text_rect{mark.right + TOGGLE_GAP, rect.top, rect.right, rect.bottom};
    _theme.text().draw(dc, _theme.font(_font), text, text_rect, false, _hover ? theme::INK : theme::INK2);
    if (cue) {
        // Around the text, as a system check box shows its focus.
        RECT focus{text_rect.left - 2, rect.top, std::min<LONG>(rect.right, text_rect.left + _theme.text_width(_font, text) + 2),
                   rect.bottom};
        _theme.draw_focus_ring(dc, focus, theme::FOCUS);
    }
}

void Toggle::command(WORD code) {
    if (code != BN_CLICKED) return;
    set_checked(_kind == ToggleKind::radio || !_checked);
    if (on_click) on_click();
}

void Toggle::set_checked(bool checked) {
    if (checked == _checked) return;
    _checked = checked;
    _invalidate();
}

LRESULT Toggle::_handle(UINT sent, WPARAM wp, LPARAM lp) {
    const UINT msg = press_on_double_click(sent);
    _follow_hover(msg);
    switch (msg) {
    case BM_GETCHECK:
        return _checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        set_checked(wp == BST_CHECKED);
        return 0;
    default:
        break;
    }
    return _next(msg, wp, lp);
}

}  // namespace quorvel::ui
