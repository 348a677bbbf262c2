#include "ui/text_draw_win32.h"

#include <algorithm>
#include <cwchar>

namespace quorvel::ui {

namespace {

// Faces that hold the geometric shapes; whichever of them the system has is asked in this order.
constexpr const wchar_t* FALLBACK_FACES[] = {L"Segoe UI Symbol", L"DejaVu Sans", L"Arial Unicode MS",
                                             L"Lucida Sans Unicode", L"Noto Sans Mono"};
constexpr WORD NO_GLYPH = 0xFFFF;

bool has_glyph(HDC dc, HFONT font, wchar_t c) {
    SelectGuard keep(dc, font);
    WORD glyph = NO_GLYPH;
    return GetGlyphIndicesW(dc, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR && glyph != NO_GLYPH;
}

}  // namespace

const std::vector<UniqueFont>& TextPainter::_fallbacks_for(HFONT font) {
    auto found = _fallbacks.find(font);
    if (found != _fallbacks.end()) return found->second;
    LOGFONTW base{};
    GetObjectW(font, sizeof base, &base);
    std::vector<UniqueFont> fonts;
    for (const wchar_t* face : FALLBACK_FACES) {
        LOGFONTW logfont = base;
        std::wcsncpy(logfont.lfFaceName, face, LF_FACESIZE - 1);
        logfont.lfFaceName[LF_FACESIZE - 1] = L'\0';
        logfont.lfPitchAndFamily = DEFAULT_PITCH;
        fonts.emplace_back(CreateFontIndirectW(&logfont));
    }
    return _fallbacks.emplace(font, std::move(fonts)).first->second;
}

TextPainter::Run TextPainter::_run(HDC dc, HFONT font, std::wstring_view piece) {
    SIZE size{};
    std::vector<INT> ends(piece.size(), 0);
    GetTextExtentExPointW(dc, piece.data(), static_cast<int>(piece.size()), 0, nullptr, ends.data(), &size);
    std::vector<INT> advances(piece.size(), 0);
    for (std::size_t k = 0; k < piece.size(); ++k) advances[k] = ends[k] - (k ? ends[k - 1] : 0);
    return {font, piece, static_cast<int>(size.cx), std::move(advances)};
}

std::vector<TextPainter::Run> TextPainter::_runs(HDC dc, HFONT font, std::wstring_view text) {
    std::vector<Run> parts;
    if (text.empty()) return parts;
    std::vector<HFONT> chosen(text.size(), font);
    std::vector<WORD> glyphs(text.size(), 0);
    {
        SelectGuard keep(dc, font);
        if (GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
            glyphs.assign(text.size(), 0);  // no answer: draw everything in the font itself
        // The font has every character, as it has for nearly every text: one run, measured while
        // the font is still selected.
        if (std::find(glyphs.begin(), glyphs.end(), NO_GLYPH) == glyphs.end()) {
            parts.push_back(_run(dc, font, text));
            return parts;
        }
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (glyphs[i] != NO_GLYPH) continue;
        for (const UniqueFont& fallback : _fallbacks_for(font)) {
            if (fallback && has_glyph(dc, fallback.get(), text[i])) {
                chosen[i] = fallback.get();
                break;
            }
        }
    }
    std::size_t start = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i < text.size() && chosen[i] == chosen[start]) continue;
        SelectGuard keep(dc, chosen[start]);
        parts.push_back(_run(dc, chosen[start], text.substr(start, i - start)));
        start = i;
    }
    return parts;
}

int TextPainter::width(HDC dc, HFONT font, std::wstring_view text) {
    int total = 0;
    for (const Run& run : _runs(dc, font, text)) total += run.width;
    return total;
}

SIZE TextPainter::measure(HDC dc, HFONT font, std::wstring_view text) {
    SIZE size{width(dc, font, text), 0};
    SelectGuard keep(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    size.cy = metrics.tmHeight;
    return size;
}

std::wstring TextPainter::fitted(HDC dc, HFONT font, std::wstring_view text, int width) {
    const std::vector<Run> parts = _runs(dc, font, text);
    int total = 0;
    for (const Run& run : parts) total += run.width;
    if (total <= width) return std::wstring(text);
    constexpr std::wstring_view ELLIPSIS = L"\u2026";
    const int room = width - this->width(dc, font, ELLIPSIS);
    std::vector<INT> advances;  // every character's, in the order of the text
    for (const Run& run : parts) advances.insert(advances.end(), run.advances.begin(), run.advances.end());
    std::size_t kept = 0;
    for (int used = 0; kept < advances.size() && used + advances[kept] <= room; ++kept) used += advances[kept];
    // Never half of a surrogate pair, nor a blank before the ellipsis.
    if (kept > 0 && IS_HIGH_SURROGATE(text[kept - 1])) --kept;
    while (kept > 0 && text[kept - 1] == L' ') --kept;
    return std::wstring(text.substr(0, kept)) + std::wstring(ELLIPSIS);
}

void TextPainter::draw(HDC dc, HFONT font, std::wstring_view whole, const RECT& rect, bool center, COLORREF color) {
    const std::wstring text = fitted(dc, font, whole, rect.right - rect.left);
    const std::vector<Run> parts = _runs(dc, font, text);
    int total = 0;
    for (const Run& run : parts) total += run.width;
    TEXTMETRICW metrics{};
    {
        SelectGuard keep(dc, font);
        GetTextMetricsW(dc, &metrics);
    }
    int x = center ? rect.left + (rect.right - rect.left - total) / 2 : rect.left;
    // One baseline for every run, whatever font each comes from.
    const int baseline = rect.top + (rect.bottom - rect.top - metrics.tmHeight) / 2 + metrics.tmAscent;
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    const UINT old_align = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    for (const Run& run : parts) {
        SelectGuard keep(dc, run.font);
        ExtTextOutW(dc, x, baseline, ETO_CLIPPED, &rect, run.text.data(), static_cast<UINT>(run.text.size()),
                    run.advances.data());
        x += run.width;
    }
    SetTextAlign(dc, old_align);
}

}  // namespace quorvel::ui
