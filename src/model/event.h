#pragma once
// One recorded mouse action.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

// Button kinds are a button code followed by 'd' (down) or 'u' (up).
enum class Kind : std::uint8_t { mv, wh, ld, lu, rd, ru, md, mu, x1d, x1u, x2d, x2u };

enum class Button : std::uint8_t { l, r, m, x1, x2 };

std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);
bool is_press(Kind kind);
bool is_release(Kind kind);
// The button code of a press or release; nothing for "mv" and "wh".
std::optional<Button> button_of(Kind kind);
std::string_view button_code(Button button);

struct Event {
    double t = 0.0;
    Kind kind = Kind::mv;
    // A file may hold null coordinates: such an event is sent without a position.
    bool has_pos = true;
    // A time read from a file as an integer is written back as one.
    bool t_is_int = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t data = 0;

    friend bool operator==(const Event&, const Event&) = default;
};
static_assert(sizeof(Event) <= 32, "an event must stay small: recordings reach millions of them");

inline Event make_event(double t, Kind kind, std::int32_t x, std::int32_t y, std::int32_t data = 0) {
    Event e;
    e.t = t;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.data = data;
    return e;
}

// The measured time rounded to the nearest multiple of 0.0001 of its exact value, ties to even.
double round_time(double seconds);

}  // namespace quorvel
