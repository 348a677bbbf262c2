#include "ui/label_win32.h"

#include "ui/paint_win32.h"

namespace quorvel::ui {

Label::Label(HWND parent, int id, Theme& theme, std::wstring_view text, LabelStyle style)
    : Control(parent, id, theme, L"STATIC", text, SS_OWNERDRAW | SS_NOPREFIX, style.font), _style(style) {}

Size Label::natural() {
    // Room for the antialiased edge of the last glyph.
    const int w = _style.chars ? _style.chars * _theme.zero_width(_font) : _theme.text_width(_font, window_text(_hwnd)) + 2;
    return {w, _theme.line_height(_font)};
}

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
