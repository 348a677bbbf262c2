// Reads a program's window from outside, so the end-to-end tests see its status and info lines without
// any test-only switch in the program. Prints one JSON object (UTF-8) per line.
//   wintext.exe TITLE                the window: its rects and every descendant's class, id, rect, text and
//                                    whether it has the keyboard focus
//   wintext.exe --wait SECONDS TITLE the same, once the window exists (exit 1 if it never does)
//   wintext.exe --close TITLE        posts WM_CLOSE to it
//   wintext.exe --move X Y TITLE     puts its top-left corner at (X, Y), its size kept
//   wintext.exe --list               every visible top-level window with a title
// Rects are [left, top, right, bottom] in screen coordinates; "close" is the centre of the caption's
// close box, found by hit-testing, or null. TITLE also finds a window that shows its state after it
// ("Quorvel — Recording"). Exit codes: 0 done, 1 no such window, 2 bad usage.
#include <windows.h>

#include "tool_common.h"
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using tool::class_name;
using tool::client_rect_on_screen;
using tool::json_rect;
using tool::json_string;
using tool::utf8;

std::wstring window_text(HWND hwnd) {
    // WM_GETTEXT with a time limit: a hung target must not hang the test.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             2000, &copied))
        return {};
    text.resize(static_cast<size_t>(copied));
    return text;
}

DWORD_PTR hit_test(HWND hwnd, long x, long y) {
    DWORD_PTR hit = HTNOWHERE;
    SendMessageTimeoutW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(x), static_cast<short>(y)),
                        SMTO_ABORTIFHUNG, 2000, &hit);
    return hit;
}

// A point well inside the caption's close box, as the window itself reports it by hit-testing. Each
// cross-process hit test costs milliseconds under Wine, so the box's centre from the metrics is tried
// first; only when that misses does a scan walk one row and one column.
std::string close_box(HWND hwnd, const RECT& window, const RECT& client) {
    if (client.top <= window.top) return "null";
    long frame = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    long size = GetSystemMetrics(SM_CXSIZE);
    long row = (window.top + client.top) / 2;
    long x = window.right - frame - size / 2;
    char buf[48];
    if (hit_test(hwnd, x, row) == HTCLOSE) {
        std::snprintf(buf, sizeof buf, "[%ld,%ld]", x, row);
        return buf;
    }
    x = -1;
    for (long cx = window.right - 1; cx > window.right - 200 && cx > window.left; cx -= 2) {
        if (hit_test(hwnd, cx, row) == HTCLOSE) {
            x = cx;
            break;
        }
    }
    if (x < 0) return "null";
    long left = x, right = x, top = row, bottom = row;
    while (left - 1 > window.left && hit_test(hwnd, left - 1, row) == HTCLOSE) --left;
    while (right + 1 < window.right && hit_test(hwnd, right + 1, row) == HTCLOSE) ++right;
    long cx = (left + right) / 2;
    while (top - 1 >= window.top && hit_test(hwnd, cx, top - 1) == HTCLOSE) --top;
    while (bottom + 1 < client.top && hit_test(hwnd, cx, bottom + 1) == HTCLOSE) ++bottom;
    std::snprintf(buf, sizeof buf, "[%ld,%ld]", cx, (top + bottom) / 2);
    return buf;
}

struct Children {
    HWND focus = nullptr;
    std::string json;
};

BOOL CALLBACK add_child(HWND child, LPARAM lp) {
    auto* c = reinterpret_cast<Children*>(lp);
    RECT r{};
    GetWindowRect(child, &r);
    if (!c->json.empty()) c->json += ",";
    char ids[96];
    std::snprintf(ids, sizeof ids, "\"id\":%ld,\"visible\":%s,\"enabled\":%s,\"focused\":%s",
                  static_cast<long>(GetDlgCtrlID(child)), IsWindowVisible(child) ? "true" : "false",
                  IsWindowEnabled(child) ? "true" : "false", child == c->focus ? "true" : "false");
    c->json += "{\"class\":" + json_string(class_name(child)) + "," + ids + ",\"rect\":" + json_rect(r) +
               ",\"text\":" + json_string(window_text(child)) + "}";
    return TRUE;
}

void print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void describe(HWND hwnd) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    RECT client = client_rect_on_screen(hwnd);
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(hwnd, &pid);
    Children children;
    // The focus of the window's own thread: another process has no focus of its own to read.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(thread, &gui)) children.focus = gui.hwndFocus;
    EnumChildWindows(hwnd, add_child, reinterpret_cast<LPARAM>(&children));
    char head[192];
    std::snprintf(head, sizeof head, "{\"hwnd\":%llu,\"pid\":%lu,\"visible\":%s,\"foreground\":%s,\"iconic\":%s,",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), pid,
                  IsWindowVisible(hwnd) ? "true" : "false", GetForegroundWindow() == hwnd ? "true" : "false",
                  IsIconic(hwnd) ? "true" : "false");
    print(std::string(head) + "\"title\":" + json_string(window_text(hwnd)) + ",\"class\":" +
          json_string(class_name(hwnd)) + ",\"rect\":" + json_rect(window) + ",\"client\":" + json_rect(client) +
          ",\"close\":" + close_box(hwnd, window, client) + ",\"children\":[" + children.json + "]}");
}

BOOL CALLBACK list_one(HWND hwnd, LPARAM) {
    if (!IsWindowVisible(hwnd)) return TRUE;
    std::wstring title = window_text(hwnd);
    if (title.empty()) return TRUE;
    RECT r{};
    GetWindowRect(hwnd, &r);
    print("{\"title\":" + json_string(title) + ",\"class\":" + json_string(class_name(hwnd)) + ",\"rect\":" +
          json_rect(r) + "}");
    return TRUE;
}

int usage() {
    std::fputs("usage: wintext [--wait SECONDS | --close | --minimize | --move X Y] TITLE | wintext --list\n", stderr);
    return 2;
}

}  // namespace

int main() {
    // Bytes out as they are: no CRLF translation of the UTF-8 lines.
    _setmode(_fileno(stdout), _O_BINARY);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return usage();
    std::wstring first = argv[1];
    if (first == L"--list") {
        EnumWindows(list_one, 0);
        return 0;
    }
    if (first == L"--close") {
        if (argc != 3) return usage();
        HWND hwnd = tool::find_window(argv[2]);
        if (!hwnd) return 1;
        return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (first == L"--minimize") {
        // As the caption's minimise box does.
        if (argc != 3) return usage();
        HWND hwnd = tool::find_window(argv[2]);
        if (!hwnd) return 1;
        return PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0) ? 0 : 1;
    }
    if (first == L"--move") {
        if (argc != 5) return usage();
        HWND hwnd = tool::find_window(argv[4]);
        if (!hwnd) return 1;
        return SetWindowPos(hwnd, nullptr, _wtoi(argv[2]), _wtoi(argv[3]), 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 1;
    }
    double wait_seconds = 0;
    const wchar_t* title = argv[1];
    if (first == L"--wait") {
        if (argc != 4) return usage();
        wait_seconds = _wtof(argv[2]);
        title = argv[3];
    } else if (argc != 2) {
        return usage();
    }
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_seconds * 1000);
    HWND hwnd;
    while (!(hwnd = tool::find_window(title)) && GetTickCount64() < deadline) Sleep(50);
    if (!hwnd) return 1;
    describe(hwnd);
    LocalFree(argv);
    return 0;
}
