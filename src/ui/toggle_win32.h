#pragma once
// A check box or a radio button in the theme: the mark on the entry background, the text brighter
// while the pointer is over it.
#include <functional>

#include "ui/control_win32.h"

namespace quorvel::ui {

enum class ToggleKind { check, radio };

class Toggle final : public Control {
public:
    struct Args {
        ToggleKind kind = ToggleKind::check;
        std::wstring_view text{};
        bool checked = false;
    };
    Toggle(const ChildPlace& place, Theme& theme, const Args& args);
    static Size measure(Theme& theme, const Args& args);
    Size natural() override;
    void draw_item(const DRAWITEMSTRUCT& item) override;
    void command(WORD code) override;

    bool checked() const { return _checked; }
    void set_checked(bool checked);

    // A click: a check box has already turned over; a radio button has chosen itself.
    std::function<void()> on_click;

private:
    LRESULT _handle(UINT msg, WPARAM wp, LPARAM lp) override;
    void _draw(HDC dc, const RECT& rect, bool cue);

    ToggleKind _kind;
    bool _checked;
};

}  // namespace quorvel::ui
