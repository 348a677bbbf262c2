#include "app/label_win32.h"

#include "app/paint_win32.h"

namespace quorvel::ui {

Label::Label(HWND parent, int id, Theme& theme, std::wstring_view text, LabelStyle style)
    : Control(parent, id, theme, L"STATIC", text, SS_OWNERDRAW | SS_NOPREFIX, style.font), style_(style) {}

Size Label::natural() {
    // Room for the antialiased edge of the last glyph.
    const int w = style_.chars ? style_.chars * theme_.zero_width(font_) : theme_.text_width(font_, window_text(hwnd_)) + 2;
    return {w, theme_.line_height(font_)};
}

void Label::draw_item(const DRAWITEMSTRUCT& item) {
    const std::wstring text = window_text(hwnd_);
    draw_buffered(item.hDC, item.rcItem, [&](HDC dc, const RECT& rect) {
        FillRect(dc, &rect, theme_.brush(style_.fill));
        theme_.text().draw(dc, theme_.font(font_), text, rect, style_.center, style_.ink);
    });
}

void Label::set_ink(COLORREF ink) {
    style_.ink = ink;
    invalidate();
}

}  // namespace quorvel::ui
