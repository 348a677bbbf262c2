#include "ui/number_text.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <limits>
#include <string>
#include <system_error>

#include <fast_float/fast_float.h>

namespace quorvel::ui {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The blanks Python's str.strip() removes: Unicode white space, as a paste from a web page or a
// word processor brings (no-break spaces, ideographic spaces), not only ASCII ones.
bool is_blank(char32_t c) {
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || (c >= 0x2000 && c <= 0x200A);
    }
}

// The length of the UTF-8 sequence at the front (back) of s when it is a blank, else 0. The
// blanks beyond ASCII are all two or three bytes long.
std::size_t blank_at_front(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) < 0x80) return is_blank(b(0)) ? 1 : 0;
    if (s.size() >= 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
        return is_blank(((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu)) ? 2 : 0;
    if (s.size() >= 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return is_blank(((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu)) ? 3 : 0;
    return 0;
}

std::size_t blank_at_back(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
        if (blank_at_front(s.substr(s.size() - n)) == n) return n;
    return 0;
}

std::string_view trim(std::string_view s) {
    while (std::size_t n = blank_at_front(s)) s.remove_prefix(n);
    while (std::size_t n = blank_at_back(s)) s.remove_suffix(n);
    return s;
}

// Skips a run of digits from `i`; returns how many there were.
std::size_t skip_digits(std::string_view s, std::size_t& i) {
    std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return i - start;
}

// Removes a leading sign; true when it was a minus.
bool take_sign(std::string_view& s) {
    if (s.empty() || (s.front() != '+' && s.front() != '-')) return false;
    bool negative = s.front() == '-';
    s.remove_prefix(1);
    return negative;
}

}  // namespace

std::optional<std::int64_t> parse_whole(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = take_sign(s);
    std::size_t i = 0;
    if (skip_digits(s, i) == 0 || i != s.size()) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    (void)end;
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    if (ec == std::errc::result_out_of_range || magnitude > static_cast<std::uint64_t>(MAX))
        return negative ? std::numeric_limits<std::int64_t>::min() : MAX;
    auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

std::optional<double> parse_decimal(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = take_sign(s);
    // Checked by hand because from_chars would also take "inf", "nan" and hexadecimal forms.
    std::size_t i = 0;
    std::size_t digits = skip_digits(s, i);
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += skip_digits(s, i);
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (skip_digits(s, i) == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // Correctly rounded; beyond the range it is infinite or zero, as strtod has it.
    double value = 0.0;
    if (fast_float::from_chars(s.data(), s.data() + s.size(), value).ec != std::errc()) return std::nullopt;
    value = std::min(value, DBL_MAX);
    return negative ? -value : value;
}

}  // namespace quorvel::ui
