#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "os/os.h"
#include "win/platform_win32.h"

namespace quorvel {
namespace {

// A move by nothing: real input that changes nothing on the desktop.
constexpr MouseInput STAND_STILL{0, 0, 0, 0x0001 /* MOUSEEVENTF_MOVE, relative */};

TEST(Win32MouseOs, AThreadThatSendsReadsItsOwnQueueEveryHundredInputs) {
    // Under Wine a sending thread that never reads its queue grows with every input until it ends.
    auto mouse = make_mouse_os();
    bool read = false, quit_kept = false;
    std::thread([&] {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue
        PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
        for (int i = 0; i < 100; ++i) mouse->send_input(STAND_STILL);
        read = !PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE);
        // A quit waiting there is not the sender's to drop: the thread's own loop still gets it.
        PostQuitMessage(7);
        for (int i = 0; i < 100; ++i) mouse->send_input(STAND_STILL);
        quit_kept = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT && msg.wParam == 7;
    }).join();
    EXPECT_TRUE(read);
    EXPECT_TRUE(quit_kept);
}

TEST(Win32MouseOs, TheMonitorsAreWhatWindowsCountsAndSpanTheVirtualDesktop) {
    auto mouse = make_mouse_os();
    const std::vector<MonitorRect> monitors = mouse->monitors();
    ASSERT_EQ(monitors.size(), static_cast<std::size_t>(GetSystemMetrics(SM_CMONITORS)));
    // Each rectangle is the monitor's own, in virtual-desktop pixels: together they span the desktop.
    const VirtualDesktop desktop = mouse->virtual_desktop();
    MonitorRect span = monitors.front();
    for (const MonitorRect& m : monitors) {
        EXPECT_NE(MonitorFromPoint(POINT{m.left, m.top}, MONITOR_DEFAULTTONULL), nullptr);
        EXPECT_EQ(MonitorFromPoint(POINT{m.left, m.top}, MONITOR_DEFAULTTONULL),
                  MonitorFromPoint(POINT{m.right - 1, m.bottom - 1}, MONITOR_DEFAULTTONULL));
        span = {std::min(span.left, m.left), std::min(span.top, m.top), std::max(span.right, m.right),
                std::max(span.bottom, m.bottom)};
    }
    EXPECT_EQ(span, (MonitorRect{desktop.x, desktop.y, desktop.x + desktop.width, desktop.y + desktop.height}));
}

}  // namespace
}  // namespace quorvel
