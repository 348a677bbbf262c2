#pragma once
// The speed slider: a trackbar that keeps the keys, the wheel and the position, drawn as a flat
// trough with a thumb wide enough to take hold of. The thumb lights up while the pointer is over it
// or drags it.
#include <functional>

#include "ui/control_win32.h"

namespace quorvel::ui {

// The slider moves in whole steps of 0.05 between 0.25 and 20.0.
inline constexpr int SLIDER_STEPS_PER_UNIT = 20;
inline constexpr int SLIDER_MIN = 5;
inline constexpr int SLIDER_MAX = 400;

class Slider final : public Control {
public:
    Slider(HWND parent, int id, Theme& theme, double value);
    Size natural() override;
    HBRUSH background(HDC dc) override;
    void scrolled() override;

    double value() const;
    std::function<void(double)> on_change;

private:
    LRESULT _handle(UINT msg, WPARAM wp, LPARAM lp) override;
    void _draw(HDC dc, const RECT& client);
    void _drag(int x, bool first);
    int _pos() const;
    int _thumb_width() const;

    int _grab = 0;  // where on the thumb the pointer holds it
    int _last_pos = 0;
};

}  // namespace quorvel::ui
