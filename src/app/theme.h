#pragma once
// The colours and fonts every widget takes its look from.
#include <cstdint>

#include "model/messages.h"

namespace quorvel::theme {

// Colours in GDI's COLORREF order (0x00BBGGRR), written as the familiar 0xRRGGBB, so that painting
// never parses anything.
using Color = std::uint32_t;
constexpr Color rgb(std::uint32_t hex) {
    return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}
static_assert(rgb(0x123456) == 0x563412, "red in the low byte, as GDI reads it");

inline constexpr Color BG = rgb(0x041A34);
inline constexpr Color PANEL = rgb(0x082C55);
inline constexpr Color LINE = rgb(0x134A86);
inline constexpr Color INK = rgb(0xEAF3FD);
inline constexpr Color INK2 = rgb(0xA9C6E8);
inline constexpr Color INK3 = rgb(0x7093BC);
inline constexpr Color BLUE = rgb(0x1A6FD4);
inline constexpr Color CYAN = rgb(0x3B93E8);
inline constexpr Color AMBER = rgb(0xFFB020);
inline constexpr Color RED = rgb(0xFF6B6B);
inline constexpr Color GREEN = rgb(0x34D399);
inline constexpr Color SECONDARY = rgb(0x123A63);  // Stop, Save, Load, Clear
inline constexpr Color FOOTER2 = rgb(0x4E6E96);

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

}  // namespace quorvel::theme
