#pragma once
// What the test tools share: a millisecond clock from the tool's start, and JSON text for the
// lines they print.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "os/clock.h"
#include "win/utf16_win32.h"

namespace tool {

// Milliseconds since the first call, which each tool makes as its main begins.
inline double now_ms() {
    static const double start = quorvel::monotonic_seconds();
    return 1000.0 * (quorvel::monotonic_seconds() - start);
}

inline std::string utf8(const std::wstring& w) { return quorvel::narrow(w); }

// A window may show its state after its name ("Quorvel — Recording"): the name alone finds it.
inline bool title_matches(const std::wstring& title, const std::wstring& name) {
    return title == name || title.rfind(name + L" \u2014 ", 0) == 0;
}

// As FindWindowW, by title_matches: the first top-level window in z-order, shown or not.
inline HWND find_window(const std::wstring& name) {
    struct Search {
        const std::wstring* name;
        HWND found;
    } search{&name, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lp);
            wchar_t text[256];
            const int n = GetWindowTextW(hwnd, text, 256);
            if (!title_matches(std::wstring(text, static_cast<std::size_t>(std::max(n, 0))), *s.name)) return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::string json_string(const std::wstring& w) {
    std::string out = "\"";
    for (unsigned char c : utf8(w)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The name a log line gives a button message (dblclicks included); nothing for any other message.
inline const char* button_message_name(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_XBUTTONDOWN: return "WM_XBUTTONDOWN";
    case WM_XBUTTONUP: return "WM_XBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDBLCLK: return "WM_RBUTTONDBLCLK";
    case WM_MBUTTONDBLCLK: return "WM_MBUTTONDBLCLK";
    case WM_XBUTTONDBLCLK: return "WM_XBUTTONDBLCLK";
    default: return nullptr;
    }
}

inline std::wstring class_name(HWND hwnd) {
    wchar_t buf[256];
    int n = GetClassNameW(hwnd, buf, 256);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

inline RECT client_rect_on_screen(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(hwnd, &a);
    ClientToScreen(hwnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

inline std::string json_rect(const RECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return buf;
}

}  // namespace tool
