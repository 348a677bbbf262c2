#pragma once
// One recorded mouse action.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

// A pointer move, a wheel step, then each button's press and release in the order of Button: the
// functions below count on that order. The file's codes ("mv", "ld", ...) are in event.cpp's table.
enum class Kind : std::uint8_t {
    move,
    wheel,
    left_down,
    left_up,
    right_down,
    right_up,
    middle_down,
    middle_up,
    x1_down,
    x1_up,
    x2_down,
    x2_up,
};

enum class Button : std::uint8_t { left, right, middle, x1, x2 };

std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);
bool is_press(Kind kind);
bool is_release(Kind kind);
// The button of a press or release; nothing for a move or a wheel step.
std::optional<Button> button_of(Kind kind);
Kind release_of(Button button);
// The button's part of the file's codes: "l" of "ld" and "lu".
std::string_view button_code(Button button);

struct Event {
    double t = 0.0;
    Kind kind = Kind::move;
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
