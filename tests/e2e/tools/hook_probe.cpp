// Logs what a low-level mouse hook sees, so the end-to-end tests can check that real X input reaches
// WH_MOUSE_LL inside the Wine desktop before they trust a recording made there.
//   hook_probe.exe LOGFILE [SECONDS]
// Log lines: "<ms> READY" once the hook is in, then "<ms> <message> <x> <y> <mouseData> <flags>" in hex
// for the last two, then "<ms> DONE" after SECONDS (default 60).
#include <windows.h>

#include "tool_common.h"
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

using tool::now_ms;

FILE* g_log = nullptr;
HHOOK g_hook = nullptr;

const char* message_name(WPARAM wp) {
    if (const char* name = tool::button_message_name(static_cast<UINT>(wp))) return name;
    switch (wp) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    case WM_MOUSEHWHEEL: return "WM_MOUSEHWHEEL";
    default: return "OTHER";
    }
}

LRESULT CALLBACK hook_proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp);
        std::fprintf(g_log, "%.1f %s %ld %ld %lx %lx\n", now_ms(), message_name(wp), m->pt.x, m->pt.y, m->mouseData,
                     m->flags);
        std::fflush(g_log);
    }
    return CallNextHookEx(g_hook, code, wp, lp);
}

}  // namespace

int main() {
    tool::now_ms();  // starts the clock
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fputs("usage: hook_probe LOGFILE [SECONDS]\n", stderr);
        return 2;
    }
    double seconds = argc > 2 ? _wtof(argv[2]) : 60.0;
    g_log = _wfopen(argv[1], L"w");
    if (!g_log) return 1;
    g_hook = SetWindowsHookExW(WH_MOUSE_LL, hook_proc, GetModuleHandleW(nullptr), 0);
    if (!g_hook) {
        std::fprintf(g_log, "%.1f FAILED %lu\n", now_ms(), GetLastError());
        std::fclose(g_log);
        return 1;
    }
    std::fprintf(g_log, "%.1f READY\n", now_ms());
    std::fflush(g_log);

    // The hook is called only while this thread pumps messages.
    SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(g_hook);
    std::fprintf(g_log, "%.1f DONE\n", now_ms());
    std::fclose(g_log);
    LocalFree(argv);
    return 0;
}
