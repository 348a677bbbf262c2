// Process DPI awareness, the window DPI that fonts follow, and client-to-window sizes.
#include "win/dpi_win32.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// One row of the table: a font size in points, the window's DPI and the pixel height expected,
// which is points * dpi / 72 rounded to the nearest whole number.
struct FontCase {
    int points;
    UINT dpi;
    int pixels;
};

class FontPixels : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontPixels, PointsBecomePixelsAtTheWindowDpi) {
    EXPECT_EQ(font_pixels(GetParam().points, GetParam().dpi), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontPixels,
                         ::testing::Values(FontCase{9, 96, 12}, FontCase{9, 144, 18}, FontCase{15, 96, 20},
                                           FontCase{15, 144, 30}, FontCase{8, 96, 11},  // 10.67 rounds up
                                           FontCase{9, 120, 15}, FontCase{8, 192, 21}));

TEST(Dpi, ScalingIsFourThirdsAt96AndTwoAt144) {
    EXPECT_DOUBLE_EQ(pixels_per_point(96), 96.0 / 72.0);
    EXPECT_DOUBLE_EQ(pixels_per_point(144), 2.0);
}

// Neither handle names a window: one is null, the other a made-up value. Both must give
// DEFAULT_DPI, so a caller can scale by the result without checking it first.
TEST(Dpi, AWindowTheSystemCannotAnswerForGives96) {
    EXPECT_EQ(dpi_for_window(nullptr), DEFAULT_DPI);
    EXPECT_EQ(dpi_for_window(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7ffffff0))), DEFAULT_DPI);
}

TEST(Dpi, SetDpiAwareMakesTheProcessPerMonitorAware) {
    set_dpi_aware();
    using GetContext = HANDLE(WINAPI*)();
    using GetAwareness = int(WINAPI*)(HANDLE);
    // The two functions are looked up at run time because older Windows versions lack them;
    // linking to them directly would keep the test program from starting there.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto get_context = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto get_awareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!get_context || !get_awareness) GTEST_SKIP() << "this system has no awareness contexts";
    EXPECT_EQ(get_awareness(get_context()), 2);  // DPI_AWARENESS_PER_MONITOR_AWARE
    // A second call changes nothing and must not fail loudly.
    set_dpi_aware();
    EXPECT_EQ(get_awareness(get_context()), 2);
}

TEST(Dpi, WindowSizeForClientGivesThatClientArea) {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvelDpiTest";
    RegisterClassW(&wc);
    // The window is created at a throwaway 10 by 10 first, because its DPI can be asked for only
    // once it exists.
    const HWND probe = CreateWindowExW(0, wc.lpszClassName, L"probe", style, 0, 0, 10, 10, nullptr, nullptr,
                                       wc.hInstance, nullptr);
    ASSERT_NE(probe, nullptr);
    const SIZE outer = window_size_for_client({430, 506}, style, 0, dpi_for_window(probe));
    // SWP_NOMOVE leaves the window where its DPI was read, so the computed size still fits.
    SetWindowPos(probe, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    GetClientRect(probe, &client);
    DestroyWindow(probe);
    EXPECT_GT(outer.cx, 430);
    EXPECT_EQ(client.right, 430);
    EXPECT_EQ(client.bottom, 506);
}

}  // namespace
}  // namespace quorvel
