// The real synthetic mouse output: SendInput, GetCursorPos, the virtual-desktop metrics, the monitors
// and the double-click settings.
#include <windows.h>

#include <memory>
#include <vector>

#include "os/os.h"
#include "win/platform_win32.h"

namespace quorvel {

namespace {

// Under Wine a thread that sends input and never reads its own message queue holds a couple of hundred
// bytes more per input until it ends: a long playback would grow without end. Reading the queue this
// often keeps it flat.
constexpr int SENDS_PER_QUEUE_READ = 100;
thread_local int t_sends = 0;

// Nothing is meant for the sending thread; what is there anyway is dispatched as usual, and a quit
// is put back for the thread's own loop.
void read_own_queue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
    reinterpret_cast<std::vector<MonitorRect>*>(list)->push_back({rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
}

class Win32MouseOs final : public MouseOs {
public:
    std::optional<std::uint32_t> send_input(const MouseInput& in) override {
        if (++t_sends % SENDS_PER_QUEUE_READ == 0) read_own_queue();
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = in.dx;
        input.mi.dy = in.dy;
        input.mi.mouseData = in.mouseData;
        input.mi.dwFlags = in.dwFlags;
        input.mi.time = 0;
        input.mi.dwExtraInfo = 0;
        if (SendInput(1, &input, sizeof(INPUT)) == 1) return std::nullopt;
        // A refusal normally says ERROR_ACCESS_DENIED; one that says nothing is still a refusal.
        const DWORD error = GetLastError();
        return error != 0 ? error : static_cast<DWORD>(ERROR_ACCESS_DENIED);
    }

    Point cursor_pos() override {
        POINT p{};
        GetCursorPos(&p);
        return {p.x, p.y};
    }

    VirtualDesktop virtual_desktop() override {
        return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

    std::vector<MonitorRect> monitors() override {
        // Without a device context each rectangle comes in virtual-desktop pixels.
        std::vector<MonitorRect> list;
        if (!EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list))) list.clear();
        return list;
    }

    DoubleClick double_click() override {
        return {GetDoubleClickTime() / 1000.0, GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)};
    }
};

}  // namespace

std::unique_ptr<MouseOs> make_mouse_os() { return std::make_unique<Win32MouseOs>(); }

}  // namespace quorvel
