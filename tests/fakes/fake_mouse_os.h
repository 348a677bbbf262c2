#pragma once
// MouseOs for native tests: records every input with the time it was sent, moves its pointer as
// Windows would and tells which presses Windows would make double-clicks, so that what a test reads
// back is where the input really went and what a window received.
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "os/os.h"

namespace quorvel {

// How Windows turns an absolute coordinate back into a pixel: origin + floor(a * size / 65536).
std::int32_t decode_absolute(std::int32_t a, std::int32_t origin, std::int32_t size);

struct SentInput {
    MouseInput input;
    double t = 0.0;  // on the clock the fake was given
    bool refused = false;
    // A press that a window of class style CS_DBLCLKS receives as WM_*BUTTONDBLCLK.
    bool double_click = false;
};

class FakeMouseOs final : public MouseOs {
public:
    // `clock` stamps each input; none stamps 0.
    explicit FakeMouseOs(std::function<double()> clock = {});

    std::optional<std::uint32_t> send_input(const MouseInput& input) override;
    Point cursor_pos() override;
    VirtualDesktop virtual_desktop() override;
    std::vector<MonitorRect> monitors() override;
    DoubleClick double_click() override;

    // Called on the sending thread before each input is recorded.
    void on_send(std::function<void(const MouseInput&)> hook);
    // From the n-th send on (1 for the first), every input is refused with `error` (recorded as refused),
    // as Windows refuses all input while the lock screen or a UAC prompt is in front.
    void refuse_from(int n, std::uint32_t error = 5);
    int sends() const;  // every send_input call, refused or not
    void set_desktop(VirtualDesktop desktop);
    void set_cursor(Point p);
    void set_double_click(DoubleClick settings);
    std::vector<SentInput> sent() const;
    int desktop_reads() const;
    // The layout monitors() gives; one 1920x1080 monitor at (0, 0) until set.
    void set_monitors(std::vector<MonitorRect> monitors);
    int monitor_reads() const;

private:
    mutable std::mutex _mutex;
    std::function<double()> _clock;
    std::function<void(const MouseInput&)> _on_send;
    VirtualDesktop _desktop{0, 0, 1920, 1080};
    Point _cursor{};
    std::vector<SentInput> _sent;
    DoubleClick _double_click{};
    // The press a next one may pair with, as Windows keeps it: none after a double-click.
    struct Press {
        std::uint32_t button;  // its down flag, and the X button's number
        Point at;
        double t;
    };
    std::optional<Press> _pair_candidate;
    int _desktop_reads = 0;
    std::vector<MonitorRect> _monitors{{0, 0, 1920, 1080}};
    int _monitor_reads = 0;
    int _sends = 0;
    int _refuse_from = 0;  // 0: never
    std::uint32_t _refusal = 0;
};

}  // namespace quorvel
