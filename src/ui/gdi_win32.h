#pragma once
// The GDI objects the window makes, each with its one owner (win/unique_handle_win32.h), and the
// guards that put a DC back as it was.
#include <windows.h>

#include <string>
#include <string_view>

#include "win/unique_handle_win32.h"
#include "win/utf16_win32.h"

namespace quorvel::ui {

// GDI objects have no INVALID_HANDLE_VALUE: nullptr alone is none.
struct GdiObject {
    static bool empty(HGDIOBJ object) { return object == nullptr; }
    static void release(HGDIOBJ object) { DeleteObject(object); }
};
struct IconHandle {
    static bool empty(HICON icon) { return icon == nullptr; }
    static void release(HICON icon) { DestroyIcon(icon); }
};
struct MemoryDc {
    static bool empty(HDC dc) { return dc == nullptr; }
    static void release(HDC dc) { DeleteDC(dc); }
};

using UniqueFont = Unique<HFONT, GdiObject>;
using UniqueBrush = Unique<HBRUSH, GdiObject>;
using UniquePen = Unique<HPEN, GdiObject>;
using UniqueBitmap = Unique<HBITMAP, GdiObject>;
using UniqueIcon = Unique<HICON, IconHandle>;
using UniqueMemoryDc = Unique<HDC, MemoryDc>;

// Puts the previous object back, so a DC never leaves a paint with one of ours still selected.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : _dc(dc), _old(SelectObject(dc, object)) {}
    ~SelectGuard() {
        if (_old && _old != HGDI_ERROR) SelectObject(_dc, _old);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC _dc;
    HGDIOBJ _old;
};

class PaintDc {
public:
    explicit PaintDc(HWND window) : _window(window), _dc(BeginPaint(window, &_ps)) {}
    ~PaintDc() { EndPaint(_window, &_ps); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return _dc; }

private:
    HWND _window;
    PAINTSTRUCT _ps{};
    HDC _dc;
};

class WindowDc {
public:
    explicit WindowDc(HWND window) : _window(window), _dc(GetDC(window)) {}
    ~WindowDc() {
        if (_dc) ReleaseDC(_window, _dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return _dc; }

private:
    HWND _window;
    HDC _dc;
};

using quorvel::narrow;
using quorvel::widen;

inline std::wstring window_text(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace quorvel::ui
