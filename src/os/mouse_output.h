#pragma once
// Every synthetic mouse input leaves through send(): one event's flags, position and data become
// one SendInput call, with the position normalised over the whole virtual desktop.
#include <array>
#include <cstdint>
#include <optional>

#include "model/event.h"
#include "os/os.h"

namespace quorvel {

// The platform's own values, which <windows.h> also defines as MOUSEEVENTF_* macros: in a namespace of
// their own the two cannot collide, whichever a file includes first. ABSOLUTE alone is a macro of
// wingdi.h, hence ABSOLUTE_COORDS.
namespace mouseeventf {
inline constexpr std::uint32_t MOVE = 0x0001;
inline constexpr std::uint32_t LEFTDOWN = 0x0002;
inline constexpr std::uint32_t LEFTUP = 0x0004;
inline constexpr std::uint32_t RIGHTDOWN = 0x0008;
inline constexpr std::uint32_t RIGHTUP = 0x0010;
inline constexpr std::uint32_t MIDDLEDOWN = 0x0020;
inline constexpr std::uint32_t MIDDLEUP = 0x0040;
inline constexpr std::uint32_t XDOWN = 0x0080;
inline constexpr std::uint32_t XUP = 0x0100;
inline constexpr std::uint32_t WHEEL = 0x0800;
inline constexpr std::uint32_t VIRTUALDESK = 0x4000;
inline constexpr std::uint32_t ABSOLUTE_COORDS = 0x8000;
}  // namespace mouseeventf

struct ButtonFlags {
    std::uint32_t down;
    std::uint32_t up;
    std::int32_t data;  // which extra button, for XDOWN/XUP
};

// Indexed by Button: l, r, m, x1, x2.
inline constexpr std::array<ButtonFlags, 5> BUTTONS = {{
    {mouseeventf::LEFTDOWN, mouseeventf::LEFTUP, 0},
    {mouseeventf::RIGHTDOWN, mouseeventf::RIGHTUP, 0},
    {mouseeventf::MIDDLEDOWN, mouseeventf::MIDDLEUP, 0},
    {mouseeventf::XDOWN, mouseeventf::XUP, 1},
    {mouseeventf::XDOWN, mouseeventf::XUP, 2},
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
