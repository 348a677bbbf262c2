#pragma once
// Raw input for a thread of its own, whichever program is in front: the recorder's mouse watch and
// the hotkeys' keyboard both come this way. Windows keeps one target window per process and usage.
#include <windows.h>

namespace quorvel {

inline constexpr USHORT HID_USAGE_PAGE_GENERIC = 0x01;
inline constexpr USHORT HID_USAGE_GENERIC_MOUSE = 0x02;
inline constexpr USHORT HID_USAGE_GENERIC_KEYBOARD = 0x06;

// A message-only window of the calling thread, of the class given (registered here, with `proc`),
// that receives the raw input of `usage` with RIDEV_INPUTSINK, and never RIDEV_NOLEGACY: the
// program in front still gets its input. nullptr when it cannot be had.
HWND watch_raw_input(const wchar_t* window_class, WNDPROC proc, USHORT usage);
// On the same thread: ends the registration, unless another window has taken it over since, and
// destroys the window.
void unwatch_raw_input(HWND window, USHORT usage);

}  // namespace quorvel
