#pragma once
// One line of text in a theme font, with every character the font lacks (▶ is missing from many
// faces) taken from the first fallback face that has it, so that no text shows an empty box.
#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gdi_win32.h"

namespace quorvel::ui {

class TextPainter {
public:
    // The width of `text` as draw() would lay it out.
    int width(HDC dc, HFONT font, std::wstring_view text);
    // Its width and the font's line height.
    SIZE measure(HDC dc, HFONT font, std::wstring_view text);
    // `text` as it fits in `width`: whole, or cut after the last character that leaves room for an
    // ellipsis, which ends it.
    std::wstring fitted(HDC dc, HFONT font, std::wstring_view text, int width);
    // Draws `text` in `color` on a transparent background, vertically centred in `rect`, from its
    // left edge or centred (`center`). A text too wide for `rect` ends in an ellipsis.
    void draw(HDC dc, HFONT font, std::wstring_view text, const RECT& rect, bool center, COLORREF color);
    // Fallback fonts follow the theme fonts' sizes; forget them when those change.
    void forget_fonts() { _fallbacks.clear(); }

private:
    struct Run {
        HFONT font;
        std::wstring_view text;
        int width;
        // Each character's advance as measured, so that drawing takes exactly the measured width.
        std::vector<INT> advances;
    };
    // `piece` as one run in `font`, which is selected in `dc`.
    static Run _run(HDC dc, HFONT font, std::wstring_view piece);
    std::vector<Run> _runs(HDC dc, HFONT font, std::wstring_view text);
    const std::vector<UniqueFont>& _fallbacks_for(HFONT font);

    std::map<HFONT, std::vector<UniqueFont>> _fallbacks;
};

}  // namespace quorvel::ui
