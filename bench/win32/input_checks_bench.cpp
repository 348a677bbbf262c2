// What the player's checks against Windows cost per event, with the real calls: whether a press
// would go to a program run as administrator (once per press: the window under the point, its
// owner, the level cached per process), and whether SendInput refused an input (a comparison of
// its result, measured beside SendInput itself). Also the window's per-tick check of the program
// in front, and the recorder hook's check of whether a press lands on one of our own windows
// (asked for presses and wheel steps only, inside the hook). Usage: input_checks_bench [CALLS]  (default 20000)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "os/hook_os.h"
#include "os/integrity.h"
#include "os/mouse_output.h"
#include "win/platform_win32.h"

using namespace quorvel;

namespace {

struct Figures {
    double p50 = 0, p99 = 0, max = 0;
};

Figures time_calls(int calls, const std::function<void(int)>& call) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i) {
        const auto before = std::chrono::steady_clock::now();
        call(i);
        const auto after = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(after - before).count());
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

void print(const char* what, const Figures& f) {
    std::printf("  %-52s p50 %8.3f us  p99 %8.3f us  max %9.1f us\n", what, f.p50, f.p99, f.max);
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    auto integrity = make_integrity_os();
    auto mouse = make_mouse_os();
    std::printf("%d calls each\n", calls);

    ElevationCheck check(integrity.get());
    auto point = [](int i) { return Point{100 + (i * 37) % 1700, 100 + (i * 53) % 900}; };
    int blocked = 0;
    print("press check, levels cached (WindowFromPoint + owner)", time_calls(calls, [&](int i) {
              blocked += check.blocked_at(point(i)) != nullptr;
          }));
    print("press check, first sight of the process (token read)", time_calls(std::min(calls, 2000), [&](int i) {
              check.forget();
              blocked += check.blocked_at(point(i)) != nullptr;
          }));
    print("window's tick check of the program in front", time_calls(calls, [&](int) {
              blocked += check.blocked_foreground() != nullptr;
          }));
    auto hooks = make_hook_os();
    int own = 0;
    print("hook's own-window check (WindowFromPoint + root + owner)", time_calls(calls, [&](int i) {
              own += hooks->own_window_at(point(i));
          }));
    // A move by 0 pixels: SendInput's full path without moving the pointer.
    int refused = 0;
    print("send(): SendInput plus the refusal check", time_calls(calls, [&](int) {
              refused += send(*mouse, mouseeventf::MOVE).has_value();
          }));
    std::printf("blocked %d, refused %d, own %d (0, 0 and 0 on an ordinary desktop)\n", blocked, refused, own);
    return 0;
}
