// The real main window, built without a controller: sizes, texts readable from outside, the option
// controls and what their clicks and keys do.
#include "app/app.h"
#include "app/window_win32.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/text_draw_win32.h"
#include "ui/theme.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
namespace theme = ui::theme;

std::wstring text_of(HWND hwnd) { return ui::window_text(hwnd); }

std::vector<HWND> children_of_class(HWND parent, const wchar_t* class_name) {
    struct Search {
        const wchar_t* name;
        std::vector<HWND> found;
    } search{class_name, {}};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (lstrcmpiW(name, s->name) == 0) s->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT rect_in_parent(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool shown(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

void click(HWND control) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

void double_click_second_half(HWND control) {
    SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

void key(HWND control, WPARAM vk) {
    SendMessageW(control, WM_KEYDOWN, vk, 1);
    SendMessageW(control, WM_KEYUP, vk, 0xC0000001);
}

// What a control paints, read back pixel by pixel.
class Rendering {
public:
    explicit Rendering(HWND control) {
        GetClientRect(control, &_rect);
        ui::WindowDc screen(control);
        _dc.reset(CreateCompatibleDC(screen.get()));
        _bitmap.reset(CreateCompatibleBitmap(screen.get(), std::max(1L, _rect.right), std::max(1L, _rect.bottom)));
        ui::SelectGuard keep(_dc.get(), _bitmap.get());
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(_dc.get()), PRF_CLIENT);
        _pixels.assign(static_cast<std::size_t>(_rect.right * _rect.bottom), 0);
        for (int y = 0; y < _rect.bottom; ++y)
            for (int x = 0; x < _rect.right; ++x) _pixels[static_cast<std::size_t>(y * _rect.right + x)] = GetPixel(_dc.get(), x, y);
    }
    COLORREF at(int x, int y) const { return _pixels.at(static_cast<std::size_t>(y * _rect.right + x)); }
    const RECT& rect() const { return _rect; }
    // Pixels of row `y` that are not `colour`.
    int others_in_row(int y, COLORREF colour) const {
        int n = 0;
        for (int x = 0; x < _rect.right; ++x) n += at(x, y) != colour;
        return n;
    }

private:
    RECT _rect{};
    ui::UniqueMemoryDc _dc;
    ui::UniqueBitmap _bitmap;
    std::vector<COLORREF> _pixels;
};

// A 16x16 32-bit icon file, opaque blue.
void write_icon(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    const auto put16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v));
        put16(static_cast<std::uint16_t>(v >> 16));
    };
    const std::uint32_t image_size = 40 + 16 * 16 * 4 + 16 * 4;
    put16(0), put16(1), put16(1);                                    // ICONDIR
    bytes.push_back(16), bytes.push_back(16), bytes.push_back(0), bytes.push_back(0);  // ICONDIRENTRY
    put16(1), put16(32), put32(image_size), put32(22);
    put32(40), put32(16), put32(32), put16(1), put16(32), put32(0), put32(0), put32(0), put32(0), put32(0), put32(0);
    for (int i = 0; i < 16 * 16; ++i) put32(0xFF1A6FD4);
    for (int i = 0; i < 16; ++i) put32(0);  // AND mask: all opaque
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        dir = fs::temp_directory_path() / ("quorvel-window-test-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        window.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // With no controller here to unmute them, every button is made able to act, as with a recording
    // to play, unless the window is wanted as the program makes it (Stop, Save and Clear muted).
    MainWindow& open(bool as_made = false) {
        MSG stale{};
        while (PeekMessageW(&stale, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), ui::narrow(dir.wstring()),
                                              as_made ? muted_at_rest : [](ButtonId) { return false; });
        return *window;
    }
    HWND find(std::wstring_view text) {
        HWND hwnd = window->control_hwnd(text);
        EXPECT_NE(hwnd, nullptr) << "no control shows that text";
        return hwnd;
    }
    HWND slider() { return children_of_class(window->hwnd(), TRACKBAR_CLASSW).at(0); }
    // A key as the message loop would see it arrive at the control with the focus.
    void press_in_loop(WPARAM vk) {
        PostMessageW(GetFocus(), WM_KEYDOWN, vk, 1);
        PostMessageW(GetFocus(), WM_KEYUP, vk, 0xC0000001);
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) window->dispatch(msg);
    }

    fs::path dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, OpensAtLeast430WideAndExactlyAsTallAsItsLayoutAsks) {
    MainWindow& w = open();
    RECT client{};
    GetClientRect(w.hwnd(), &client);
    const ui::Size asked = w.requested_client();
    EXPECT_EQ(client.right, std::max(430, asked.w));
    EXPECT_EQ(client.bottom, asked.h);
    EXPECT_EQ(w.minimum_client(), (ui::Size{client.right, client.bottom}));
}

