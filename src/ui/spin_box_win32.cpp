#include "ui/spin_box_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "ui/gdi_win32.h"
#include "ui/number_text.h"
#include "ui/paint_win32.h"
#include "ui/theme.h"

namespace quorvel::ui {

long long spin_step(std::wstring_view text, int delta, SpinRange range) {
    // The typed text is read as Play reads it (blanks, sign, saturation); the arrows then step within
    // their own range.
    const std::optional<std::int64_t> typed = parse_whole(narrow(text));
    if (!typed) return range.min;
    // Past the range clamps the same, and the step cannot overflow.
    const long long value = std::clamp<long long>(*typed, range.min - 1, range.max + 1);
    return std::clamp(value + delta, range.min, range.max);
}

// No UDS_SETBUDDYINT: the arrows must never rewrite or clamp what was typed; UDN_DELTAPOS steps it.
SpinArrows::SpinArrows(const ChildPlace& place, Theme& theme, Entry& buddy, SpinRange range)
    : Control(place, theme, UPDOWN_CLASSW, L"", UDS_ARROWKEYS | UDS_NOTHOUSANDS, FontId::mono),
      _buddy(buddy),
      _range(range) {
    SendMessageW(_hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(_buddy.hwnd()), 0);
    // Given a buddy, Wine's arrows take a width of their own; they keep the one of their place.
    SetWindowPos(_hwnd, nullptr, 0, 0, place.box.w, place.box.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(_hwnd, UDM_SETRANGE32, static_cast<WPARAM>(_range.min), static_cast<LPARAM>(_range.max));
}

Size SpinArrows::measure(Theme& theme) { return {std::max(12, theme.line_height(FontId::mono)), 0}; }

Size SpinArrows::natural() { return measure(_theme); }

bool SpinArrows::notify(const NMHDR& header) {
    if (header.code != UDN_DELTAPOS) return false;
    const int delta = reinterpret_cast<const NMUPDOWN&>(header).iDelta;
    _buddy.set_text(std::to_wstring(spin_step(_buddy.text(), delta, _range)));
    return true;  // the arrows keep no number of their own
}

LRESULT SpinArrows::_handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paint_message(_hwnd, msg, wp, [&](HDC dc, const RECT& client) { _draw(dc, client); });
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(_hwnd, &client);
        _pressed_half = static_cast<short>(HIWORD(lp)) < client.bottom / 2 ? -1 : 1;
        _invalidate();
        break;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        _pressed_half = 0;
        _invalidate();
        break;
    default:
        break;
    }
    return _next(msg, wp, lp);
}

void SpinArrows::_draw(HDC dc, const RECT& client) {
    FillRect(dc, &client, _theme.brush(theme::PANEL));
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
        const theme::Color ink = !IsWindowEnabled(_hwnd) ? theme::DISABLED_BUTTON.ink
                                 : _pressed_half == part ? theme::INK
                                                         : theme::INK2;
        SelectGuard fill(dc, _theme.brush(ink));
        Polygon(dc, triangle, 3);
    }
}

SpinBox::SpinBox(const ChildPlace& entry, const ChildPlace& arrows, Theme& theme, const Entry::Args& args,
                 SpinRange range)
    : _entry(entry, theme, args), _arrows(arrows, theme, _entry, range) {}

}  // namespace quorvel::ui
