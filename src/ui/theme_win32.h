#pragma once
// The theme as GDI objects at one dpi: the fonts, a brush for each colour, the text painter and the
// font metrics every widget measures itself with. The window owns one and hands it to its widgets.
#include <windows.h>

#include <array>
#include <map>

#include "ui/gdi_win32.h"
#include "ui/text_draw_win32.h"
#include "ui/theme.h"

namespace quorvel::ui {

class Theme {
public:
    // At `dpi`; no window is needed, so the layout can be measured before any exists.
    explicit Theme(UINT dpi);

    // Makes the fonts for `dpi`. The previous fonts live on until release_old_fonts(), once every
    // control has the new ones.
    void set_dpi(UINT dpi);
    void release_old_fonts();

    UINT dpi() const { return _dpi; }
    // Pixels at 96 dpi as pixels at the theme's dpi.
    int scaled(int pixels) const;
    HFONT font(FontId id) const { return _fonts[_index(id)].get(); }
    int line_height(FontId id) const { return _line[_index(id)]; }
    int zero_width(FontId id) const { return _zero[_index(id)]; }
    HBRUSH brush(COLORREF color);
    // The focus ring just inside `around`, theme::FOCUS_RING pixels wide at this dpi.
    void draw_focus_ring(HDC dc, RECT around, COLORREF color);
    TextPainter& text() { return _text; }
    // The width `text` takes in `id`, as TextPainter draws it.
    int text_width(FontId id, std::wstring_view text);

private:
    static std::size_t _index(FontId id) { return static_cast<std::size_t>(id); }

    UINT _dpi = 96;
    std::array<UniqueFont, FONT_COUNT> _fonts;
    std::array<UniqueFont, FONT_COUNT> _old_fonts;
    std::array<int, FONT_COUNT> _line{};
    std::array<int, FONT_COUNT> _zero{};
    std::map<COLORREF, UniqueBrush> _brushes;
    TextPainter _text;
    // Fonts and texts are measured in a memory DC of the theme's own: a window's DC would be taken from
    // the window server for each text.
    UniqueMemoryDc _measuring{CreateCompatibleDC(nullptr)};
};

}  // namespace quorvel::ui
