#pragma once
// The one double-buffered paint: whatever a widget draws goes to an off-screen bitmap first, so a
// control redrawn every tick does not flicker, and reaches the screen in one copy.
#include <windows.h>

#include <algorithm>

#include "ui/gdi_win32.h"

namespace quorvel::ui {

// Calls draw(dc, rect) for `area` of `target` through a bitmap; `rect` is `area` moved to the
// bitmap's origin. Without memory for the bitmap it draws straight into `target`.
template <class Draw>
void draw_buffered(HDC target, const RECT& area, Draw&& draw) {
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    UniqueMemoryDc memory(CreateCompatibleDC(target));
    UniqueBitmap bitmap(CreateCompatibleBitmap(target, std::max(1, w), std::max(1, h)));
    if (!memory || !bitmap) {
        draw(target, area);
        return;
    }
    SelectGuard keep(memory.get(), bitmap.get());
    draw(memory.get(), RECT{0, 0, w, h});
    BitBlt(target, area.left, area.top, w, h, memory.get(), 0, 0, SRCCOPY);
}

// A window's WM_PAINT, or its WM_PRINTCLIENT into the DC in `wp`: draw(dc, client rect).
template <class Draw>
LRESULT paint_message(HWND hwnd, UINT msg, WPARAM wp, Draw&& draw) {
    RECT client{};
    GetClientRect(hwnd, &client);
    if (msg == WM_PRINTCLIENT) {
        draw_buffered(reinterpret_cast<HDC>(wp), client, draw);
    } else {
        PaintDc dc(hwnd);
        draw_buffered(dc.get(), client, draw);
    }
    return 0;
}

}  // namespace quorvel::ui
