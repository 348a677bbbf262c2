#include "fakes/fake_mouse_os.h"

#include <algorithm>

namespace quorvel {

namespace {
constexpr std::uint32_t MOVE = 0x0001;
constexpr std::uint32_t ABSOLUTE = 0x8000;
constexpr std::uint32_t ANY_DOWN = 0x0002 | 0x0008 | 0x0020 | 0x0080;  // LEFT, RIGHT, MIDDLE, XDOWN

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

std::int32_t decode_absolute(std::int32_t a, std::int32_t origin, std::int32_t size) {
    return static_cast<std::int32_t>(origin + floor_div(static_cast<std::int64_t>(a) * std::max(1, size), 65536));
}

FakeMouseOs::FakeMouseOs(std::function<double()> clock) : _clock(std::move(clock)) {}

std::optional<std::uint32_t> FakeMouseOs::send_input(const MouseInput& input) {
    if (_on_send) _on_send(input);
    std::lock_guard lock(_mutex);
    ++_sends;
    if (_refuse_from > 0 && _sends >= _refuse_from) {
        _sent.push_back({input, _clock ? _clock() : 0.0, true});
        return _refusal;
    }
    _sent.push_back({input, _clock ? _clock() : 0.0});
    // As Windows does: dx and dy count only with MOUSEEVENTF_MOVE, whatever else the input carries.
    if (input.dwFlags & MOVE) {
        if (input.dwFlags & ABSOLUTE) {
            _cursor = {decode_absolute(input.dx, _desktop.x, _desktop.width),
                       decode_absolute(input.dy, _desktop.y, _desktop.height)};
        } else {
            _cursor.x += input.dx;
            _cursor.y += input.dy;
        }
    }
    // Windows' rule, as documented: a press of the same button within the double-click time of the
    // one before and inside the rectangle centred on it (PtInRect: its left and top edges count, its
    // right and bottom ones do not) is a double-click, and the press after a double-click starts afresh.
    if (const std::uint32_t down = input.dwFlags & ANY_DOWN) {
        const Press press{down | (input.mouseData << 16), _cursor, _sent.back().t};
        const std::int32_t half_w = _double_click.width / 2, half_h = _double_click.height / 2;
        const auto& c = _pair_candidate;
        if (c && c->button == press.button && press.t - c->t <= _double_click.time && press.at.x >= c->at.x - half_w &&
            press.at.x < c->at.x + half_w && press.at.y >= c->at.y - half_h && press.at.y < c->at.y + half_h) {
            _sent.back().double_click = true;
            _pair_candidate.reset();
        } else {
            _pair_candidate = press;
        }
    }
    return std::nullopt;
}

void FakeMouseOs::refuse_from(int n, std::uint32_t error) {
    std::lock_guard lock(_mutex);
    _refuse_from = n;
    _refusal = error;
}

int FakeMouseOs::sends() const {
    std::lock_guard lock(_mutex);
    return _sends;
}

Point FakeMouseOs::cursor_pos() {
    std::lock_guard lock(_mutex);
    return _cursor;
}

VirtualDesktop FakeMouseOs::virtual_desktop() {
    std::lock_guard lock(_mutex);
    ++_desktop_reads;
    return _desktop;
}

std::vector<MonitorRect> FakeMouseOs::monitors() {
    std::lock_guard lock(_mutex);
    ++_monitor_reads;
    return _monitors;
}

void FakeMouseOs::set_monitors(std::vector<MonitorRect> monitors) {
    std::lock_guard lock(_mutex);
    _monitors = std::move(monitors);
}

int FakeMouseOs::monitor_reads() const {
    std::lock_guard lock(_mutex);
    return _monitor_reads;
}

void FakeMouseOs::on_send(std::function<void(const MouseInput&)> hook) { _on_send = std::move(hook); }

void FakeMouseOs::set_desktop(VirtualDesktop desktop) {
    std::lock_guard lock(_mutex);
    _desktop = desktop;
}

DoubleClick FakeMouseOs::double_click() {
    std::lock_guard lock(_mutex);
    return _double_click;
}

void FakeMouseOs::set_double_click(DoubleClick settings) {
    std::lock_guard lock(_mutex);
    _double_click = settings;
}

void FakeMouseOs::set_cursor(Point p) {
    std::lock_guard lock(_mutex);
    _cursor = p;
}

std::vector<SentInput> FakeMouseOs::sent() const {
    std::lock_guard lock(_mutex);
    return _sent;
}

int FakeMouseOs::desktop_reads() const {
    std::lock_guard lock(_mutex);
    return _desktop_reads;
}

}  // namespace quorvel