// What the controls of the window are sent while it is built and shown: each made where it belongs,
// none moves or is shown or hidden after it is made (a move of all of them was most of the start-up).
struct ChildMessages {
    static inline std::map<HWND, POINT> made_at;
    static inline std::vector<std::wstring> moved;
    static inline std::vector<std::wstring> shown_or_hidden;
    static inline HWND making = nullptr;  // the last one made: its own show is part of its making
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
        const auto& m = *reinterpret_cast<const CWPSTRUCT*>(lp);
        if (code == HC_ACTION && (GetWindowLongW(m.hwnd, GWL_STYLE) & WS_CHILD)) {
            if (m.message == WM_CREATE) {
                const auto& made = *reinterpret_cast<const CREATESTRUCTW*>(m.lParam);
                made_at[m.hwnd] = {made.x, made.y};
                making = m.hwnd;
            } else if (m.message == WM_WINDOWPOSCHANGED && made_at.count(m.hwnd)) {
                const auto& pos = *reinterpret_cast<const WINDOWPOS*>(m.lParam);
                const POINT was = made_at[m.hwnd];
                if (!(pos.flags & SWP_NOMOVE) && (pos.x != was.x || pos.y != was.y))
                    moved.push_back(ui::window_text(m.hwnd));
            } else if (m.message == WM_SHOWWINDOW && m.hwnd != making) {
                shown_or_hidden.push_back(ui::window_text(m.hwnd));
            }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
};

TEST_F(MainWindowTest, EveryControlIsMadeAtItsPlaceAndNoneMovesShowsOrHidesAsTheWindowOpens) {
    ChildMessages::made_at.clear();
    ChildMessages::moved.clear();
    ChildMessages::shown_or_hidden.clear();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, ChildMessages::hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    MainWindow& w = open(true);
    w.show(SW_SHOWNOACTIVATE);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(ChildMessages::made_at.size(), 28u);
    // And in the state the controller first shows, so that nothing is painted twice.
    for (ButtonId id : table_buttons())
        EXPECT_EQ(IsWindowEnabled(w.button_hwnd(id)) == FALSE, muted_at_rest(id)) << "button " << static_cast<int>(id);
    EXPECT_EQ(ChildMessages::moved, std::vector<std::wstring>{}) << "controls moved after they were made";
    EXPECT_EQ(ChildMessages::shown_or_hidden, std::vector<std::wstring>{});
    // Where they were made is where the layout puts them.
    for (const auto& [child, at] : ChildMessages::made_at) {
        const RECT r = rect_in_parent(child);
        EXPECT_EQ(r.left, at.x) << ui::narrow(ui::window_text(child));
        EXPECT_EQ(r.top, at.y) << ui::narrow(ui::window_text(child));
    }
}

TEST_F(MainWindowTest, CannotBeMadeSmallerThanItsFirstSizeButStaysResizable) {
    MainWindow& w = open();
    RECT outer{};
    GetWindowRect(w.hwnd(), &outer);
    MINMAXINFO info{};
    SendMessageW(w.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, outer.right - outer.left);
    EXPECT_EQ(info.ptMinTrackSize.y, outer.bottom - outer.top);
    EXPECT_TRUE(GetWindowLongW(w.hwnd(), GWL_STYLE) & WS_THICKFRAME);
}

TEST_F(MainWindowTest, WidgetsStretchWithTheWindowWidth) {
    MainWindow& w = open();
    const HWND info = find(L"No recording yet");
    const HWND save = w.button_hwnd(ButtonId::save);
    const HWND clear = w.button_hwnd(ButtonId::clear);
    const RECT info_before = rect_in_parent(info);
    RECT outer{};
    GetWindowRect(w.hwnd(), &outer);
    SetWindowPos(w.hwnd(), nullptr, 0, 0, outer.right - outer.left + 90, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT info_after = rect_in_parent(info);
    EXPECT_EQ(info_after.right - info_after.left, info_before.right - info_before.left + 90);
    const RECT save_rect = rect_in_parent(save);
    const RECT clear_rect = rect_in_parent(clear);
    EXPECT_LE(std::abs((save_rect.right - save_rect.left) - (clear_rect.right - clear_rect.left)), 1);
}

TEST_F(MainWindowTest, EveryStartTextIsAReadableWindowText) {
    MainWindow& w = open();
    EXPECT_EQ(text_of(w.hwnd()), L"Quorvel");
    for (const wchar_t* text :
         {L"Quorvel", L"Idle", L"● Record", L"▶ Play", L"■ Stop", L"No recording yet", L"REPEAT", L"times",
          L"Forever", L"Pause between passes", L"sec", L"SPEED", L"Use recorded timing",
          L"Fixed interval (ignore recorded gaps)", L"1.00×", L"Click every", L"ms",
          L"Replay cursor movement (needed for drags)", L"Save", L"Load", L"Clear",
          L"F6 record   ·   F7 play   ·   F8 stop   ·   Esc abort",
          L"Hotkeys work even when this window is not focused."})
        EXPECT_NE(w.control_hwnd(text), nullptr) << ui::narrow(text);
}

TEST_F(MainWindowTest, IdsScreenOrderAndTabOrderFollowTheControlTable) {
    MainWindow& w = open();
    std::vector<std::wstring> declared;  // the rows that show a text of their own, in the table's order
    for (const ControlRow& row : control_table())
        std::visit(
            [&](const auto& decl) {
                using Decl = std::decay_t<decltype(decl)>;
                if constexpr (std::is_same_v<Decl, LabelDecl>)
                    declared.push_back(ui::widen(decl.shows ? decl.words(default_option_texts().*decl.shows) : decl.text));
                else if constexpr (std::is_same_v<Decl, ButtonDecl> || std::is_same_v<Decl, CheckDecl> ||
                                   std::is_same_v<Decl, RadioDecl>)
                    declared.push_back(ui::widen(decl.text));
            },
            row.what);
    std::vector<std::wstring> made;
    std::vector<HWND> stops;
    int last_id = 0;
    for (HWND child = GetWindow(w.hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        EXPECT_GT(GetDlgCtrlID(child), last_id) << ui::narrow(text_of(child));
        last_id = GetDlgCtrlID(child);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (lstrcmpiW(name, L"Static") == 0 || lstrcmpiW(name, L"Button") == 0) made.push_back(text_of(child));
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if ((style & WS_VISIBLE) && (style & WS_TABSTOP)) stops.push_back(child);
    }
    EXPECT_EQ(made, declared);
    ASSERT_GT(stops.size(), 2u);
    SetFocus(stops.front());
    for (std::size_t i = 1; i <= stops.size(); ++i) {
        press_in_loop(VK_TAB);
        EXPECT_EQ(GetFocus(), stops[i % stops.size()]) << "tab " << i;
    }
}

TEST_F(MainWindowTest, StatusInfoAndButtonLooksChangeTheirWindowTexts) {
    MainWindow& w = open();
    const HWND status = find(L"Idle");
    const HWND info = find(L"No recording yet");
    w.set_status("Recording — move and click normally", Tone::active);
    w.set_info("3 events · 1 clicks · 0.5 s");
    w.set_button_look(ButtonId::play, "■ Stop", Tone::warning);
    EXPECT_EQ(text_of(status), L"Recording — move and click normally");
    EXPECT_EQ(text_of(info), L"3 events · 1 clicks · 0.5 s");
    EXPECT_EQ(text_of(w.button_hwnd(ButtonId::play)), L"■ Stop");
}

TEST_F(MainWindowTest, OptionTextsStartAtTheDefaults) {
    MainWindow& w = open();
    EXPECT_EQ(w.option_texts(), default_option_texts());
}

TEST_F(MainWindowTest, TypedTextsAreReadBackExactlyAsTyped) {
    MainWindow& w = open();
    SetWindowTextW(find(L"1"), L"250000");
    SetWindowTextW(find(L"0.0"), L"-3");
    SetWindowTextW(find(L"100"), L"abc");
    OptionTexts texts = w.option_texts();
    EXPECT_EQ(texts.repeat, "250000");
    EXPECT_EQ(texts.gap, "-3");
    EXPECT_EQ(texts.interval, "abc");
    SetWindowTextW(find(L"250000"), L"2.5");
    EXPECT_EQ(w.option_texts().repeat, "2.5");
}

TEST_F(MainWindowTest, SpinArrowKeysStepWithinBoundsAndLeaveTypedTextAloneUntilUsed) {
    open();
    const HWND repeat = find(L"1");
    key(repeat, VK_UP);
    EXPECT_EQ(text_of(repeat), L"2");
    key(repeat, VK_DOWN);
    key(repeat, VK_DOWN);
    EXPECT_EQ(text_of(repeat), L"1");  // the arrows stop at 1
    SetWindowTextW(repeat, L"250000");
    EXPECT_EQ(text_of(repeat), L"250000");  // typing above the range is kept
    key(repeat, VK_UP);
    EXPECT_EQ(text_of(repeat), L"100000");  // only the arrows stop at 100000
}

TEST_F(MainWindowTest, SpinArrowButtonsStepTheText) {
    MainWindow& w = open();
    const HWND repeat = find(L"1");
    const HWND arrows = children_of_class(w.hwnd(), UPDOWN_CLASSW).at(0);
    RECT r{};
    GetClientRect(arrows, &r);
    SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, 2));
    SendMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, 2));
    EXPECT_EQ(text_of(repeat), L"2");
    SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom - 2));
    SendMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom - 2));
    EXPECT_EQ(text_of(repeat), L"1");
}

