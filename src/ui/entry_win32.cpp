#include "ui/entry_win32.h"

#include <algorithm>

#include "ui/theme.h"
#include "win/dpi_win32.h"

namespace quorvel::ui {

Entry::Entry(const ChildPlace& place, Theme& theme, const Args& args)
    : Control(place, theme, L"EDIT", args.text, ES_AUTOHSCROLL | WS_TABSTOP, FontId::mono, true), _chars(args.chars) {
    // The frame around the field holds the padding.
    SendMessageW(_hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

Size Entry::measure(Theme& theme, const Args& args) {
    const int caret = std::max(1, static_cast<int>(theme.dpi() / DEFAULT_DPI));
    return {args.chars * theme.zero_width(FontId::mono) + caret, theme.line_height(FontId::mono)};
}

Size Entry::natural() { return measure(_theme, {.chars = _chars}); }

void Entry::command(WORD code) {
    if ((code == EN_SETFOCUS || code == EN_KILLFOCUS) && on_focus_change) on_focus_change();
}

HBRUSH Entry::background(HDC dc) {
    // A disabled field says so as a muted button does, on its own background.
    SetTextColor(dc, IsWindowEnabled(_hwnd) ? theme::INK : theme::DISABLED_BUTTON.ink);
    SetBkColor(dc, theme::BG);
    return _theme.brush(theme::BG);
}

LRESULT Entry::_handle(UINT msg, WPARAM wp, LPARAM lp) {
    const LRESULT result = _next(msg, wp, lp);
    if (msg == WM_SETFOCUS) _show_ink_caret();
    return result;
}

void Entry::_show_ink_caret() {
    // The caret is drawn by inverting; a bitmap of BG xor INK makes it INK over the field's BG.
    const COLORREF inverse = theme::BG ^ theme::INK;
    const int width = std::max(1, static_cast<int>(_theme.dpi() / DEFAULT_DPI));
    const int height = _theme.line_height(_font);
    WindowDc screen(_hwnd);
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    if (!bitmap || !memory) return;
    {
        SelectGuard keep(memory.get(), bitmap.get());
        RECT all{0, 0, width, height};
        FillRect(memory.get(), &all, _theme.brush(inverse));
    }
    if (CreateCaret(_hwnd, bitmap.get(), 0, 0)) {
        ShowCaret(_hwnd);
        _caret = std::move(bitmap);  // the previous caret, and with it the old bitmap, is gone now
    }
}

}  // namespace quorvel::ui
