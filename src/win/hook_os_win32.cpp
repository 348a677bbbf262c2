// The real low-level mouse hook and thread message loop.
#include <windows.h>

#include <memory>
#include <utility>

#include "os/hook_os.h"
#include "win/platform_win32.h"
#include "win/raw_input_win32.h"

namespace quorvel {

namespace {

// A hook procedure gets no context pointer, but Windows calls a low-level hook on the thread that
// installed it, so that thread's own slot finds the sink.
thread_local HookSink* t_sink = nullptr;

thread_local HookSink* t_raw_sink = nullptr;
thread_local HWND t_raw_window = nullptr;

constexpr wchar_t RAW_WINDOW_CLASS[] = L"QuorvelRawMouse";

LRESULT CALLBACK raw_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INPUT && t_raw_sink != nullptr) t_raw_sink->on_raw_mouse();
    // WM_INPUT must reach DefWindowProc, which frees the input's data.
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK mouse_hook_proc(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode >= 0 && t_sink != nullptr) {
        const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        t_sink->on_mouse(static_cast<std::uint32_t>(wParam), Point{info->pt.x, info->pt.y}, info->mouseData);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

class Win32HookOs final : public HookOs {
public:
    std::uint32_t current_thread_id() override { return GetCurrentThreadId(); }

    void ensure_message_queue() override {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }

    UniqueHook install_mouse_hook(HookSink& sink) override {
        if (t_sink != nullptr) {
            // The thread's one slot is taken; a second hook would steal the first one's events.
            SetLastError(ERROR_ALREADY_EXISTS);
            return {};
        }
        t_sink = &sink;
        // Every pointer movement on the desktop waits for this thread; it must not queue behind
        // ordinary work, and it sleeps between hook calls anyway.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, mouse_hook_proc, GetModuleHandleW(nullptr), 0);
        if (hook == nullptr) {
            const DWORD error = GetLastError();
            t_sink = nullptr;
            SetLastError(error);
            return {};
        }
        return UniqueHook(*this, hook);
    }

    std::uint32_t last_error() override { return GetLastError(); }

    void remove_hook(HookHandle hook) override {
        UnhookWindowsHookEx(static_cast<HHOOK>(hook));
        t_sink = nullptr;
    }

    bool watch_raw_mouse(HookSink& sink) override {
        if (t_raw_window != nullptr) return false;
        // Delivered whichever window is in front, as the hook is.
        HWND window = watch_raw_input(RAW_WINDOW_CLASS, raw_window_proc, HID_USAGE_GENERIC_MOUSE);
        if (window == nullptr) return false;
        t_raw_window = window;
        t_raw_sink = &sink;
        return true;
    }

    void unwatch_raw_mouse() override {
        if (t_raw_window == nullptr) return;
        unwatch_raw_input(std::exchange(t_raw_window, nullptr), HID_USAGE_GENERIC_MOUSE);
        t_raw_sink = nullptr;
    }

    int pump_message() override {
        MSG msg;
        const BOOL result = GetMessageW(&msg, nullptr, 0, 0);
        if (result != 0 && result != -1) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return result;
    }

    bool post_quit(std::uint32_t thread_id) override {
        return PostThreadMessageW(thread_id, WM_QUIT, 0, 0) != 0;
    }

    bool post_wake(std::uint32_t thread_id) override {
        return PostThreadMessageW(thread_id, WM_APP, 0, 0) != 0;
    }

    bool own_window_at(Point pt) override {
        // WindowFromPoint asks the windows of the calling thread to hit-test themselves, and this
        // thread has none that can be hit: the answer comes from the window manager's own tables.
        HWND hit = WindowFromPoint(POINT{pt.x, pt.y});
        if (hit == nullptr) return false;
        HWND top = GetAncestor(hit, GA_ROOT);
        DWORD pid = 0;
        GetWindowThreadProcessId(top != nullptr ? top : hit, &pid);
        return pid == _pid;
    }

private:
    const DWORD _pid = GetCurrentProcessId();
};

}  // namespace

std::unique_ptr<HookOs> make_hook_os() { return std::make_unique<Win32HookOs>(); }

}  // namespace quorvel
