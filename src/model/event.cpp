#include "model/event.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quorvel {

namespace {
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

bool is_press(Kind kind) { return kind >= Kind::ld && (static_cast<int>(kind) % 2 == 0); }
bool is_release(Kind kind) { return kind >= Kind::ld && (static_cast<int>(kind) % 2 == 1); }

std::optional<Button> button_of(Kind kind) {
    if (kind < Kind::ld) return std::nullopt;
    return static_cast<Button>((static_cast<int>(kind) - static_cast<int>(Kind::ld)) / 2);
}

std::string_view button_code(Button button) { return BUTTON_CODES[static_cast<std::size_t>(button)]; }

double round_time(double seconds) {
    if (!std::isfinite(seconds)) return seconds;
    // Printing with four decimals rounds the exact binary value (ties to even), and reading the
    // decimal back gives the nearest double: exactly the rule, with none of the error that
    // scaling by 10000 introduces.
    char buf[400];
    auto printed = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 4);
    double rounded = 0.0;
    std::from_chars(buf, printed.ptr, rounded);
    return rounded;
}

void Recording::assign(std::vector<Event> events) {
    events_ = std::move(events);
    clicks_ = 0;
    for (const Event& e : events_)
        if (is_press(e.kind)) ++clicks_;
}

}  // namespace quorvel
