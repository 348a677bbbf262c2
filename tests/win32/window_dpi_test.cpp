// The main window laid out at the system's dpi and after a move to another one: every text has the
// room it needs and no two controls overlap. tests/suites/window_dpi.sh runs the first case again
// in a prefix at 144 dpi (QUORVEL_EXPECT_DPI says which dpi the window must have found).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/gdi_win32.h"
#include "ui/text_draw_win32.h"
#include "ui/theme.h"
#include "app/window_table.h"
#include "app/app.h"
#include "app/window_win32.h"
#include "win/dpi_win32.h"

namespace quorvel {
namespace {

RECT rect_in_parent(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<HWND> visible_children(HWND parent) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) found.push_back(child);
    return found;
}

std::wstring class_of(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// What a control's text needs: its width in the control's font (after the mark, for a check box or
// radio button) and the font's line height.
SIZE room_for_text(HWND control, int before_text) {
    ui::WindowDc dc(control);
    ui::TextPainter painter;
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    SIZE need = painter.measure(dc.get(), font, ui::window_text(control));
    need.cx += before_text;
    return need;
}

bool push_button(const MainWindow& w, HWND control) {
    for (ButtonId id : table_buttons())
        if (w.button_hwnd(id) == control) return true;
    return false;
}

void expect_laid_out_without_clipping_or_overlap(MainWindow& w) {
    RECT client{};
    GetClientRect(w.hwnd(), &client);
    const std::vector<HWND> children = visible_children(w.hwnd());
    ASSERT_GT(children.size(), 20u);
    for (HWND child : children) {
        const std::wstring text = ui::window_text(child);
        SCOPED_TRACE(ui::narrow(text) + " (" + ui::narrow(class_of(child)) + ")");
        const RECT r = rect_in_parent(child);
        EXPECT_GE(r.left, client.left);
        EXPECT_GE(r.top, client.top);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
        if (text.empty() || class_of(child) == L"Edit") continue;
        const bool toggle = class_of(child) == L"Button" && !push_button(w, child);
        const int mark = toggle ? MulDiv(13, static_cast<int>(w.dpi()), 96) + 6 : 0;
        const SIZE need = room_for_text(child, mark);
        EXPECT_GE(r.right - r.left, need.cx) << "text clipped";
        EXPECT_GE(r.bottom - r.top, need.cy) << "text clipped";
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        for (std::size_t k = i + 1; k < children.size(); ++k) {
            RECT a = rect_in_parent(children[i]);
            RECT b = rect_in_parent(children[k]);
            RECT both{};
            EXPECT_FALSE(IntersectRect(&both, &a, &b))
                << ui::narrow(ui::window_text(children[i])) << " overlaps " << ui::narrow(ui::window_text(children[k]));
        }
}

class WindowDpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_dpi_aware();
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), ui::narrow(std::filesystem::temp_directory_path().wstring()),
                                              muted_at_rest);
    }
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowDpiTest, AtTheSystemDpiNoTextIsClippedAndNoControlsOverlap) {
    if (const char* expected = std::getenv("QUORVEL_EXPECT_DPI")) {
        EXPECT_EQ(window->dpi(), static_cast<UINT>(std::atoi(expected)));
    }
    expect_laid_out_without_clipping_or_overlap(*window);
}

TEST_F(WindowDpiTest, AfterAMoveToAnotherDpiNoTextIsClippedAndNoControlsOverlap) {
    const UINT from = window->dpi();
    const UINT to = from == 144 ? 96 : 144;
    RECT before{};
    GetWindowRect(window->hwnd(), &before);
    // The system suggests the old size scaled; even a smaller one must grow to what the layout asks.
    const auto scaled = [&](LONG length) { return MulDiv(length, static_cast<int>(to), static_cast<int>(from)) * 3 / 4; };
    RECT suggested{before.left, before.top, before.left + scaled(before.right - before.left),
                   before.top + scaled(before.bottom - before.top)};
    SendMessageW(window->hwnd(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(window->dpi(), to);
    RECT client{};
    GetClientRect(window->hwnd(), &client);
    EXPECT_GE(client.right, window->requested_client().w);
    EXPECT_GE(client.bottom, window->requested_client().h);
    expect_laid_out_without_clipping_or_overlap(*window);
}

// A keyboard user must see where the focus is at every dpi: a ring in the button's own ink, as wide
// as the dpi makes two pixels, not the system's dotted line of one.
TEST_F(WindowDpiTest, TheFocusRingOnAButtonScalesWithTheDpiInTheButtonsInk) {
    const HWND load = window->button_hwnd(ButtonId::load);
    SendMessageW(window->hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(load);
    ASSERT_EQ(GetFocus(), load);
    RECT r{};
    GetClientRect(load, &r);
    ui::WindowDc screen(load);
    ui::UniqueMemoryDc dc(CreateCompatibleDC(screen.get()));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), r.right, r.bottom));
    ui::SelectGuard keep(dc.get(), bitmap.get());
    SendMessageW(load, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    const int dpi = static_cast<int>(window->dpi());
    const int inset = MulDiv(3, dpi, 96);
    const int ring = MulDiv(ui::theme::FOCUS_RING, dpi, 96);
    EXPECT_GE(ring, 2);
    // Down the middle, above the text: the fill, the ring, the fill again.
    for (int y = 0; y <= inset + ring; ++y) {
        SCOPED_TRACE(y);
        const bool on_ring = y >= inset && y < inset + ring;
        EXPECT_EQ(GetPixel(dc.get(), r.right / 2, y), on_ring ? ui::theme::INK : ui::theme::SECONDARY);
    }
}

}  // namespace
}  // namespace quorvel
