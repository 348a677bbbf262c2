#include "ui/theme_win32.h"

#include <string_view>

#include "ui/theme.h"
#include "win/dpi_win32.h"

namespace quorvel::ui {

namespace {

const theme::Font& theme_font(FontId id) {
    switch (id) {
    case FontId::normal: return theme::FONT;
    case FontId::bold: return theme::FONT_B;
    case FontId::mono: return theme::FONT_MONO;
    case FontId::title: return theme::FONT_TITLE;
    case FontId::heading: return theme::FONT_HEADING;
    case FontId::footer: return theme::FONT_FOOTER;
    }
    return theme::FONT;
}

}  // namespace

Theme::Theme(UINT dpi) { set_dpi(dpi); }

void Theme::set_dpi(UINT dpi) {
    _dpi = dpi ? dpi : DEFAULT_DPI;
    const HDC dc = _measuring.get();
    for (std::size_t i = 0; i < FONT_COUNT; ++i) {
        const theme::Font& f = theme_font(static_cast<FontId>(i));
        const bool mono = std::string_view(f.face) == "Consolas";
        // The pitch and family steer the system's choice where the face itself is missing.
        UniqueFont font(CreateFontW(-font_pixels(f.points, _dpi), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    static_cast<BYTE>(mono ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS),
                                    widen(f.face).c_str()));
        SelectGuard keep(dc, font.get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        _line[i] = metrics.tmHeight;
        SIZE size{};
        GetTextExtentPoint32W(dc, L"0", 1, &size);
        _zero[i] = size.cx;
        // The old font stays alive until every control has been given the new one.
        _old_fonts[i] = std::move(_fonts[i]);
        _fonts[i] = std::move(font);
    }
    _text.forget_fonts();
}

void Theme::release_old_fonts() {
    for (UniqueFont& font : _old_fonts) font.reset();
}

int Theme::scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(_dpi), DEFAULT_DPI); }

void Theme::draw_focus_ring(HDC dc, RECT around, COLORREF color) {
    // A dotted one-pixel line, the system's, is lost on these dark fills and stays one pixel at any dpi.
    for (int i = scaled(theme::FOCUS_RING); i > 0 && around.right > around.left && around.bottom > around.top; --i) {
        FrameRect(dc, &around, brush(color));
        InflateRect(&around, -1, -1);
    }
}

HBRUSH Theme::brush(COLORREF c) {
    auto found = _brushes.find(c);
    if (found == _brushes.end()) found = _brushes.emplace(c, UniqueBrush(CreateSolidBrush(c))).first;
    return found->second.get();
}

int Theme::text_width(FontId id, std::wstring_view text) {
    return _text.width(_measuring.get(), font(id), text);
}

}  // namespace quorvel::ui
