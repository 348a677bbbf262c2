#include "recorder/capture.h"

namespace quorvel {

std::optional<Event> translate(std::uint32_t message, Point pt, std::uint32_t mouseData, double t,
                               double& last_move) {
    const auto high_word = static_cast<std::uint16_t>(mouseData >> 16);
    switch (message) {
    case wm::MOUSEMOVE:
        if (t - last_move < MOVE_MIN_GAP) return std::nullopt;
        last_move = t;
        return make_event(round_time(t), Kind::move, pt.x, pt.y);
    case wm::MOUSEWHEEL:
        // The delta is signed: a step towards the user is -120, not 65416.
        return make_event(round_time(t), Kind::wheel, pt.x, pt.y, static_cast<std::int16_t>(high_word));
    case wm::XBUTTONDOWN:
        return make_event(round_time(t), high_word == 1 ? Kind::x1_down : Kind::x2_down, pt.x, pt.y);
    case wm::XBUTTONUP:
        return make_event(round_time(t), high_word == 1 ? Kind::x1_up : Kind::x2_up, pt.x, pt.y);
    default:
        for (const auto& [wm, kind] : WM_TO_EVENT)
            if (wm == message) return make_event(round_time(t), kind, pt.x, pt.y);
        return std::nullopt;
    }
}

}  // namespace quorvel
