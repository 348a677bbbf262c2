// The reference the start-up and idle figures are measured against, in the same Wine prefix: a plain
// Win32 window and nothing else, which is as fast as a program can show a window there and as little as
// one can do while it waits.
//   minimal_window.exe          a window titled "Minimal window", until it is closed
//   minimal_window.exe --poll   the same, with what Quorvel runs at rest: a 60 ms timer on the window
//                               and a thread that reads the four hotkeys' state every 20 ms
#include <windows.h>

#include <cwchar>
#include <initializer_list>

namespace {

constexpr UINT_PTR TICK = 1;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER) return 0;
    return DefWindowProcW(window, message, w, l);
}

DWORD WINAPI poll_keys(void*) {
    for (;;) {
        for (int vk : {VK_F6, VK_F7, VK_F8, VK_ESCAPE}) GetAsyncKeyState(vk);
        Sleep(20);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show_command) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QuorvelMinimalWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Minimal window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 480, 360, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    if (std::wcsstr(command_line, L"--poll") != nullptr) {
        SetTimer(window, TICK, 60, nullptr);
        CloseHandle(CreateThread(nullptr, 0, poll_keys, nullptr, 0, nullptr));
    }
    ShowWindow(window, show_command);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
