#include "win/dpi_win32.h"

#include "win/system_dll_win32.h"

namespace quorvel {

namespace {

HMODULE user32() { return GetModuleHandleW(L"user32.dll"); }

}  // namespace

void set_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set_context = entry_point<SetContext>(user32(), "SetProcessDpiAwarenessContext")) {
        // -4 is DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2.
        set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
        return;
    }
    // Only the system folder: a shcore.dll planted beside the program must never be loaded.
    if (HMODULE shcore = load_system_library(L"shcore.dll")) {
        using SetAwareness = HRESULT(WINAPI*)(int);
        auto set_awareness = entry_point<SetAwareness>(shcore, "SetProcessDpiAwareness");
        if (set_awareness) set_awareness(2);  // PROCESS_PER_MONITOR_DPI_AWARE
        // The awareness is process state and outlives the library.
        FreeLibrary(shcore);
        if (set_awareness) return;
    }
    using SetAware = BOOL(WINAPI*)();
    if (auto set_aware = entry_point<SetAware>(user32(), "SetProcessDPIAware")) set_aware();
}

UINT dpi_for_window(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const auto get_dpi = entry_point<GetDpi>(user32(), "GetDpiForWindow");
    const UINT dpi = get_dpi ? get_dpi(window) : 0;
    return dpi ? dpi : DEFAULT_DPI;
}

UINT system_dpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DEFAULT_DPI;
}

int font_pixels(int points, UINT dpi) { return MulDiv(points, static_cast<int>(dpi), 72); }

SIZE window_size_for_client(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, client.cx, client.cy};
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = entry_point<AdjustForDpi>(user32(), "AdjustWindowRectExForDpi");
    if (!(adjust_for_dpi && adjust_for_dpi(&rect, style, FALSE, ex_style, dpi)))
        AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace quorvel