struct SpinCase {
    const wchar_t* text;
    int delta;
    long long expected;
};

class SpinStep : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinStep, WholeNumbersStepWithinOneTo100000AndAnythingElseRestartsAtOne) {
    EXPECT_EQ(ui::spin_step(GetParam().text, GetParam().delta, {1, 100000}), GetParam().expected) << ui::narrow(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinStep,
                         ::testing::Values(SpinCase{L"1", 1, 2}, SpinCase{L"1", -1, 1}, SpinCase{L"41", -1, 40},
                                           SpinCase{L"100000", 1, 100000}, SpinCase{L"250000", 1, 100000},
                                           SpinCase{L"250000", -1, 100000}, SpinCase{L" 7 ", 1, 8},
                                           SpinCase{L"+7", 1, 8}, SpinCase{L"-5", 1, 1}, SpinCase{L"0", 1, 1},
                                           SpinCase{L"2.5", 1, 1}, SpinCase{L"abc", 1, 1}, SpinCase{L"", 1, 1},
                                           SpinCase{L"-", 1, 1}, SpinCase{L"\u00a05\u00a0", 1, 6},
                                           SpinCase{L"99999999999999999999999", -1, 100000}));

TEST_F(MainWindowTest, SliderRunsFromQuarterToTwentyInStepsOfFiveHundredths) {
    MainWindow& w = open();
    const HWND s = slider();
    key(s, VK_RIGHT);
    EXPECT_DOUBLE_EQ(w.option_texts().speed, 21 / 20.0);
    EXPECT_NE(w.control_hwnd(L"1.05×"), nullptr);  // the label follows without a controller
    key(s, VK_HOME);
    EXPECT_DOUBLE_EQ(w.option_texts().speed, 0.25);
    key(s, VK_LEFT);
    EXPECT_DOUBLE_EQ(w.option_texts().speed, 0.25);  // it cannot go below 0.25
    key(s, VK_END);
    EXPECT_DOUBLE_EQ(w.option_texts().speed, 20.0);
}

TEST_F(MainWindowTest, ClickingTheTroughMovesTheThumbUnderThePointer) {
    MainWindow& w = open();
    const HWND s = slider();
    RECT r{};
    GetClientRect(s, &r);
    SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 1, r.bottom / 2));
    EXPECT_TRUE(GetCapture() == s);  // held: the thumb shows CYAN
    SendMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(r.right - 1, r.bottom / 2));
    EXPECT_DOUBLE_EQ(w.option_texts().speed, 20.0);
    EXPECT_FALSE(GetCapture() == s);
    SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, r.bottom / 2));
    SendMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(0, r.bottom / 2));
    EXPECT_DOUBLE_EQ(w.option_texts().speed, 0.25);
}

