// The keyboard for the hotkeys: raw keyboard input to a message-only window of the hotkeys' thread,
// and the asynchronous key state.
#include <windows.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "os/os.h"
#include "win/platform_win32.h"
#include "win/raw_input_win32.h"
#include "win/unique_handle_win32.h"

namespace quorvel {

namespace {

constexpr wchar_t RAW_WINDOW_CLASS[] = L"QuorvelRawKeys";

class Win32KeyStateOs final : public KeyStateOs {
public:
    Win32KeyStateOs() : _wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    std::uint16_t async_key_state(int vk) override { return static_cast<std::uint16_t>(GetAsyncKeyState(vk)); }

    bool watch_keys() override {
        if (!_wake || _window != nullptr) return false;
        // WM_INPUT is read in wait_keys, then reaches DefWindowProc, which frees the input's data.
        _window = watch_raw_input(RAW_WINDOW_CLASS, DefWindowProcW, HID_USAGE_GENERIC_KEYBOARD);
        return _window != nullptr;
    }

    bool wait_keys(double timeout, std::vector<KeyEvent>& events) override {
        const ULONGLONG start = GetTickCount64();
        const bool forever = timeout < 0.0;
        const ULONGLONG limit = forever ? 0 : static_cast<ULONGLONG>(std::ceil(timeout * 1000.0));
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_INPUT) _read(reinterpret_cast<HRAWINPUT>(msg.lParam), events);
                DispatchMessageW(&msg);
            }
            if (!events.empty()) return true;
            const ULONGLONG spent = GetTickCount64() - start;
            if (!forever && spent >= limit) return true;
            const DWORD left = forever ? INFINITE : static_cast<DWORD>(limit - spent);
            const HANDLE wake = _wake.get();
            const DWORD woke = MsgWaitForMultipleObjectsEx(1, &wake, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woke == WAIT_FAILED) return false;
            if (woke != WAIT_OBJECT_0 + 1) return true;  // woken, or timed out
        }
    }

    void unwatch_keys() override { unwatch_raw_input(std::exchange(_window, nullptr), HID_USAGE_GENERIC_KEYBOARD); }

    void wake() override {
        if (_wake) SetEvent(_wake.get());
    }

private:
    static void _read(HRAWINPUT handle, std::vector<KeyEvent>& events) {
        RAWINPUT input;
        UINT size = sizeof input;
        if (GetRawInputData(handle, RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1)) return;
        if (input.header.dwType != RIM_TYPEKEYBOARD) return;
        events.push_back({input.data.keyboard.VKey, (input.data.keyboard.Flags & RI_KEY_BREAK) == 0});
    }

    UniqueHandle _wake;      // auto-reset: a wake() before the wait still ends it
    HWND _window = nullptr;  // the watching thread's
};

}  // namespace

std::unique_ptr<KeyStateOs> make_key_state_os() { return std::make_unique<Win32KeyStateOs>(); }

}  // namespace quorvel
