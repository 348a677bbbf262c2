#pragma once
// The colours and fonts every widget takes its look from.
namespace quorvel::theme {

inline constexpr const char* BG = "#041A34";
inline constexpr const char* PANEL = "#082C55";
inline constexpr const char* LINE = "#134A86";
inline constexpr const char* INK = "#EAF3FD";
inline constexpr const char* INK2 = "#A9C6E8";
inline constexpr const char* INK3 = "#7093BC";
inline constexpr const char* BLUE = "#1A6FD4";
inline constexpr const char* CYAN = "#3B93E8";
inline constexpr const char* AMBER = "#FFB020";
inline constexpr const char* RED = "#FF6B6B";
inline constexpr const char* GREEN = "#34D399";
inline constexpr const char* SECONDARY = "#123A63";  // Stop, Save, Load, Clear
inline constexpr const char* FOOTER2 = "#4E6E96";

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
