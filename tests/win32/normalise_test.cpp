// The real SendInput and GetCursorPos agree with the normalisation on every pixel of the desktop.
#include "os/mouse_output.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "win/platform_win32.h"

namespace quorvel {
namespace {

// Wine moves the pointer for synthetic input only while the sending process owns a window.
class OwnWindow {
public:
    OwnWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvelNormaliseTest";
        RegisterClassW(&wc);
        _hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"normalise", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4,
                                nullptr, nullptr, wc.hInstance, nullptr);
        pump();
    }
    ~OwnWindow() {
        if (_hwnd != nullptr) DestroyWindow(_hwnd);
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    bool ok() const { return _hwnd != nullptr; }

private:
    HWND _hwnd = nullptr;
};

// Where the pointer settles: the display's own echo of an earlier move can show for a moment, but
// a wrong normalisation never reaches the wanted pixel at all.
Point settled(MouseOs& os, OwnWindow& window, Point want) {
    Point got = cursor_pos(os);
    for (int i = 0; i < 50 && !(got == want); ++i) {
        window.pump();
        Sleep(2);
        got = cursor_pos(os);
    }
    return got;
}

TEST(NormaliseWin32, EveryPixelAcrossAndDownTheDesktopIsReachedExactly) {
    OwnWindow window;
    ASSERT_TRUE(window.ok());
    auto os = make_mouse_os();
    const VirtualDesktop d = os->virtual_desktop();
    ASSERT_GT(d.width, 1);
    ASSERT_GT(d.height, 1);
    const std::int32_t mid_x = d.x + d.width / 2;
    const std::int32_t mid_y = d.y + d.height / 2;

    int mismatches = 0;
    std::string first;
    auto check = [&](Point want) {
        send(*os, mouseeventf::MOVE, want);
        const Point got = settled(*os, window, want);
        if (got == want) return;
        if (++mismatches <= 10)
            first += " (" + std::to_string(want.x) + "," + std::to_string(want.y) + ")->(" + std::to_string(got.x) +
                     "," + std::to_string(got.y) + ")";
    };
    for (std::int32_t x = d.x; x < d.x + d.width; ++x) check({x, mid_y});
    for (std::int32_t y = d.y; y < d.y + d.height; ++y) check({mid_x, y});
    EXPECT_EQ(mismatches, 0) << "desktop " << d.x << "," << d.y << " " << d.width << "x" << d.height << ":" << first;
}

TEST(NormaliseWin32, PixelsNearTheLeftAndTopEdgesWhereRoundingMissed) {
    OwnWindow window;
    auto os = make_mouse_os();
    const VirtualDesktop d = os->virtual_desktop();
    for (std::int32_t k : {0, 1, 2, 3, 8, 9, 16, 23}) {
        const Point want{d.x + k, d.y + k};
        send(*os, mouseeventf::MOVE, want);
        const Point got = settled(*os, window, want);
        EXPECT_TRUE(got == want) << "offset " << k << ": (" << got.x << "," << got.y << ")";
    }
}

}  // namespace
}  // namespace quorvel
