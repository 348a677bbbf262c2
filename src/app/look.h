#pragma once
// What the program's meanings look like in the toolkit's terms: its name, and the colours of each
// tone (the status line's text, a button's text on its fill). The core speaks in tones; only the
// window reads this.
#include "model/messages.h"
#include "ui/theme.h"

namespace quorvel {

inline constexpr char APP_NAME[] = "Quorvel";

constexpr ui::theme::Color status_ink(Tone tone) {
    using namespace ui::theme;
    switch (tone) {
    case Tone::idle: return INK3;
    case Tone::active: return RED;
    case Tone::warning: return AMBER;
    case Tone::success: return GREEN;
    }
    return INK3;
}

constexpr ui::theme::ButtonColors button_colors(Tone tone) {
    using namespace ui::theme;
    switch (tone) {
    case Tone::idle: return {INK, BLUE};
    case Tone::active: return {INK, RED};
    case Tone::warning: return {BG, AMBER};
    case Tone::success: return {BG, GREEN};
    }
    return {INK, BLUE};
}

}  // namespace quorvel
