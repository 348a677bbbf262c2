#pragma once
// Turning one low-level hook message into an event: pure, so every message is table-tested.
// Not for files that include <windows.h>, whose macros carry the same names.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "model/event.h"
#include "win/os.h"

namespace quorvel {

inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr std::uint32_t WM_XBUTTONUP = 0x020C;

// The shortest gap between two recorded moves: 120 per second is smooth enough to replay a drag.
inline constexpr double MOVE_MIN_GAP = 1.0 / 120.0;

inline constexpr std::array<std::pair<std::uint32_t, Kind>, 6> WM_TO_EVENT{{
    {WM_LBUTTONDOWN, Kind::ld},
    {WM_LBUTTONUP, Kind::lu},
    {WM_RBUTTONDOWN, Kind::rd},
    {WM_RBUTTONUP, Kind::ru},
    {WM_MBUTTONDOWN, Kind::md},
    {WM_MBUTTONUP, Kind::mu},
}};

// The event for `message` at `t` seconds (unrounded) since the recording began, or nothing for a
// message that is not recorded or a move that comes sooner than MOVE_MIN_GAP after `last_move`,
// the unrounded time of the last recorded move, which a recorded move updates.
std::optional<Event> translate(std::uint32_t message, Point pt, std::uint32_t mouseData, double t,
                               double& last_move);

}  // namespace quorvel
