#pragma once
// A one-line text field in the theme: INK on BG with a caret in INK. Its frame is the window's to
// paint (it lights up while the field has the focus), so the field tells when its focus changes.
#include <functional>
#include <string>

#include "ui/control_win32.h"

namespace quorvel::ui {

class Entry final : public Control {
public:
    struct Args {
        std::wstring_view text{};
        int chars = 0;  // width in "0"s of its font
    };
    Entry(const ChildPlace& place, Theme& theme, const Args& args);
    static Size measure(Theme& theme, const Args& args);
    Size natural() override;
    void command(WORD code) override;
    HBRUSH background(HDC dc) override;
    std::wstring text() const { return window_text(_hwnd); }

    std::function<void()> on_focus_change;

private:
    LRESULT _handle(UINT msg, WPARAM wp, LPARAM lp) override;
    void _show_ink_caret();

    int _chars;
    UniqueBitmap _caret;
};

}  // namespace quorvel::ui
