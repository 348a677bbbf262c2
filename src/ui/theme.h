#pragma once
// The colours and fonts every widget takes its look from. What they mean to the program (a tone's
// colour) is the program's: app/look.h.
#include <cstddef>
#include <cstdint>

namespace quorvel::ui {

// The theme's fonts, by what they are for; the Win32 theme makes one of each at its dpi.
enum class FontId { normal, bold, mono, title, heading, footer };
inline constexpr std::size_t FONT_COUNT = 6;

}  // namespace quorvel::ui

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

// A button's text on its fill.
struct ButtonColors {
    Color ink;
    Color fill;
};

// A button that cannot act now: its text dim on the panel's own fill, inside a line, so that it is
// still there to be read but plainly not to be pressed.
inline constexpr ButtonColors DISABLED_BUTTON{INK3, PANEL};
inline constexpr Color DISABLED_EDGE = LINE;

// The keyboard focus: a ring FOCUS_RING pixels wide at 96 dpi, scaled with the dpi, in FOCUS on the
// panels; on a button in the button's own ink, which its fill always sets off.
inline constexpr int FOCUS_RING = 2;
inline constexpr Color FOCUS = CYAN;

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

}  // namespace quorvel::ui::theme
