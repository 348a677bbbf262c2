#pragma once
// The colours and fonts every widget takes its look from.
#include <cstdint>

#include "model/messages.h"

namespace quorvel::ui::theme {

// Colours in GDI's COLORREF order (0x00BBGGRR), written as the familiar 0xRRGGBB, so that painting
// never parses anything.
using Color = std::uint32_t;
constexpr Color rgb(std::uint32_t hex) {
    return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}
static_assert(rgb(0x123456) == 0x563412, "red in the low byte, as GDI reads it");

// One constant for each line of theme_colors.def (BG, PANEL, INK, ...), the list the icon's drawing
// script reads too.
#define THEME_COLOR(name, hex) inline constexpr Color name = rgb(hex);
#include "ui/theme_colors.def"
#undef THEME_COLOR

// How each tone looks: the status line's text, and a button's text on its fill.
constexpr Color status_ink(Tone tone) {
    switch (tone) {
    case Tone::idle: return INK3;
    case Tone::active: return RED;
    case Tone::warning: return AMBER;
    case Tone::success: return GREEN;
    }
    return INK3;
}

struct ButtonColors {
    Color ink;
    Color fill;
};
constexpr ButtonColors button_colors(Tone tone) {
    switch (tone) {
    case Tone::idle: return {INK, BLUE};
    case Tone::active: return {INK, RED};
    case Tone::warning: return {BG, AMBER};
    case Tone::success: return {BG, GREEN};
    }
    return {INK, BLUE};
}

struct Font {
    const char* face;
    int points;
    bool bold;
};
inline constexpr Font FONT{"Segoe UI", 9, false};
inline constexpr Font FONT_B{"Segoe UI", 9, true};
inline constexpr Font FONT_MONO{"Consolas", 9, false};
inline constexpr Font FONT_TITLE{"Segoe UI", 15, true};
inline constexpr Font FONT_HEADING{"Consolas", 8, true};
inline constexpr Font FONT_FOOTER{"Consolas", 8, false};

inline constexpr const char* APP_NAME = "Quorvel";

}  // namespace quorvel::ui::theme
