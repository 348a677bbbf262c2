#pragma once
// A line of text in a theme font and colour on a flat background. Owner-drawn, so that characters
// missing from the font still show; the text stays readable from outside as the window text.
#include "ui/control_win32.h"

namespace quorvel::ui {

struct LabelStyle {
    FontId font = FontId::normal;
    COLORREF ink = 0;
    COLORREF fill = 0;
    int chars = 0;  // width in characters ("0" of its font); 0: as wide as its first text
    bool center = false;
};

class Label final : public Control {
public:
    Label(const ChildPlace& place, Theme& theme, std::wstring_view text, LabelStyle style);
    static Size measure(Theme& theme, std::wstring_view text, const LabelStyle& style);
    Size natural() override;
    void draw_item(const DRAWITEMSTRUCT& item) override;
    void set_ink(COLORREF ink);

private:
    LabelStyle _style;
};

}  // namespace quorvel::ui
