#pragma once
// One owner for every handle and GDI object the window makes: copies are deleted so that nothing
// is released twice, moves hand the handle on.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "win/utf16_win32.h"

namespace quorvel::ui {

template <class Handle, class Release>
class Unique {
public:
    Unique() = default;
    explicit Unique(Handle handle) : _handle(handle) {}
    ~Unique() { reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(std::exchange(other._handle, nullptr));
        return *this;
    }

    Handle get() const { return _handle; }
    explicit operator bool() const { return _handle != nullptr; }
    void reset(Handle handle = nullptr) {
        if (_handle) Release{}(_handle);
        _handle = handle;
    }

private:
    Handle _handle = nullptr;
};

struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DestroyIconHandle {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DeleteMemoryDc {
    void operator()(HDC dc) const { DeleteDC(dc); }
};

using UniqueFont = Unique<HFONT, DeleteGdiObject>;
using UniqueBrush = Unique<HBRUSH, DeleteGdiObject>;
using UniquePen = Unique<HPEN, DeleteGdiObject>;
using UniqueBitmap = Unique<HBITMAP, DeleteGdiObject>;
using UniqueIcon = Unique<HICON, DestroyIconHandle>;
using UniqueMemoryDc = Unique<HDC, DeleteMemoryDc>;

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
