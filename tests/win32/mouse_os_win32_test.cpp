#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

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

}  // namespace
}  // namespace quorvel
