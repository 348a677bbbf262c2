#include "ui/label_win32.h"

#include "ui/paint_win32.h"

namespace quorvel::ui {

Label::Label(const ChildPlace& place, Theme& theme, std::wstring_view text, LabelStyle style)
    : Control(place, theme, L"STATIC", text, SS_OWNERDRAW | SS_NOPREFIX, style.font), _style(style) {}

Size Label::measure(Theme& theme, std::wstring_view text, const LabelStyle& style) {
    // Room for the antialiased edge of the last glyph.
    const int w = style.chars ? style.chars * theme.zero_width(style.font) : theme.text_width(style.font, text) + 2;
    return {w, theme.line_height(style.font)};
}

Size Label::natural() { return measure(_theme, window_text(_hwnd), _style); }

void Label::draw_item(const DRAWITEMSTRUCT& item) {
    const std::wstring text = window_text(_hwnd);
    draw_buffered(item.hDC, item.rcItem, [&](HDC dc, const RECT& rect) {
        FillRect(dc, &rect, _theme.brush(_style.fill));
        _theme.text().draw(dc, _theme.font(_font), text, rect, _style.center, _style.ink);
    });
}

void Label::set_ink(COLORREF ink) {
    _style.ink = ink;
    _invalidate();
}

}  // namespace quorvel::ui
