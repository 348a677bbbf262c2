#pragma once
// A whole number with arrows beside it. The text is the user's: typing may put anything there, the
// arrows only step a whole number within their range and never rewrite what was typed until used.
#include <string>
#include <string_view>

#include "ui/control_win32.h"
#include "ui/entry_win32.h"

namespace quorvel::ui {

// The arrows' range.
struct SpinRange {
    long long min = 0;
    long long max = 0;
};

// The arrows' step over a text that may hold anything: a whole number moves by `delta` within the
// range; anything else starts again from its minimum.
long long spin_step(std::wstring_view text, int delta, SpinRange range);

class SpinArrows final : public Control {
public:
    SpinArrows(const ChildPlace& place, Theme& theme, Entry& buddy, SpinRange range);
    static Size measure(Theme& theme);
    Size natural() override;
    bool notify(const NMHDR& header) override;

private:
    LRESULT _handle(UINT msg, WPARAM wp, LPARAM lp) override;
    void _draw(HDC dc, const RECT& client);

    Entry& _buddy;
    SpinRange _range;
    int _pressed_half = 0;  // -1 upper, 1 lower, 0 none
};

class SpinBox {
public:
    // Two controls, each made at its own place.
    SpinBox(const ChildPlace& entry, const ChildPlace& arrows, Theme& theme, const Entry::Args& args, SpinRange range);
    Entry& entry() { return _entry; }
    SpinArrows& arrows() { return _arrows; }
    std::wstring text() const { return _entry.text(); }

private:
    Entry _entry;
    SpinArrows _arrows;
};

}  // namespace quorvel::ui
