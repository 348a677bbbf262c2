#include "app/spin_box_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "app/paint_win32.h"
#include "app/theme.h"

namespace quorvel::ui {

long long spin_step(std::wstring_view text, int delta) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return SPIN_MIN;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return SPIN_MIN;
        // Anything past the range clamps the same; stop before the number could overflow.
        value = std::min(value * 10 + (c - L'0'), SPIN_MAX * 10);
    }
    if (negative) value = -value;
    return std::clamp(value + delta, SPIN_MIN, SPIN_MAX);
}

// No UDS_SETBUDDYINT: the arrows must never rewrite or clamp what was typed; UDN_DELTAPOS steps it.
SpinArrows::SpinArrows(HWND parent, int id, Theme& theme, Entry& buddy)
    : Control(parent, id, theme, UPDOWN_CLASSW, L"", UDS_ARROWKEYS | UDS_NOTHOUSANDS, FontId::mono), buddy_(buddy) {
    SendMessageW(hwnd_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy_.hwnd()), 0);
    SendMessageW(hwnd_, UDM_SETRANGE32, static_cast<WPARAM>(SPIN_MIN), static_cast<LPARAM>(SPIN_MAX));
}

Size SpinArrows::natural() { return {std::max(12, theme_.line_height(font_)), 0}; }

bool SpinArrows::notify(const NMHDR& header) {
    if (header.code != UDN_DELTAPOS) return false;
    const int delta = reinterpret_cast<const NMUPDOWN&>(header).iDelta;
    buddy_.set_text(std::to_wstring(spin_step(buddy_.text(), delta)));
    return true;  // the arrows keep no number of their own
}

LRESULT SpinArrows::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paint_message(hwnd_, msg, wp, [&](HDC dc, const RECT& client) { draw(dc, client); });
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(hwnd_, &client);
        pressed_half_ = static_cast<short>(HIWORD(lp)) < client.bottom / 2 ? -1 : 1;
        invalidate();
        break;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        pressed_half_ = 0;
        invalidate();
        break;
    default:
        break;
    }
    return next(msg, wp, lp);
}

void SpinArrows::draw(HDC dc, const RECT& client) {
    FillRect(dc, &client, theme_.brush(theme::PANEL));
    const int w = client.right - client.left;
    const int half = (client.bottom - client.top) / 2;
    const int base = std::max(3, std::min(w - 6, 9)) | 1;  // odd, so the tip sits on a pixel
    const int height = base / 2 + 1;
    const int left = (w - base) / 2;
    SelectGuard no_pen(dc, GetStockObject(NULL_PEN));
    for (int part : {-1, 1}) {
        const int mid = part < 0 ? half / 2 : half + (client.bottom - half) / 2;
        const int tip = part < 0 ? mid - height / 2 : mid + height / 2;
        const int foot = part < 0 ? tip + height : tip - height;
        const POINT triangle[] = {{left, foot}, {left + base, foot}, {left + base / 2, tip}};
        SelectGuard fill(dc, theme_.brush(pressed_half_ == part ? theme::INK : theme::INK2));
        Polygon(dc, triangle, 3);
    }
}

SpinBox::SpinBox(HWND parent, int first_id, Theme& theme, std::wstring_view text, int chars)
    : entry_(parent, first_id, theme, text, chars), arrows_(parent, first_id + 1, theme, entry_) {}

}  // namespace quorvel::ui
