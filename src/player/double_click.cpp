#include "player/double_click.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "player/schedule.h"

namespace quorvel {

namespace {
constexpr double NONE = -std::numeric_limits<double>::infinity();
}  // namespace

Pairing pairing(const Event& before, const Event& press, const DoubleClick& settings) {
    if (button_of(before.kind) != button_of(press.kind)) return Pairing::apart;
    if (before.has_pos && press.has_pos) {
        // Doubled, so that an odd width keeps its half pixel.
        const std::int64_t dx = 2 * std::abs(static_cast<std::int64_t>(press.x) - before.x);
        const std::int64_t dy = 2 * std::abs(static_cast<std::int64_t>(press.y) - before.y);
        if (dx > settings.width || dy > settings.height) return Pairing::apart;
    }
    return press.t - before.t <= settings.time ? Pairing::within : Pairing::beyond;
}

PairTiming::PairTiming(const DoubleClick& settings, double speed)
    : _settings(settings), _speed(speed), _scaled(std::abs(speed - 1.0) > 1e-9), _earliest(NONE) {}

void PairTiming::new_pass() {
    _pressed = false;
    _has_next = false;
}

double PairTiming::scale(std::size_t index) const {
    return _pressed && _has_next && index > _press && index <= _next ? _factor : 1.0;
}

double PairTiming::earliest(std::size_t index) const {
    return _has_next && index == _next ? _earliest : NONE;
}

void PairTiming::pressed(const Events& events, std::size_t index, double at) {
    _press = index;
    _pressed = true;
    _factor = 1.0;
    _earliest = NONE;
    _has_next = false;
    const Event& first = events[index];
    // A press later than this can neither be within the time nor be brought into it by the
    // schedule's catching up, which makes up less than a stall: the look ends there, however long a
    // path follows.
    const double horizon = std::max(_settings.time, _speed * (_settings.time + UNPAIRED_MARGIN + STALL));
    for (std::size_t i = index + 1; i < events.size(); ++i) {
        if (events[i].t - first.t > horizon) break;
        if (!is_press(events[i].kind)) continue;
        _next = i;
        _has_next = true;
        break;
    }
    if (!_has_next) return;
    const Event& second = events[_next];
    const double recorded = std::max(0.0, second.t - first.t);
    switch (pairing(first, second, _settings)) {
        case Pairing::apart:
            break;
        case Pairing::within: {
            const double scaled = recorded / _speed;
            const double cap = _settings.time - std::min(PAIRED_MARGIN, _settings.time / 2);
            if (_scaled && scaled > cap) _factor = cap / scaled;
            break;
        }
        case Pairing::beyond: {
            const double beyond = _settings.time + UNPAIRED_MARGIN;
            _earliest = at + (_scaled ? beyond : std::min(recorded, beyond));
            break;
        }
    }
}

}  // namespace quorvel
