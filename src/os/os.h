#pragma once
// The narrow seams through which the portable core reaches Windows. Each has a real Win32 side
// (src/win/*_win32.cpp) and a fake for native tests (tests/fakes). Nothing here includes
// <windows.h>; the layouts mirror the Win32 structures they stand for.
#include <cstdint>
#include <optional>

namespace quorvel {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Origin and size of the virtual desktop, all monitors together, in physical pixels.
struct VirtualDesktop {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One MOUSEINPUT, as SendInput takes it.
struct MouseInput {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t mouseData = 0;
    std::uint32_t dwFlags = 0;
    friend bool operator==(const MouseInput&, const MouseInput&) = default;
};

// Synthetic mouse output and what it needs to read.
class MouseOs {
public:
    virtual ~MouseOs() = default;
    // SendInput of one INPUT_MOUSE: nothing when Windows took it, else the error code of its refusal
    // (the input desktop is not ours: the lock screen, a UAC prompt, Ctrl+Alt+Del). Input that UIPI
    // drops on its way to an elevated window counts as taken: Windows does not say.
    virtual std::optional<std::uint32_t> send_input(const MouseInput& input) = 0;
    virtual Point cursor_pos() = 0;                        // GetCursorPos, (0, 0) on failure
    virtual VirtualDesktop virtual_desktop() = 0;          // the four SM_*VIRTUALSCREEN metrics
};

// The asynchronous key state, for the hotkey poller.
class KeyStateOs {
public:
    virtual ~KeyStateOs() = default;
    virtual std::uint16_t async_key_state(int vk) = 0;  // GetAsyncKeyState
};

}  // namespace quorvel
