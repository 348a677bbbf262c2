// Prints what Quorvel reads of the desktop, through Quorvel's own code where it has any: the DPI
// awareness it declares, the virtual desktop the player normalises over, the pointer position, and
// for each monitor its rectangles and the DPI of a window placed on it. One JSON line:
//   {"virtual": [x, y, width, height], "cursor": [x, y], "screen": [width, height],
//    "monitors": [{"rect", "work", "primary", "window_dpi"}, ...], "window": {"monitor", "dpi"} or null}
//   desktop_info.exe [TITLE]   "window" describes the top-level window of that title, as its program sees it
#include <windows.h>

#include "tool_common.h"
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "os/os.h"
#include "win/dpi_win32.h"
#include "win/platform_win32.h"

namespace {

using tool::json_rect;

// A window of this process on the monitor: the DPI that fonts and layout follow there.
UINT dpi_on(const RECT& monitor) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvelDesktopInfo";
    RegisterClassW(&wc);
    HWND probe = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP,
                                 (monitor.left + monitor.right) / 2, (monitor.top + monitor.bottom) / 2, 10, 10,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    const UINT dpi = quorvel::dpi_for_window(probe);
    DestroyWindow(probe);
    return dpi;
}

std::string monitor_json(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return "null";
    return "{\"rect\":" + json_rect(info.rcMonitor) + ",\"work\":" + json_rect(info.rcWork) + ",\"primary\":" +
           ((info.dwFlags & MONITORINFOF_PRIMARY) ? "true" : "false") +
           ",\"window_dpi\":" + std::to_string(dpi_on(info.rcMonitor)) + "}";
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM lp) {
    auto& json = *reinterpret_cast<std::string*>(lp);
    if (!json.empty()) json += ",";
    json += monitor_json(monitor);
    return TRUE;
}

}  // namespace

int main() {
    // As Quorvel's main does first: the metrics below are then physical pixels.
    quorvel::set_dpi_aware();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc > 2) {
        std::fputs("usage: desktop_info [TITLE]\n", stderr);
        return 2;
    }
    auto mouse = quorvel::make_mouse_os();
    const quorvel::VirtualDesktop desktop = mouse->virtual_desktop();
    const quorvel::Point cursor = mouse->cursor_pos();
    std::string monitors;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    std::string window = "null";
    if (argc == 2) {
        if (HWND hwnd = FindWindowW(nullptr, argv[1])) {
            window = "{\"monitor\":" + monitor_json(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL)) +
                     ",\"dpi\":" + std::to_string(quorvel::dpi_for_window(hwnd)) + "}";
        }
    }
    LocalFree(argv);
    char head[160];
    std::snprintf(head, sizeof head, "{\"virtual\":[%d,%d,%d,%d],\"cursor\":[%d,%d],\"screen\":[%d,%d],", desktop.x,
                  desktop.y, desktop.width, desktop.height, cursor.x, cursor.y, GetSystemMetrics(SM_CXSCREEN),
                  GetSystemMetrics(SM_CYSCREEN));
    std::printf("%s\"monitors\":[%s],\"window\":%s}\n", head, monitors.c_str(), window.c_str());
    return 0;
}
