// A window that says when keys and clicks reached a program, for the stop keys' tests and benchmark.
//   key_probe.exe X Y WIDTH HEIGHT LOGFILE
// Log lines, one flushed line each: "<ms> <what> <detail>", ms on the program's one clock
// (monotonic_seconds, which under Wine reads CLOCK_MONOTONIC_RAW) so that other processes can compare:
//   READY                         the window is up and the key watches run
//   WM_KEYDOWN vk / WM_KEYUP vk   keys this window received while it had the focus (auto-repeat included)
//   POLL_DOWN vk / POLL_UP vk     F6-F8 and Esc as a 1 ms GetAsyncKeyState loop sees them
//   RAW_DOWN vk / RAW_UP vk       the same keys as raw keyboard input (RIDEV_INPUTSINK) delivers them
//   WM_LBUTTONDOWN x y ...        every mouse button message, in screen coordinates
#include <windows.h>

#include "tool_common.h"
#include <mmsystem.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <thread>

namespace {

FILE* g_log = nullptr;
std::mutex g_log_mutex;
constexpr int KEYS[] = {VK_F6, VK_F7, VK_F8, VK_ESCAPE};

double clock_ms() { return 1000.0 * quorvel::monotonic_seconds(); }

void log_line(const char* what, long a, long b = LONG_MIN) {
    const double at = clock_ms();
    std::lock_guard lock(g_log_mutex);
    if (b == LONG_MIN)
        std::fprintf(g_log, "%.3f %s %ld\n", at, what, a);
    else
        std::fprintf(g_log, "%.3f %s %ld %ld\n", at, what, a, b);
    std::fflush(g_log);
}

bool watched(int vk) {
    for (int k : KEYS)
        if (k == vk) return true;
    return false;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (const char* name = tool::button_message_name(msg)) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &p);
        log_line(name, p.x, p.y);
        return 0;
    }
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        log_line("WM_KEYDOWN", static_cast<long>(wp));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        log_line("WM_KEYUP", static_cast<long>(wp));
        return 0;
    case WM_INPUT: {
        RAWINPUT input;
        UINT size = sizeof input;
        if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lp), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) !=
                static_cast<UINT>(-1) &&
            input.header.dwType == RIM_TYPEKEYBOARD && watched(input.data.keyboard.VKey))
            log_line(input.data.keyboard.Flags & RI_KEY_BREAK ? "RAW_UP" : "RAW_DOWN", input.data.keyboard.VKey);
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        return 1;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 6) {
        std::fputs("usage: key_probe X Y WIDTH HEIGHT LOGFILE\n", stderr);
        return 2;
    }
    g_log = _wfopen(argv[5], L"w");
    if (!g_log) return 1;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuorvelKeyProbe";
    if (!RegisterClassExW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"key_probe", WS_POPUP, _wtoi(argv[1]), _wtoi(argv[2]),
                                _wtoi(argv[3]), _wtoi(argv[4]), nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    RAWINPUTDEVICE keyboard{0x01, 0x06, RIDEV_INPUTSINK, hwnd};
    if (!RegisterRawInputDevices(&keyboard, 1, sizeof keyboard)) return 1;

    // The reference a poller can at best reach: 1 ms sleeps, every key read each time.
    std::atomic<bool> alive{true};
    timeBeginPeriod(1);
    std::thread poller([&] {
        bool was_down[sizeof KEYS / sizeof KEYS[0]] = {};
        while (alive) {
            for (std::size_t i = 0; i < sizeof KEYS / sizeof KEYS[0]; ++i) {
                const bool down = (GetAsyncKeyState(KEYS[i]) & 0x8000) != 0;
                if (down != was_down[i]) log_line(down ? "POLL_DOWN" : "POLL_UP", KEYS[i]);
                was_down[i] = down;
            }
            Sleep(1);
        }
    });
    log_line("READY", 0);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    alive = false;
    poller.join();
    timeEndPeriod(1);
    std::fclose(g_log);
    LocalFree(argv);
    return 0;
}
