#include "model/event.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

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

namespace {

// The same rule in integer arithmetic, for the times a recording has: the hook rounds every event,
// and printing's tables, cold in the cache when the hook thread wakes, cost microseconds there.
// Nothing when `seconds` is outside the range where the scaled value fits a double exactly.
std::optional<double> round_time_exactly(double seconds) {
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || std::fabs(seconds) >= 9.0e11) return std::nullopt;  // subnormal, or q >= 2^53
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased;  // |seconds| = m / 2^shift exactly
    if (shift <= 0) return seconds;   // an integer
    if (shift > 67) return std::copysign(0.0, seconds);  // m * 10000 < 2^67: below half of 0.0001
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 10000u;
    auto q = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    // q < 2^53 and 10000 are exact, and a division rounds correctly: the double nearest q / 10000.
    return std::copysign(static_cast<double>(q) / 10000.0, seconds);
}

}  // namespace

double round_time(double seconds) {
    if (!std::isfinite(seconds)) return seconds;
    if (auto fast = round_time_exactly(seconds)) return *fast;
    // Printing with four decimals rounds the exact binary value (ties to even), and reading the
    // decimal back gives the nearest double: exactly the rule, with none of the error that
    // scaling by 10000 introduces.
    char buf[400];
    auto printed = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 4);
    double rounded = 0.0;
    std::from_chars(buf, printed.ptr, rounded);
    return rounded;
}

}  // namespace quorvel
