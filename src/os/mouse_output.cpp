#include "os/mouse_output.h"

#include <algorithm>
#include <limits>

namespace quorvel {

std::int32_t normalise(std::int32_t coord, std::int32_t origin, std::int32_t size) {
    // A metric of 0 (or a failed read) behaves like a desktop one pixel wide.
    const std::int64_t span = std::max<std::int32_t>(1, size);
    const std::int64_t num = (static_cast<std::int64_t>(coord) - origin) * 65536;
    // Rounding up is what makes the decoder's floor land on coord itself; rounding to nearest
    // (over size - 1) misses by a pixel for some coordinates.
    std::int64_t q = num / span;
    if (num % span != 0 && num > 0) ++q;
    // Only a coordinate billions of pixels away could leave the 32-bit field.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

MouseInput make_mouse_input(std::uint32_t flags, std::optional<Point> pos, std::int64_t data,
                            const VirtualDesktop& desktop) {
    MouseInput in;
    // Modular conversion: a wheel step of -120 goes out as 0xFFFFFF88.
    in.mouseData = static_cast<std::uint32_t>(data);
    in.dwFlags = flags;
    if (pos) {
        in.dx = normalise(pos->x, desktop.x, desktop.width);
        in.dy = normalise(pos->y, desktop.y, desktop.height);
        // One input moves and then presses, so the press cannot land anywhere else.
        in.dwFlags |= mouseeventf::MOVE | mouseeventf::ABSOLUTE_COORDS | mouseeventf::VIRTUALDESK;
    }
    return in;
}

std::optional<std::uint32_t> send(MouseOs& os, std::uint32_t flags, std::optional<Point> pos, std::int64_t data) {
    const VirtualDesktop desktop = pos ? os.virtual_desktop() : VirtualDesktop{};
    return os.send_input(make_mouse_input(flags, pos, data, desktop));
}

Point cursor_pos(MouseOs& os) { return os.cursor_pos(); }

}  // namespace quorvel
