#include "fakes/fake_mouse_os.h"

#include <algorithm>

namespace quorvel {

namespace {
constexpr std::uint32_t MOVE = 0x0001;
constexpr std::uint32_t ABSOLUTE = 0x8000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

std::int32_t decode_absolute(std::int32_t a, std::int32_t origin, std::int32_t size) {
    return static_cast<std::int32_t>(origin + floor_div(static_cast<std::int64_t>(a) * std::max(1, size), 65536));
}

FakeMouseOs::FakeMouseOs(std::function<double()> clock) : clock_(std::move(clock)) {}

std::optional<std::uint32_t> FakeMouseOs::send_input(const MouseInput& input) {
    if (on_send_) on_send_(input);
    std::lock_guard lock(mutex_);
    ++sends_;
    if (refuse_from_ > 0 && sends_ >= refuse_from_) {
        sent_.push_back({input, clock_ ? clock_() : 0.0, true});
        return refusal_;
    }
    sent_.push_back({input, clock_ ? clock_() : 0.0});
    // As Windows does: dx and dy count only with MOUSEEVENTF_MOVE, whatever else the input carries.
    if (input.dwFlags & MOVE) {
        if (input.dwFlags & ABSOLUTE) {
            cursor_ = {decode_absolute(input.dx, desktop_.x, desktop_.width),
                       decode_absolute(input.dy, desktop_.y, desktop_.height)};
        } else {
            cursor_.x += input.dx;
            cursor_.y += input.dy;
        }
    }
    return std::nullopt;
}

void FakeMouseOs::refuse_from(int n, std::uint32_t error) {
    std::lock_guard lock(mutex_);
    refuse_from_ = n;
    refusal_ = error;
}

int FakeMouseOs::sends() const {
    std::lock_guard lock(mutex_);
    return sends_;
}

Point FakeMouseOs::cursor_pos() {
    std::lock_guard lock(mutex_);
    return cursor_;
}

VirtualDesktop FakeMouseOs::virtual_desktop() {
    std::lock_guard lock(mutex_);
    ++desktop_reads_;
    return desktop_;
}

void FakeMouseOs::on_send(std::function<void(const MouseInput&)> hook) { on_send_ = std::move(hook); }

void FakeMouseOs::set_desktop(VirtualDesktop desktop) {
    std::lock_guard lock(mutex_);
    desktop_ = desktop;
}

void FakeMouseOs::set_cursor(Point p) {
    std::lock_guard lock(mutex_);
    cursor_ = p;
}

std::vector<SentInput> FakeMouseOs::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

int FakeMouseOs::desktop_reads() const {
    std::lock_guard lock(mutex_);
    return desktop_reads_;
}

}  // namespace quorvel
