#include "app/slider_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "app/paint_win32.h"
#include "app/theme.h"

namespace quorvel::ui {

namespace {

constexpr int SLIDER_MIN_WIDTH = 100;
constexpr int SLIDER_HEIGHT = 22;
constexpr int THUMB_WIDTH = 20;
constexpr int THUMB_INSET = 2;

// Where the thumb's left edge sits for a position, over `travel` pixels, and back.
int thumb_left(int pos, int travel) {
    return MulDiv(std::clamp(pos, SLIDER_MIN, SLIDER_MAX) - SLIDER_MIN, std::max(0, travel), SLIDER_MAX - SLIDER_MIN);
}
int pos_at(int left, int travel) {
    if (travel <= 0) return SLIDER_MIN;
    return SLIDER_MIN + MulDiv(std::clamp(left, 0, travel), SLIDER_MAX - SLIDER_MIN, travel);
}

}  // namespace

Slider::Slider(HWND parent, int id, Theme& theme, double value)
    : Control(parent, id, theme, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | TBS_BOTH | WS_TABSTOP, FontId::mono) {
    SendMessageW(hwnd_, TBM_SETRANGEMIN, FALSE, SLIDER_MIN);
    SendMessageW(hwnd_, TBM_SETRANGEMAX, FALSE, SLIDER_MAX);
    SendMessageW(hwnd_, TBM_SETLINESIZE, 0, 1);
    SendMessageW(hwnd_, TBM_SETPAGESIZE, 0, SLIDER_STEPS_PER_UNIT);
    last_pos_ = static_cast<int>(value * SLIDER_STEPS_PER_UNIT + 0.5);
    SendMessageW(hwnd_, TBM_SETPOS, TRUE, last_pos_);
}

Size Slider::natural() { return {SLIDER_MIN_WIDTH, theme_.scaled(SLIDER_HEIGHT)}; }

// The trackbar asks for its background before its own painting covers it.
HBRUSH Slider::background(HDC) { return theme_.brush(theme::BG); }

int Slider::pos() const { return static_cast<int>(SendMessageW(hwnd_, TBM_GETPOS, 0, 0)); }

int Slider::thumb_width() const { return theme_.scaled(THUMB_WIDTH); }

double Slider::value() const { return static_cast<double>(pos()) / SLIDER_STEPS_PER_UNIT; }

void Slider::scrolled() {
    invalidate();
    const int now = pos();
    if (now == last_pos_) return;
    last_pos_ = now;
    if (on_change) on_change(value());
}

LRESULT Slider::handle(UINT msg, WPARAM wp, LPARAM lp) {
    follow_hover(msg);
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paint_message(hwnd_, msg, wp, [&](HDC dc, const RECT& client) { draw(dc, client); });
    // The mouse is handled here, for a thumb wide enough to take hold of.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd_);
        SetCapture(hwnd_);
        drag(static_cast<short>(LOWORD(lp)), true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd_) drag(static_cast<short>(LOWORD(lp)), false);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd_) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        invalidate();
        break;
    default:
        break;
    }
    return next(msg, wp, lp);
}

void Slider::draw(HDC dc, const RECT& client) {
    // The trough runs the full width; the thumb sits inside it.
    FillRect(dc, &client, theme_.brush(theme::BG));
    const int thumb = thumb_width();
    const int left = client.left + thumb_left(pos(), client.right - client.left - thumb);
    const RECT knob{left, client.top + THUMB_INSET, left + thumb, client.bottom - THUMB_INSET};
    const bool active = hover_ || GetCapture() == hwnd_;
    FillRect(dc, &knob, theme_.brush(active ? theme::CYAN : theme::PANEL));
    // PANEL on BG alone is hard to see; the edge keeps the thumb in sight at rest.
    FrameRect(dc, &knob, theme_.brush(theme::INK3));
    if (focus_cue_shown()) {
        RECT focus = client;
        DrawFocusRect(dc, &focus);
    }
}

void Slider::drag(int x, bool first) {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int thumb = thumb_width();
    const int travel = client.right - client.left - thumb;
    if (first) {
        // Grabbed on the thumb it keeps its hold; elsewhere the thumb jumps under the pointer.
        const int left = thumb_left(pos(), travel);
        grab_ = x >= left && x < left + thumb ? x - left : thumb / 2;
    }
    SendMessageW(hwnd_, TBM_SETPOS, TRUE, pos_at(x - grab_, travel));
    scrolled();
}

}  // namespace quorvel::ui
