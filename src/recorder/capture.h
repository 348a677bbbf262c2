#pragma once
// Turning one low-level hook message into an event: pure, so every message is table-tested.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/event.h"
#include "os/os.h"

namespace quorvel {

// The hook's message numbers, which <windows.h> also defines as WM_* macros: in a namespace of their own
// the two cannot collide, whichever a file includes first.
namespace wm {
inline constexpr std::uint32_t MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t LBUTTONUP = 0x0202;
inline constexpr std::uint32_t RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t RBUTTONUP = 0x0205;
inline constexpr std::uint32_t MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t MBUTTONUP = 0x0208;
inline constexpr std::uint32_t MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t XBUTTONDOWN = 0x020B;
inline constexpr std::uint32_t XBUTTONUP = 0x020C;
}  // namespace wm

// The shortest gap between two recorded moves: 120 per second is smooth enough to replay a drag.
inline constexpr double MOVE_MIN_GAP = 1.0 / 120.0;

inline constexpr std::array<std::pair<std::uint32_t, Kind>, 6> WM_TO_EVENT{{
    {wm::LBUTTONDOWN, Kind::left_down},
    {wm::LBUTTONUP, Kind::left_up},
    {wm::RBUTTONDOWN, Kind::right_down},
    {wm::RBUTTONUP, Kind::right_up},
    {wm::MBUTTONDOWN, Kind::middle_down},
    {wm::MBUTTONUP, Kind::middle_up},
}};

// Leaves out of a recording what lands on the program's own windows: a click on Stop or Record that
// ends it, a click in one of its boxes. That is using the program, not part of the macro, and
// replayed it would stop the playback or start the program's commands. A press decides for its
// release, wherever that lands, so a kept press is never left held down and a left-out one leaves
// no release behind. Only presses, wheel steps and releases of presses not seen ask where they
// land: moves, the bulk of all input, never do.
class OwnInputFilter {
public:
    // True when `e` is kept; `on_own_window()` says whether it landed on one of our windows.
    template <class OnOwnWindow>
    bool keep(const Event& e, OnOwnWindow&& on_own_window) {
        if (e.kind == Kind::move) return true;
        const std::optional<Button> button = button_of(e.kind);
        if (!button) return !on_own_window();
        Press& press = _presses[static_cast<std::size_t>(*button)];
        if (is_press(e.kind)) {
            press = on_own_window() ? Press::left_out : Press::kept;
            return press == Press::kept;
        }
        const Press before = std::exchange(press, Press::none);
        return before == Press::none ? !on_own_window() : before == Press::kept;
    }
    // The buttons whose kept press has had no release yet, in the order of the Button enum.
    std::vector<Button> held() const {
        std::vector<Button> out;
        for (std::size_t i = 0; i < _presses.size(); ++i)
            if (_presses[i] == Press::kept) out.push_back(static_cast<Button>(i));
        return out;
    }

private:
    enum class Press : std::uint8_t { none, kept, left_out };
    std::array<Press, 5> _presses{};
};

// The event for `message` at `t` seconds (unrounded) since the recording began, or nothing for a
// message that is not recorded or a move that comes sooner than MOVE_MIN_GAP after `last_move`,
// the unrounded time of the last recorded move, which a recorded move updates.
std::optional<Event> translate(std::uint32_t message, Point pt, std::uint32_t mouseData, double t,
                               double& last_move);

}  // namespace quorvel
