#include "win/raw_input_win32.h"

#include <vector>

namespace quorvel {

namespace {

// Which window the process's raw input of `usage` goes to.
HWND raw_input_target(USHORT usage) {
    UINT count = 0;
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> devices(count);
    if (count == 0 || GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)) == UINT(-1))
        return nullptr;
    for (const RAWINPUTDEVICE& d : devices)
        if (d.usUsagePage == HID_USAGE_PAGE_GENERIC && d.usUsage == usage) return d.hwndTarget;
    return nullptr;
}

}  // namespace

HWND watch_raw_input(const wchar_t* window_class, WNDPROC proc, USHORT usage) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = module;
    wc.lpszClassName = window_class;
    // A second watch finds the class registered already.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    HWND window = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (window == nullptr) return nullptr;
    RAWINPUTDEVICE device{HID_USAGE_PAGE_GENERIC, usage, RIDEV_INPUTSINK, window};
    if (!RegisterRawInputDevices(&device, 1, sizeof device)) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

void unwatch_raw_input(HWND window, USHORT usage) {
    if (window == nullptr) return;
    // A later watch's thread may have taken the registration over; it is not ours to drop then.
    if (raw_input_target(usage) == window) {
        RAWINPUTDEVICE device{HID_USAGE_PAGE_GENERIC, usage, RIDEV_REMOVE, nullptr};
        RegisterRawInputDevices(&device, 1, sizeof device);
    }
    DestroyWindow(window);
}

}  // namespace quorvel
