#pragma once
// A flat push button in the theme: the same colours pressed, hovered or focused, a hand over it,
// and a click for every press, however quick the one before it was.
#include <functional>

#include "ui/control_win32.h"

namespace quorvel::ui {

class ThemedButton final : public Control {
public:
    struct Args {
        std::wstring_view text{};
        COLORREF ink = 0;
        COLORREF fill = 0;
        int chars = 0;  // width in "0"s of its font
    };
    ThemedButton(const ChildPlace& place, Theme& theme, const Args& args);
    static Size measure(Theme& theme, const Args& args);
    Size natural() override;
    void draw_item(const DRAWITEMSTRUCT& item) override;
    void command(WORD code) override;
    bool set_cursor() override;
    void set_look(std::wstring_view text, COLORREF ink, COLORREF fill);

    std::function<void()> on_click;

private:
    LRESULT _handle(UINT msg, WPARAM wp, LPARAM lp) override;

    COLORREF _ink;
    COLORREF _fill;
    int _chars;
};

// A quick second click arrives as a double-click, which a button would drop: it is a press like
// the first. The message a button's class is to see; shared by every kind of button.
constexpr UINT press_on_double_click(UINT msg) { return msg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : msg; }

}  // namespace quorvel::ui
