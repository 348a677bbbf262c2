#include "model/event.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/decimal.h"

namespace quorvel {

namespace {
// The file's codes, in the order of Kind and Button: a button's code followed by "d" (down) or "u" (up).
constexpr std::array<std::string_view, 12> KIND_NAMES = {"mv",  "wh",  "ld",  "lu",  "rd",  "ru",
                                                         "md",  "mu",  "x1d", "x1u", "x2d", "x2u"};
constexpr std::array<std::string_view, 5> BUTTON_CODES = {"l", "r", "m", "x1", "x2"};
}  // namespace

std::string_view kind_name(Kind kind) { return KIND_NAMES[static_cast<std::size_t>(kind)]; }

std::optional<Kind> kind_from_name(std::string_view name) {
    for (std::size_t i = 0; i < KIND_NAMES.size(); ++i)
        if (KIND_NAMES[i] == name) return static_cast<Kind>(i);
    return std::nullopt;
}

bool is_press(Kind kind) { return kind >= Kind::left_down && (static_cast<int>(kind) % 2 == 0); }
bool is_release(Kind kind) { return kind >= Kind::left_down && (static_cast<int>(kind) % 2 == 1); }

std::optional<Button> button_of(Kind kind) {
    if (kind < Kind::left_down) return std::nullopt;
    return static_cast<Button>((static_cast<int>(kind) - static_cast<int>(Kind::left_down)) / 2);
}

Kind release_of(Button button) {
    return static_cast<Kind>(static_cast<int>(Kind::left_up) + 2 * static_cast<int>(button));
}

std::string_view button_code(Button button) { return BUTTON_CODES[static_cast<std::size_t>(button)]; }

// In integer arithmetic: the hook rounds every event, and printing's tables, cold in the cache when
// the hook thread wakes, would cost microseconds there.
double round_time(double seconds) {
    if (!std::isfinite(seconds)) return seconds;
    // From 2^39 on, doubles lie more than 0.0001 apart: the nearest one to the rounded value is the
    // value itself, whose distance to it is at most 0.00005, under half the gap to its neighbours.
    if (std::fabs(seconds) >= 0x1p39) return seconds;
    // q < 2^53 and 10000 are exact, and a division rounds correctly: the double nearest q / 10000.
    const std::uint64_t q = *scaled_round(seconds, 10000);
    return std::copysign(static_cast<double>(q) / 10000.0, seconds);
}

}  // namespace quorvel
