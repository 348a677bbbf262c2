#pragma once
// Turning one low-level hook message into an event: pure, so every message is table-tested.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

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

// The event for `message` at `t` seconds (unrounded) since the recording began, or nothing for a
// message that is not recorded or a move that comes sooner than MOVE_MIN_GAP after `last_move`,
// the unrounded time of the last recorded move, which a recorded move updates.
std::optional<Event> translate(std::uint32_t message, Point pt, std::uint32_t mouseData, double t,
                               double& last_move);

}  // namespace quorvel
