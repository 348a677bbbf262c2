// The real raw keyboard input under Wine: what the hotkeys act on.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "hotkeys/hotkeys.h"
#include "os/os.h"
#include "win/platform_win32.h"

namespace quorvel {
namespace {

void send_key(int vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

// Whether the next event of `vk` the watch delivers, within ten seconds, is a down.
std::optional<bool> next_is_down(KeyStateOs& keys, int vk) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::vector<KeyEvent> got;
        if (!keys.wait_keys(0.1, got)) break;
        for (const KeyEvent& e : got)
            if (e.vk == vk) return e.down;
    }
    return std::nullopt;
}

// A hotkey acts on its press: a key held down is down while it is held, not only once it is let go.
TEST(KeyStateOsWin32, APressComesAsDownWhileTheKeyIsHeldAndTheReleaseAsUp) {
    // Wine makes raw keyboard input only while some window is in front: one of ours, on this thread.
    const HWND front = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(front, nullptr);
    SetForegroundWindow(front);
    auto keys = make_key_state_os();
    ASSERT_TRUE(keys->watch_keys());
    const int f6 = VK("F6");
    send_key(f6, true);
    EXPECT_EQ(next_is_down(*keys, f6), true);
    send_key(f6, false);
    EXPECT_EQ(next_is_down(*keys, f6), false);
    keys->unwatch_keys();
    DestroyWindow(front);
}

}  // namespace
}  // namespace quorvel
