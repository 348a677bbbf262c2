// A target window for the end-to-end tests: it sits where it is told and logs every mouse message it
// receives, in screen coordinates, one flushed line each, so a test can read what reached a program.
//   click_target.exe X Y WIDTH HEIGHT LOGFILE [--title T] [--color RRGGBB] [--topmost] [--moves] [--dblclks]
// With --dblclks its class has CS_DBLCLKS, so the second press of a double-click comes as WM_*BUTTONDBLCLK.
// Log lines: "<ms> <message> <screen x> <screen y> [<detail>]", where ms counts from start-up,
// detail is the wheel delta or the X button number; "<ms> READY <left> <top> <right> <bottom>" comes first,
// "<ms> CLOSED" last.
#include <windows.h>

#include "tool_common.h"
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

using tool::button_message_name;
using tool::now_ms;

FILE* g_log = nullptr;
bool g_log_moves = false;
double g_last_move_ms = -1000.0;
COLORREF g_color = RGB(0xFF, 0x00, 0xFF);

// Moves would swamp the log; one line per this many milliseconds is enough to follow a path.
constexpr double MOVE_LOG_GAP_MS = 20.0;

void log_line(const char* name, int x, int y, const char* detail = nullptr) {
    if (!g_log) return;
    if (detail)
        std::fprintf(g_log, "%.1f %s %d %d %s\n", now_ms(), name, x, y, detail);
    else
        std::fprintf(g_log, "%.1f %s %d %d\n", now_ms(), name, x, y);
    std::fflush(g_log);  // the test reads the log while we run
}

POINT client_to_screen(HWND hwnd, LPARAM lp) {
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ClientToScreen(hwnd, &p);
    return p;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (const char* name = button_message_name(msg)) {
        POINT p = client_to_screen(hwnd, lp);
        bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_XBUTTONDOWN;
        // Keep the release of a press that began here, even when a drag ends outside.
        if (down) SetCapture(hwnd);
        constexpr WPARAM ANY_BUTTON = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
        if (!down && (GET_KEYSTATE_WPARAM(wp) & ANY_BUTTON) == 0) ReleaseCapture();
        if (msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP || msg == WM_XBUTTONDBLCLK) {
            char detail[8];
            std::snprintf(detail, sizeof detail, "%u", static_cast<unsigned>(GET_XBUTTON_WPARAM(wp)));
            log_line(name, p.x, p.y, detail);
            return TRUE;  // an X button message is handled by returning TRUE
        }
        log_line(name, p.x, p.y);
        return 0;
    }
    switch (msg) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        char detail[16];
        std::snprintf(detail, sizeof detail, "%d", static_cast<int>(GET_WHEEL_DELTA_WPARAM(wp)));
        // Wheel messages already carry screen coordinates.
        log_line(msg == WM_MOUSEWHEEL ? "WM_MOUSEWHEEL" : "WM_MOUSEHWHEEL", static_cast<short>(LOWORD(lp)),
                 static_cast<short>(HIWORD(lp)), detail);
        return 0;
    }
    case WM_MOUSEMOVE: {
        double t = now_ms();
        if (g_log_moves && t - g_last_move_ms >= MOVE_LOG_GAP_MS) {
            g_last_move_ms = t;
            POINT p = client_to_screen(hwnd, lp);
            log_line("WM_MOUSEMOVE", p.x, p.y);
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(g_color);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_DESTROY:
        if (g_log) {
            std::fprintf(g_log, "%.1f CLOSED\n", now_ms());
            std::fflush(g_log);
        }
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

int usage() {
    std::fprintf(stderr, "usage: click_target X Y WIDTH HEIGHT LOGFILE [--title T] [--color RRGGBB] [--topmost] [--moves] "
                         "[--dblclks]\n");
    return 2;
}

}  // namespace

int main() {
    tool::now_ms();  // starts the clock

    // Wide arguments, so a log path or title outside the ANSI code page survives.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 6) return usage();
    int x = _wtoi(argv[1]), y = _wtoi(argv[2]), w = _wtoi(argv[3]), h = _wtoi(argv[4]);
    const wchar_t* log_path = argv[5];
    std::wstring title = L"click_target";
    bool topmost = false;
    bool dblclks = false;
    for (int i = 6; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (arg == L"--color" && i + 1 < argc) {
            unsigned long rgb = std::wcstoul(argv[++i], nullptr, 16);
            g_color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        } else if (arg == L"--topmost") {
            topmost = true;
        } else if (arg == L"--moves") {
            g_log_moves = true;
        } else if (arg == L"--dblclks") {
            dblclks = true;
        } else {
            return usage();
        }
    }
    if (w <= 0 || h <= 0) return usage();

    g_log = _wfopen(log_path, L"w");
    if (!g_log) {
        std::fprintf(stderr, "click_target: cannot open the log file\n");
        return 1;
    }

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS every press arrives as a plain button-down.
    wc.style = dblclks ? CS_DBLCLKS : 0;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuorvelClickTarget";
    if (!RegisterClassExW(&wc)) return 1;

    // A popup has no frame, so the given rectangle is exactly the area that receives the mouse.
    HWND hwnd = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, wc.lpszClassName, title.c_str(), WS_POPUP, x, y, w, h,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);

    RECT r;
    GetWindowRect(hwnd, &r);
    std::fprintf(g_log, "%.1f READY %ld %ld %ld %ld\n", now_ms(), r.left, r.top, r.right, r.bottom);
    std::fflush(g_log);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::fclose(g_log);
    LocalFree(argv);
    return 0;
}