TEST_F(MainWindowTest, CheckButtonsToggleOnEveryClickEvenQuickOnes) {
    MainWindow& w = open();
    const HWND forever = find(L"Forever");
    click(forever);
    EXPECT_TRUE(w.option_texts().forever);
    EXPECT_EQ(SendMessageW(forever, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The second click of a quick pair arrives as a double-click.
    double_click_second_half(forever);
    EXPECT_FALSE(w.option_texts().forever);
    EXPECT_EQ(SendMessageW(forever, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    const HWND move = find(L"Replay cursor movement (needed for drags)");
    click(move);
    EXPECT_FALSE(w.option_texts().move);
}

TEST_F(MainWindowTest, RadioButtonsChooseExactlyOneMode) {
    MainWindow& w = open();
    const HWND recorded = find(L"Use recorded timing");
    const HWND fixed = find(L"Fixed interval (ignore recorded gaps)");
    click(fixed);
    EXPECT_TRUE(w.option_texts().fixed);
    EXPECT_EQ(SendMessageW(recorded, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(fixed, BM_GETCHECK, 0, 0), BST_CHECKED);
    click(fixed);
    EXPECT_TRUE(w.option_texts().fixed);  // choosing the chosen one keeps it
    click(recorded);
    EXPECT_FALSE(w.option_texts().fixed);
}

TEST_F(MainWindowTest, ModeRowsTakeTurnsInOnePlaceAndTheWindowKeepsItsSize) {
    MainWindow& w = open();
    const HWND s = slider();
    const HWND speed_label = find(L"1.00×");
    const HWND click_every = find(L"Click every");
    const HWND interval = find(L"100");
    const HWND move = find(L"Replay cursor movement (needed for drags)");
    EXPECT_TRUE(shown(s) && shown(speed_label));
    EXPECT_FALSE(shown(click_every) || shown(interval));
    RECT outer_before{};
    GetWindowRect(w.hwnd(), &outer_before);
    const RECT move_before = rect_in_parent(move);
    const RECT slider_rect = rect_in_parent(s);

    click(find(L"Fixed interval (ignore recorded gaps)"));
    EXPECT_FALSE(shown(s) || shown(speed_label));
    EXPECT_TRUE(shown(click_every) && shown(interval));
    // The interval row sits between the radio buttons and the check button, where the slider was.
    const RECT label_rect = rect_in_parent(click_every);
    EXPECT_GE(label_rect.top, slider_rect.top);
    EXPECT_LE(label_rect.bottom, slider_rect.bottom);
    EXPECT_EQ(label_rect.left, slider_rect.left);
    EXPECT_EQ(rect_in_parent(move).top, move_before.top);

    click(find(L"Use recorded timing"));
    EXPECT_TRUE(shown(s) && shown(speed_label));
    EXPECT_FALSE(shown(click_every) || shown(interval));
    RECT outer_after{};
    GetWindowRect(w.hwnd(), &outer_after);
    EXPECT_TRUE(EqualRect(&outer_before, &outer_after));
}

TEST_F(MainWindowTest, HandCursorOverButtons) {
    MainWindow& w = open();
    const LRESULT handled = SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.button_hwnd(ButtonId::record)),
                                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_TRUE(handled);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(MainWindowTest, OwnerDrawnButtonsKeepNoBorderStyleAndTakeTheTabKey) {
    MainWindow& w = open();
    for (ButtonId id : {ButtonId::record, ButtonId::play, ButtonId::stop, ButtonId::save, ButtonId::load, ButtonId::clear}) {
        const LONG style = GetWindowLongW(w.button_hwnd(id), GWL_STYLE);
        EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_FALSE(style & WS_BORDER);
        EXPECT_TRUE(style & WS_TABSTOP);
    }
}

TEST_F(MainWindowTest, FocusCuesStayHiddenAfterAClickAndAppearOnceTheKeyboardMovesTheFocus) {
    MainWindow& w = open();
    const HWND record = w.button_hwnd(ButtonId::record);
    const HWND play = w.button_hwnd(ButtonId::play);
    // The focus rectangle runs 3 px inside the button, where the fill is otherwise plain.
    const auto cue_pixels = [](HWND button) { return Rendering(button).others_in_row(3, theme::BLUE); };
    SetFocus(record);
    EXPECT_EQ(GetFocus(), record);
    EXPECT_EQ(cue_pixels(record), 0) << "focus shown to a mouse user";
    click(w.button_hwnd(ButtonId::clear));  // no controller: the click does nothing else
    EXPECT_NE(SendMessageW(record, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0);
    SetFocus(record);
    press_in_loop(VK_TAB);
    ASSERT_EQ(GetFocus(), play);
    EXPECT_EQ(SendMessageW(play, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0);
    EXPECT_GT(cue_pixels(play), 0) << "no focus rectangle after Tab";
    EXPECT_EQ(cue_pixels(record), 0) << "the focus rectangle stayed where the focus was";
}

TEST_F(MainWindowTest, EveryTabStopShowsItsFocusOnceTheKeyboardIsUsed) {
    MainWindow& w = open();
    SendMessageW(w.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    const HWND stops[] = {find(L"Forever"), find(L"Use recorded timing"), slider(),
                          find(L"Replay cursor movement (needed for drags)"), w.button_hwnd(ButtonId::save)};
    for (HWND stop : stops) {
        SCOPED_TRACE(ui::narrow(text_of(stop)));
        const Rendering before(stop);
        SetFocus(stop);
        const Rendering focused(stop);
        int changed = 0;
        for (int y = 0; y < before.rect().bottom; ++y)
            for (int x = 0; x < before.rect().right; ++x) changed += before.at(x, y) != focused.at(x, y);
        EXPECT_GT(changed, 0) << "the focus does not show";
    }
}

struct PressedButtons final : ViewEvents {
    void on_button(ButtonId id) override { pressed.push_back(id); }
    void tick() override {}
    void on_wake() override {}
    void on_commands() override {}
    void quit() override {}
    void on_error(std::string_view) override {}
    std::vector<ButtonId> pressed;
};

TEST_F(MainWindowTest, EnterPressesTheFocusedButtonOnceHoweverLongItIsHeld) {
    MainWindow& w = open();
    PressedButtons events;
    w.listen(&events);
    for (ButtonId id : {ButtonId::record, ButtonId::stop, ButtonId::save}) {
        SetFocus(w.button_hwnd(id));
        press_in_loop(VK_RETURN);
    }
    EXPECT_EQ(events.pressed, (std::vector<ButtonId>{ButtonId::record, ButtonId::stop, ButtonId::save}));
    // The repeats of a held key carry its previous state, down.
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0x40000001);
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) w.dispatch(msg);
    EXPECT_EQ(events.pressed.size(), 3u);
    SetFocus(find(L"Forever"));
    press_in_loop(VK_RETURN);
    EXPECT_EQ(events.pressed.size(), 3u) << "Enter on a check box pressed a button";
    EXPECT_EQ(SendMessageW(find(L"Forever"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    w.listen(nullptr);
}

TEST_F(MainWindowTest, TheTimingChoicesAreOneGroupTheArrowsMoveAndChooseAndTabReachesTheChosenOne) {
    MainWindow& w = open();
    const HWND recorded = find(L"Use recorded timing");
    const HWND fixed = find(L"Fixed interval (ignore recorded gaps)");
    const auto tab_stop = [](HWND h) { return (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) != 0; };
    EXPECT_NE(GetWindowLongW(recorded, GWL_STYLE) & WS_GROUP, 0);
    EXPECT_TRUE(tab_stop(recorded));
    EXPECT_FALSE(tab_stop(fixed));
    SetFocus(recorded);
    for (WPARAM key : {VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT}) {
        SCOPED_TRACE(key);
        const bool was_fixed = w.option_texts().fixed;
        press_in_loop(key);
        EXPECT_EQ(GetFocus(), was_fixed ? recorded : fixed);
        EXPECT_EQ(w.option_texts().fixed, !was_fixed);
        EXPECT_EQ((GetWindowLongW(find(L"Click every"), GWL_STYLE) & WS_VISIBLE) != 0, !was_fixed) << "the row of the choice";
        EXPECT_EQ(tab_stop(fixed), !was_fixed);
        EXPECT_EQ(tab_stop(recorded), was_fixed);
    }
    // From the check box before the group, Tab lands on the chosen one.
    press_in_loop(VK_DOWN);
    ASSERT_TRUE(w.option_texts().fixed);
    SetFocus(find(L"Forever"));
    press_in_loop(VK_TAB);
    press_in_loop(VK_TAB);
    EXPECT_EQ(GetFocus(), fixed);
}

TEST_F(MainWindowTest, ADisabledButtonLooksMutedGivesUpTheFocusAndComesBack) {
    MainWindow& w = open();
    const HWND stop = w.button_hwnd(ButtonId::stop);
    SetFocus(stop);
    w.set_enabled(ButtonId::stop, false);
    EXPECT_FALSE(IsWindowEnabled(stop));
    EXPECT_EQ(GetFocus(), w.button_hwnd(ButtonId::play)) << "the focus went elsewhere than the next that can act";
    const Rendering muted(stop);
    EXPECT_EQ(muted.others_in_row(0, theme::DISABLED_EDGE), 0);
    EXPECT_EQ(muted.others_in_row(2, theme::DISABLED_BUTTON.fill), 2) << "the edge at both ends only";
    w.set_enabled(ButtonId::stop, true);
    EXPECT_TRUE(IsWindowEnabled(stop));
    EXPECT_EQ(Rendering(stop).others_in_row(2, theme::SECONDARY), 0);
}

struct FocusCase {
    const char* name;
    ButtonId focused;
    std::vector<ButtonId> disabled_before;
    ButtonId expected;
    friend void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }
};

class DisabledFocus : public ::testing::WithParamInterface<FocusCase>, public MainWindowTest {};

TEST_P(DisabledFocus, AFocusedButtonThatIsDisabledHandsTheFocusToTheNearestThatCanAct) {
    const FocusCase& c = GetParam();
    MainWindow& w = open();
    for (ButtonId id : c.disabled_before) w.set_enabled(id, false);
    SetFocus(w.button_hwnd(c.focused));
    w.set_enabled(c.focused, false);
    EXPECT_EQ(GetFocus(), w.button_hwnd(c.expected)) << ui::narrow(text_of(GetFocus()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisabledFocus,
    ::testing::Values(FocusCase{"stop_to_play_before_it", ButtonId::stop, {}, ButtonId::play},
                      FocusCase{"record_to_play_after_it", ButtonId::record, {}, ButtonId::play},
                      FocusCase{"play_to_record_before_it", ButtonId::play, {}, ButtonId::record},
                      FocusCase{"clear_to_load_before_it", ButtonId::clear, {}, ButtonId::load},
                      FocusCase{"stop_past_a_disabled_play_to_record", ButtonId::stop, {ButtonId::play}, ButtonId::record}),
    [](const auto& info) { return std::string(info.param.name); });

// What the system does around a box (or a switch to another program): the window goes to the back
// with the focus where it was, and, back in front, the frame is given the focus. The window is never
// shown here: a real activation would leave this process in front for the tests that follow, whose
// keys then go astray under Wine (the e2e cases show real boxes).
void behind_a_box_and_back(MainWindow& w, const std::function<void()>& meanwhile = [] {}) {
    SendMessageW(w.hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
    meanwhile();
    SetFocus(w.hwnd());
}

TEST_F(MainWindowTest, TheFocusStartsOnRecordAndComesBackAfterABoxWhereItWas) {
    MainWindow& w = open();
    SetFocus(w.hwnd());
    EXPECT_EQ(GetFocus(), w.button_hwnd(ButtonId::record)) << "the window opened with the focus elsewhere";
    const HWND save = w.button_hwnd(ButtonId::save);
    SetFocus(save);
    behind_a_box_and_back(w);
    EXPECT_EQ(GetFocus(), save) << ui::narrow(text_of(GetFocus()));
    // Stop, disabled while the box was up, cannot have it back: the nearest that can act does.
    SetFocus(w.button_hwnd(ButtonId::stop));
    behind_a_box_and_back(w, [&] { w.set_enabled(ButtonId::stop, false); });
    EXPECT_EQ(GetFocus(), w.button_hwnd(ButtonId::play)) << ui::narrow(text_of(GetFocus()));
}

TEST_F(MainWindowTest, TheTitleShowsTheStateAfterTheNameAndTheWindowCannotBeMaximised) {
    MainWindow& w = open();
    w.set_title_state("Playing pass 2 of 3");
    EXPECT_EQ(text_of(w.hwnd()), L"Quorvel \u2014 Playing pass 2 of 3");
    w.set_title_state("");
    EXPECT_EQ(text_of(w.hwnd()), L"Quorvel");
    EXPECT_EQ(GetWindowLongW(w.hwnd(), GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(GetWindowLongW(w.hwnd(), GWL_STYLE) & WS_THICKFRAME, 0) << "still resizable";
    SendMessageW(w.hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(w.hwnd()));
}

TEST_F(MainWindowTest, SliderThumbHasAnEdgeAtRestAndLightsUpUnderThePointer) {
    open();
    const HWND s = slider();
    RECT r{};
    GetClientRect(s, &r);
    // At 1.00x the thumb sits near the left; its middle and its top-left edge pixel.
    const int thumb_w = MulDiv(20, static_cast<int>(window->dpi()), 96);
    const int left = MulDiv(20 - 5, r.right - thumb_w, 400 - 5);
    const int mid_x = left + thumb_w / 2;
    const int mid_y = r.bottom / 2;
    Rendering rest(s);
    EXPECT_EQ(rest.at(mid_x, mid_y), theme::PANEL);
    EXPECT_EQ(rest.at(left, mid_y), theme::INK3) << "no edge at rest";
    EXPECT_EQ(rest.at(left - 1, mid_y), theme::BG);
    SendMessageW(s, WM_MOUSEMOVE, 0, MAKELPARAM(mid_x, mid_y));
    EXPECT_EQ(Rendering(s).at(mid_x, mid_y), theme::CYAN) << "not lit under the pointer";
    SendMessageW(s, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Rendering(s).at(mid_x, mid_y), theme::PANEL) << "still lit after the pointer left";
}

TEST_F(MainWindowTest, AStatusTooLongForItsLineShowsWhatFitsAndAnEllipsis) {
    MainWindow& w = open();
    const HWND status = find(L"Idle");
    const std::string name = "Saved " + std::string(120, 'w') + ".json";
    w.set_status(name, Tone::success);
    EXPECT_EQ(text_of(status), ui::widen(name));  // read from outside, the text stays whole
    const Rendering whole(status);
    // What fits, set as the text itself, looks exactly the same.
    ui::WindowDc dc(status);
    ui::TextPainter painter;
    const std::wstring shown = painter.fitted(dc.get(), reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)),
                                              ui::widen(name), whole.rect().right);
    ASSERT_EQ(shown.back(), L'…');
    w.set_status(ui::narrow(shown), Tone::success);
    const Rendering fitted(status);
    int differ = 0;
    for (int y = 0; y < whole.rect().bottom; ++y)
        for (int x = 0; x < whole.rect().right; ++x) differ += whole.at(x, y) != fitted.at(x, y);
    EXPECT_EQ(differ, 0) << "the long text was cut where the line ends";
}

struct FitCase {
    const char* name;
    const wchar_t* text;
    int width_in_zeros;  // the room, in widths of "0"
    const wchar_t* expected;
};

class TextFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextFit, ATextTooWideEndsInAnEllipsisWithinItsRoom) {
    const FitCase& c = GetParam();
    ui::WindowDc dc(nullptr);
    ui::UniqueFont font(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas"));
    ui::TextPainter painter;
    SIZE zero{};
    {
        ui::SelectGuard keep(dc.get(), font.get());
        GetTextExtentPoint32W(dc.get(), L"0", 1, &zero);
    }
    const int width = c.width_in_zeros * zero.cx;
    const std::wstring fitted = painter.fitted(dc.get(), font.get(), c.text, width);
    EXPECT_EQ(fitted, c.expected);
    EXPECT_LE(painter.measure(dc.get(), font.get(), fitted).cx, std::max<LONG>(width, painter.measure(dc.get(), font.get(), L"…").cx));
}

// A fixed-pitch font: every character, the ellipsis included, is one "0" wide.
INSTANTIATE_TEST_SUITE_P(Cases, TextFit,
                         ::testing::Values(FitCase{"fits", L"Saved a.json", 12, L"Saved a.json"},
                                           FitCase{"one_too_many", L"Saved ab.json", 12, L"Saved ab.js…"},
                                           FitCase{"no_blank_before_the_dots", L"Saved averylongname", 7, L"Saved…"},
                                           FitCase{"room_for_the_dots_only", L"Saved", 1, L"…"},
                                           FitCase{"empty", L"", 0, L""}),
                         [](const auto& info) { return info.param.name; });

struct IconCase {
    const char* name;
    int content;  // 0: none, 1: a good icon, 2: not an icon at all
    bool expect_icon;
};

class WindowIcon : public MainWindowTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(WindowIcon, ComesFromIconIcoBesideTheProgramWhenItLoads) {
    if (GetParam().content == 1) write_icon(dir / "icon.ico");
    if (GetParam().content == 2) std::ofstream(dir / "icon.ico") << "not an icon";
    MainWindow& w = open();
    const bool has_icon = SendMessageW(w.hwnd(), WM_GETICON, ICON_BIG, 0) != 0;
    EXPECT_EQ(has_icon, GetParam().expect_icon);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowIcon,
                         ::testing::Values(IconCase{"missing", 0, false}, IconCase{"good", 1, true},
                                           IconCase{"unreadable", 2, false}),
                         [](const auto& info) { return info.param.name; });

// Counts what the window asks of the controller.
struct CountingEvents final : ViewEvents {
    void on_button(ButtonId) override {}
    void tick() override { ++ticks; }
    void on_wake() override { ++wakes; }
    void on_commands() override { ++commands; }
    void quit() override {}
    void on_error(std::string_view) override {}
    int wakes = 0;
    int commands = 0;
    int ticks = 0;
};

// Keys that nothing here answers, typed into the window in front: they wait in its input queue.
void type_unused_keys(int count) {
    std::vector<INPUT> keys(2 * static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = VK_F24;
        keys[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

bool input_waits() { return HIWORD(GetQueueStatus(QS_INPUT)) != 0; }

// Runs the window's messages, all of them, until `done` holds.
template <class Done>
bool pump_until(MainWindow& w, Done done) {
    const ULONGLONG end = GetTickCount64() + 10000;
    MSG msg{};
    while (!done()) {
        if (GetTickCount64() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) w.dispatch(msg);
    }
    return true;
}

TEST_F(MainWindowTest, AWakeWhileInputWaitsRunsTheCommandsAtOnceAndTheStatusesOnceTheInputHasGone) {
    MainWindow& w = open();
    w.show(SW_SHOWNORMAL);
    SetForegroundWindow(w.hwnd());
    CountingEvents events;
    w.listen(&events);
    type_unused_keys(8);
    ASSERT_TRUE(input_waits());
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        std::thread([&] { w.wake(); }).join();
        // The wake alone: the input stays queued, and so does the timer the statuses wait for.
        MSG msg{};
        ASSERT_TRUE(PeekMessageW(&msg, w.hwnd(), WM_APP, 0xBFFF, PM_REMOVE));
        w.dispatch(msg);
        EXPECT_FALSE(PeekMessageW(&msg, w.hwnd(), WM_APP, 0xBFFF, PM_NOREMOVE)) << "one wake, one message";
        ASSERT_TRUE(input_waits());
        EXPECT_EQ(events.commands, round);
        EXPECT_EQ(events.wakes, 0);
    }
    EXPECT_TRUE(pump_until(w, [&] { return events.wakes == 1; })) << "the statuses' turn never came";
    // With nothing in the way, each wake runs them at once, and the next is heard again.
    for (int wakes = 2; wakes <= 3; ++wakes) {
        std::thread([&] { w.wake(); }).join();
        EXPECT_TRUE(pump_until(w, [&] { return events.wakes == wakes; })) << "wake " << wakes << " went unheard";
    }
    w.listen(nullptr);
}

// One schedule keeps the tick coming, so that a tick at rest costs no call to the system; the
// controller's schedule at each tick leaves it running.
TEST_F(MainWindowTest, TheTickRepeatsFromOneScheduleAndAnotherOfTheSameIntervalKeepsIt) {
    MainWindow& w = open();
    CountingEvents events;
    w.listen(&events);
    w.schedule_tick(20);
    EXPECT_TRUE(pump_until(w, [&] { return events.ticks >= 3; })) << "ticks: " << events.ticks;
    w.schedule_tick(20);
    const int before = events.ticks;
    EXPECT_TRUE(pump_until(w, [&] { return events.ticks >= before + 2; })) << "ticks: " << events.ticks;
    w.listen(nullptr);
}

TEST_F(MainWindowTest, CloseWithoutControllerDestroysTheWindowAndEndsTheLoop) {
    MainWindow& w = open();
    SendMessageW(w.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(w.hwnd(), nullptr);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, DroppingTheWindowObjectEndsNoLoop) {
    open();
    window.reset();
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, DestroyEndsTheLoopAndLaterViewCallsAreHarmless) {
    MainWindow& w = open();
    w.schedule_tick(60);
    w.destroy();
    EXPECT_EQ(w.hwnd(), nullptr);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    w.set_status("Idle", Tone::idle);
    w.set_info("No recording yet");
    w.schedule_tick(60);
    w.destroy();
}

}  // namespace
}  // namespace quorvel
