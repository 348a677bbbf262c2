/*
 * Draws a system trackbar flat and moves its thumb itself, while the trackbar stays the holder of
 * the position, counted in whole steps from zero. Mouse presses and captured moves go through
 * _drag, which turns pixels into a position, stores it in the trackbar and calls scrolled(). That
 * method compares it with _last_pos and passes a change on to on_change, converted back to a
 * value.
 */
#include "ui/slider_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "ui/paint_win32.h"
#include "ui/theme.h"

namespace quorvel::ui {

namespace {

constexpr int SLIDER_MIN_WIDTH = 100;
constexpr int SLIDER_HEIGHT = 22;
constexpr int THUMB_WIDTH = 20;
constexpr int THUMB_INSET = 2;

}  // namespace

namespace {

// Rounds rather than truncates, since a product can land just under a whole step: 0.29 * 100 is
// 28.999..., which gives 29, not 28.
int steps(double value, int steps_per_unit) { return static_cast<int>(std::lround(value * steps_per_unit)); }

}  // namespace

Slider::Slider(const ChildPlace& place, Theme& theme, const Args& args)
    : Control(place, theme, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | TBS_BOTH | WS_TABSTOP, FontId::mono),
      _steps_per_unit(args.steps_per_unit),
      _min(steps(args.min, args.steps_per_unit)),
      _max(steps(args.max, args.steps_per_unit)) {
    SendMessageW(_hwnd, TBM_SETRANGEMIN, FALSE, _min);
    SendMessageW(_hwnd, TBM_SETRANGEMAX, FALSE, _max);
    SendMessageW(_hwnd, TBM_SETLINESIZE, 0, 1);
    SendMessageW(_hwnd, TBM_SETPAGESIZE, 0, _steps_per_unit);
    // Clamped to the trackbar's range, so that a first scrolled() without movement finds no change
    // to report.
    _last_pos = std::clamp(steps(args.value, _steps_per_unit), _min, _max);
    SendMessageW(_hwnd, TBM_SETPOS, TRUE, _last_pos);
}

int Slider::_thumb_left(int pos, int travel) const {
    return MulDiv(std::clamp(pos, _min, _max) - _min, std::max(0, travel), _max - _min);
}

// With positions 0 to 10 over 80 pixels, a left edge of 43 gives 43 * 10 / 80 = 5.4, rounded to 5,
// which _thumb_left puts back at 40: the thumb snaps to whole steps. The early return also keeps
// the division from zero travel.
int Slider::_pos_at(int left, int travel) const {
    if (travel <= 0) return _min;
    return _min + MulDiv(std::clamp(left, 0, travel), _max - _min, travel);
}

Size Slider::measure(Theme& theme) { return {SLIDER_MIN_WIDTH, theme.scaled(SLIDER_HEIGHT)}; }

Size Slider::natural() { return measure(_theme); }

// The trackbar asks for its background before its own painting covers it.
HBRUSH Slider::background(HDC) { return _theme.brush(theme::BG); }

int Slider::_pos() const { return static_cast<int>(SendMessageW(_hwnd, TBM_GETPOS, 0, 0)); }

int Slider::_thumb_width() const { return _theme.scaled(THUMB_WIDTH); }

double Slider::value() const { return static_cast<double>(_pos()) / _steps_per_unit; }

void Slider::scrolled() {
    _invalidate();
    const int now = _pos();
    if (now == _last_pos) return;
    _last_pos = now;
    if (on_change) on_change(value());
}

LRESULT Slider::_handle(UINT msg, WPARAM wp, LPARAM lp) {
    _follow_hover(msg);
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paint_message(_hwnd, msg, wp, [&](HDC dc, const RECT& client) { _draw(dc, client); });
    // The mouse is handled here, for a thumb wide enough to take hold of.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(_hwnd);
        SetCapture(_hwnd);
        // The cast keeps the sign: with the mouse captured, a pointer 5 pixels left of the window
        // would read as 65531 in a plain word.
        _drag(static_cast<short>(LOWORD(lp)), true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == _hwnd) _drag(static_cast<short>(LOWORD(lp)), false);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == _hwnd) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        _invalidate();
        break;
    default:
        break;
    }
    return _next(msg, wp, lp);
}

void Slider::_draw(HDC dc, const RECT& client) {
    // The trough runs the full width; the thumb sits inside it.
    FillRect(dc, &client, _theme.brush(theme::BG));
    const int thumb = _thumb_width();
    const int left = client.left + _thumb_left(_pos(), client.right - client.left - thumb);
    const RECT knob{left, client.top + THUMB_INSET, left + thumb, client.bottom - THUMB_INSET};
    const bool active = _hover || GetCapture() == _hwnd;
    FillRect(dc, &knob, _theme.brush(active ? theme::CYAN : theme::PANEL));
    // PANEL on BG alone is hard to see; the edge keeps the thumb in sight at rest.
    FrameRect(dc, &knob, _theme.brush(theme::INK3));
    if (_focus_cue_shown()) _theme.draw_focus_ring(dc, client, theme::FOCUS);
}

void Slider::_drag(int x, bool first) {
    RECT client;
    GetClientRect(_hwnd, &client);
    const int thumb = _thumb_width();
    const int travel = client.right - client.left - thumb;
    if (first) {
        // Grabbed on the thumb it keeps its hold; elsewhere the thumb jumps under the pointer.
        const int left = _thumb_left(_pos(), travel);
        // With the thumb at 40 and 20 wide, a press at 45 holds it at 5, so moving to 50 puts its
        // edge at 45; a press at 100 holds its middle and puts the edge at 90.
        _grab = x >= left && x < left + thumb ? x - left : thumb / 2;
    }
    SendMessageW(_hwnd, TBM_SETPOS, TRUE, _pos_at(x - _grab, travel));
    // TBM_SETPOS sends no scroll notification, so the change is reported from here.
    scrolled();
}

}  // namespace quorvel::ui
