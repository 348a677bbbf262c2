// The fair reference for Quorvel's start-up: a plain program that makes what Quorvel's window is made
// of and nothing more. The same manifest (common controls 6, per-monitor dpi), the same common
// controls, window class and style, and the same 28 children as standard controls (13 static, 10
// button, 3 edit, a trackbar, an up-down with its buddy), each made at its place in Quorvel's window
// at 96 dpi; no subclassing, no owner-draw, no fonts of its own.
//   minimal_controls.exe   a window titled "Minimal controls", until it is closed
#include <windows.h>

#include <commctrl.h>

#include <cwchar>

namespace {

// One table drives the program: wWinMain creates the parent window unshown, walks the table to
// create a child for each row, and only then shows the window and runs the message loop. Row order
// matters twice: it gives the tab order, and an up-down takes the control made just before it as
// its buddy. window_proc handles only the window's destruction, which ends the loop. If the parent
// or a child can't be created, the program returns 1 before showing anything.
struct Child {
    const wchar_t* window_class;
    const wchar_t* text;
    DWORD style;
    RECT place;  // left, top, width, height in client pixels at 96 dpi
    bool hidden = false;  // the lines of the mode not chosen
};

constexpr DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD CHECK = BS_AUTOCHECKBOX | WS_TABSTOP;
// Neither WS_GROUP nor WS_TABSTOP here: the first radio button adds both, the second joins its
// group, and the trackbar's WS_GROUP ends it. Checking one button therefore clears only the other.
constexpr DWORD RADIO = BS_AUTORADIOBUTTON;
constexpr DWORD EDIT = ES_AUTOHSCROLL | WS_TABSTOP;

// The hidden rows lie on the trackbar's strip (y 333 to 355), so making them visible as well would
// overlap it.
const Child CHILDREN[] = {
    {L"STATIC", L"Quorvel", SS_NOPREFIX, {14, 14, 402, 22}},
    {L"STATIC", L"Idle", SS_NOPREFIX, {14, 38, 402, 14}},
    {L"BUTTON", L"\u25cf Record", PUSH, {27, 73, 122, 28}},
    {L"BUTTON", L"\u25b6 Play", PUSH, {154, 73, 122, 28}},
    {L"BUTTON", L"\u25a0 Stop", PUSH, {281, 73, 122, 28}},
    {L"STATIC", L"No recording yet", SS_NOPREFIX, {27, 111, 376, 14}},
    {L"STATIC", L"REPEAT", SS_NOPREFIX, {27, 163, 376, 12}},
    {L"EDIT", L"1", EDIT, {31, 186, 57, 14}},
    {UPDOWN_CLASSW, L"", UDS_ARROWKEYS | UDS_NOTHOUSANDS, {91, 184, 14, 18}},
    {L"STATIC", L"times", SS_NOPREFIX, {114, 186, 31, 14}},
    {L"BUTTON", L"Forever", CHECK, {161, 185, 63, 16}},
    {L"STATIC", L"Pause between passes", SS_NOPREFIX, {27, 214, 129, 14}},
    {L"EDIT", L"0.0", EDIT, {168, 214, 43, 14}},
    {L"STATIC", L"sec", SS_NOPREFIX, {223, 214, 21, 14}},
    {L"STATIC", L"SPEED", SS_NOPREFIX, {27, 269, 376, 12}},
    {L"BUTTON", L"Use recorded timing", RADIO | WS_GROUP | WS_TABSTOP, {27, 287, 131, 16}},
    {L"BUTTON", L"Fixed interval (ignore recorded gaps)", RADIO, {27, 309, 222, 16}},
    {TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | TBS_BOTH | WS_TABSTOP | WS_GROUP, {27, 333, 327, 22}},
    {L"STATIC", L"1.00\u00d7", SS_NOPREFIX | SS_CENTER, {354, 337, 49, 14}},
    {L"STATIC", L"Click every", SS_NOPREFIX, {27, 337, 62, 14}, true},
    {L"EDIT", L"100", EDIT, {101, 337, 50, 14}, true},
    {L"STATIC", L"ms", SS_NOPREFIX, {163, 337, 18, 14}, true},
    {L"BUTTON", L"Replay cursor movement (needed for drags)", CHECK, {27, 365, 261, 16}},
    {L"BUTTON", L"Save", PUSH, {29, 419, 121, 28}},
    {L"BUTTON", L"Load", PUSH, {154, 419, 121, 28}},
    {L"BUTTON", L"Clear", PUSH, {279, 419, 122, 28}},
    {L"STATIC", L"F6 record   \u00b7   F7 play   \u00b7   F8 stop   \u00b7   Esc abort", SS_NOPREFIX, {14, 470, 402, 12}},
    {L"STATIC", L"Hotkeys work even when this window is not focused.", SS_NOPREFIX, {14, 482, 402, 12}},
};

constexpr SIZE CLIENT{430, 506};
// The sizing border stays, but children keep their places when the window is resized.
// WS_CLIPCHILDREN keeps the parent's background painting off them.
constexpr DWORD WINDOW_STYLE = (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX) | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_CONTROLPARENT;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    // DefWindowProcW answers WM_CLOSE by destroying the window, which leads here; without the quit
    // message the loop would wait on with no window.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QuorvelMinimalControls";
    RegisterClassExW(&wc);
    // Grows the 430 x 506 client area by the frame and caption. Left and top turn negative, so the
    // full size is right - left by bottom - top.
    RECT outer{0, 0, CLIENT.cx, CLIENT.cy};
    AdjustWindowRectEx(&outer, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
    // launch_bench finds this window by its exact title, so the two strings must stay the same.
    HWND window = CreateWindowExW(WINDOW_EX_STYLE, wc.lpszClassName, L"Minimal controls", WINDOW_STYLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) return 1;
    int id = 100;
    HWND buddy = nullptr;
    for (const Child& child : CHILDREN) {
        const RECT& r = child.place;
        // right and bottom are passed as width and height, as the table stores them. Ids run from
        // 100 to 127 in table order.
        HWND made = CreateWindowExW(0, child.window_class, child.text, WS_CHILD | (child.hidden ? 0 : WS_VISIBLE) | child.style,
                                    r.left, r.top, r.right, r.bottom, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
                                    instance, nullptr);
        if (made == nullptr) return 1;
        if (std::wcscmp(child.window_class, UPDOWN_CLASSW) == 0) {
            SendMessageW(made, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
            // The 32-bit message is needed because 100000 doesn't fit the 16-bit limits of
            // UDM_SETRANGE.
            SendMessageW(made, UDM_SETRANGE32, 1, 100000);
        } else if (std::wcscmp(child.window_class, TRACKBAR_CLASSW) == 0) {
            // Both limits are set without a redraw; the position message then redraws once.
            SendMessageW(made, TBM_SETRANGEMIN, FALSE, 5);
            SendMessageW(made, TBM_SETRANGEMAX, FALSE, 400);
            SendMessageW(made, TBM_SETPOS, TRUE, 20);
        }
        buddy = made;
    }
    ShowWindow(window, show_command);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Handles Tab and arrow keys between the children; a message it has processed must not be
        // dispatched again.
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
