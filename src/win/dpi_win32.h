#pragma once
// Process DPI awareness and the per-window DPI that fonts follow.
#include <windows.h>

namespace quorvel {

inline constexpr UINT DEFAULT_DPI = 96;

// Declares the process DPI-aware, so that hook and synthetic-input coordinates are physical pixels
// on scaled displays. Call before any window exists; never fails.
void set_dpi_aware();

// GetDpiForWindow where the system has it; DEFAULT_DPI when it is missing or answers 0.
UINT dpi_for_window(HWND window);

// The system's dpi, which a new window on the primary monitor has; one on another monitor may have
// its own (dpi_for_window, once it is made).
UINT system_dpi();

// A font size in points as pixels at `dpi` (9 pt is 12 px at 96 dpi, 18 px at 144 dpi).
int font_pixels(int points, UINT dpi);

inline double pixels_per_point(UINT dpi) { return dpi / 72.0; }

// The outer size of a window whose client area is `client`, at the window's DPI.
SIZE window_size_for_client(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace quorvel
