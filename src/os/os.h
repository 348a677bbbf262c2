#pragma once
// The narrow seams through which the portable core reaches Windows. Each has a real Win32 side
// (src/win/*_win32.cpp) and a fake for native tests (tests/fakes). Nothing here includes
// <windows.h>; the layouts mirror the Win32 structures they stand for.
#include <cstdint>
#include <optional>
#include <vector>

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

// One monitor's rectangle on the virtual desktop, as RECT has it: right and bottom lie just outside.
struct MonitorRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

// When Windows makes two presses of one button a double-click: the second within `time` seconds of
// the first (GetDoubleClickTime) and inside the rectangle of `width` x `height` pixels centred on it
// (SM_CXDOUBLECLK x SM_CYDOUBLECLK). The values are Windows' defaults.
struct DoubleClick {
    double time = 0.5;
    std::int32_t width = 4;
    std::int32_t height = 4;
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
    // The monitors connected now (EnumDisplayMonitors), in virtual-desktop pixels; empty when Windows
    // would not say. The virtual desktop is only their bounding box: it has holes where none is.
    virtual std::vector<MonitorRect> monitors() = 0;
    virtual DoubleClick double_click() = 0;                // as the user has set it now
};

// One key going down or up, as raw keyboard input reports it; a held key's auto-repeat is more downs.
struct KeyEvent {
    int vk = 0;
    bool down = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The keyboard, for the hotkeys: raw keyboard input where it can be had, the asynchronous key state
// always. Neither takes a key from the program in front.
class KeyStateOs {
public:
    virtual ~KeyStateOs() = default;
    // GetAsyncKeyState: 0x8000 while the key is down; 0x0001 when it went down since the last read,
    // by any program (Windows keeps one such bit for all of them).
    virtual std::uint16_t async_key_state(int vk) = 0;
    // Raw keyboard input for the calling thread, whichever program is in front (RIDEV_INPUTSINK, to a
    // message-only window of its own); false when it cannot be had. Ended by unwatch_keys on that thread.
    virtual bool watch_keys() = 0;
    // On the watching thread: waits until key events come, wake() is called or `timeout` seconds
    // pass (never, when negative), and appends the events that came, oldest first. False when the
    // wait itself failed and the watch cannot go on.
    virtual bool wait_keys(double timeout, std::vector<KeyEvent>& events) = 0;
    virtual void unwatch_keys() = 0;
    // From any thread: the watching thread's wait_keys in progress, or its next one, returns at once.
    virtual void wake() = 0;
};

}  // namespace quorvel
