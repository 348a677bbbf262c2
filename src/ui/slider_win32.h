#pragma once
// The speed slider: a trackbar that keeps the keys, the wheel and the position, drawn as a flat
// trough with a thumb wide enough to take hold of. The thumb lights up while the pointer is over it
// or drags it.
#include <functional>

#include "ui/control_win32.h"

namespace quorvel::ui {

class Slider final : public Control {
public:
    // It moves in whole steps of 1/steps_per_unit between min and max.
    struct Args {
        double min = 0.0;
        double max = 1.0;
        int steps_per_unit = 1;
        double value = 0.0;
    };
    Slider(const ChildPlace& place, Theme& theme, const Args& args);
    static Size measure(Theme& theme);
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
    // Where the thumb's left edge sits for a position, over `travel` pixels, and back.
    int _thumb_left(int pos, int travel) const;
    int _pos_at(int left, int travel) const;

    int _steps_per_unit;
    int _min;  // positions: steps from zero
    int _max;
    int _grab = 0;  // where on the thumb the pointer holds it
    int _last_pos = 0;
};

}  // namespace quorvel::ui
