#include "app/entry_win32.h"

#include <algorithm>

#include "app/theme.h"
#include "win/dpi_win32.h"

namespace quorvel::ui {

Entry::Entry(HWND parent, int id, Theme& theme, std::wstring_view text, int chars)
    : Control(parent, id, theme, L"EDIT", text, ES_AUTOHSCROLL | WS_TABSTOP, FontId::mono), chars_(chars) {
    // The frame around the field holds the padding.
    SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

Size Entry::natural() {
    const int caret = std::max(1, static_cast<int>(theme_.dpi() / DEFAULT_DPI));
    return {chars_ * theme_.zero_width(font_) + caret, theme_.line_height(font_)};
}

void Entry::command(WORD code) {
    if ((code == EN_SETFOCUS || code == EN_KILLFOCUS) && on_focus_change) on_focus_change();
}

HBRUSH Entry::background(HDC dc) {
    SetTextColor(dc, theme::INK);
    SetBkColor(dc, theme::BG);
    return theme_.brush(theme::BG);
}

LRESULT Entry::handle(UINT msg, WPARAM wp, LPARAM lp) {
    const LRESULT result = next(msg, wp, lp);
    if (msg == WM_SETFOCUS) show_ink_caret();
    return result;
}

void Entry::show_ink_caret() {
    // The caret is drawn by inverting; a bitmap of BG xor INK makes it INK over the field's BG.
    const COLORREF inverse = theme::BG ^ theme::INK;
    const int width = std::max(1, static_cast<int>(theme_.dpi() / DEFAULT_DPI));
    const int height = theme_.line_height(font_);
    WindowDc screen(hwnd_);
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    if (!bitmap || !memory) return;
    {
        SelectGuard keep(memory.get(), bitmap.get());
        RECT all{0, 0, width, height};
        FillRect(memory.get(), &all, theme_.brush(inverse));
    }
    if (CreateCaret(hwnd_, bitmap.get(), 0, 0)) {
        ShowCaret(hwnd_);
        caret_ = std::move(bitmap);  // the previous caret, and with it the old bitmap, is gone now
    }
}

}  // namespace quorvel::ui
