#pragma once
// Every synthetic mouse input leaves through send(): one event's flags, position and data become
// one SendInput call, with the position normalised over the whole virtual desktop.
#include <array>
#include <cstdint>
#include <optional>

#include "model/event.h"
#include "win/os.h"

namespace quorvel {

// The platform's own values. <windows.h> defines the same names as macros, so a Win32 file includes
// this header first; the macros that follow then stand for the same numbers.
#ifdef MOUSEEVENTF_MOVE
#error "include win/mouse_output.h before <windows.h>"
#endif
inline constexpr std::uint32_t MOUSEEVENTF_MOVE = 0x0001;
inline constexpr std::uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr std::uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr std::uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr std::uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr std::uint32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr std::uint32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr std::uint32_t MOUSEEVENTF_XDOWN = 0x0080;
inline constexpr std::uint32_t MOUSEEVENTF_XUP = 0x0100;
inline constexpr std::uint32_t MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr std::uint32_t MOUSEEVENTF_VIRTUALDESK = 0x4000;
inline constexpr std::uint32_t MOUSEEVENTF_ABSOLUTE = 0x8000;

struct ButtonFlags {
    std::uint32_t down;
    std::uint32_t up;
    std::int32_t data;  // which extra button, for XDOWN/XUP
};

// Indexed by Button: l, r, m, x1, x2.
inline constexpr std::array<ButtonFlags, 5> BUTTONS = {{
    {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0},
    {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0},
    {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 0},
    {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, 1},
    {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, 2},
}};

inline const ButtonFlags& button_flags(Button button) { return BUTTONS[static_cast<std::size_t>(button)]; }

// The absolute coordinate (0..65536 across the desktop, unclamped) that Windows decodes back to
// exactly `coord`: it maps an absolute value a to origin + floor(a * size / 65536).
std::int32_t normalise(std::int32_t coord, std::int32_t origin, std::int32_t size);

// The MOUSEINPUT that send() passes on; the desktop is read by the caller.
MouseInput make_mouse_input(std::uint32_t flags, std::optional<Point> pos, std::int64_t data,
                            const VirtualDesktop& desktop);

// One synthetic input. With a position, MOUSEEVENTF_MOVE and the two absolute flags are added and the
// virtual desktop is read afresh, so a monitor added between two events is taken into account.
// Windows honours dx/dy only together with MOUSEEVENTF_MOVE: without it a press would land wherever
// the pointer happens to be.
// Returns what send_input returns: nothing, or the error code of a refusal.
std::optional<std::uint32_t> send(MouseOs& os, std::uint32_t flags, std::optional<Point> pos = std::nullopt,
                                  std::int64_t data = 0);

// The pointer's position in virtual-desktop pixels; (0, 0) when it cannot be read.
Point cursor_pos(MouseOs& os);

}  // namespace quorvel
