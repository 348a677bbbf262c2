// Watches a program's windows from outside and prints a line each time what they show changes, so an
// end-to-end test can follow a status line that changes within a second, and time it, without asking
// the program anything: window texts, rects and visibility are read with GetWindowTextW and friends,
// which for another process's window read the system's copy and send the program no message.
//   window_watch.exe PERIOD_MS TITLE [TITLE ...]
// Every PERIOD_MS it looks at every top-level window whose title is one of TITLEs, or one of them with
// a state after it ("Quorvel — Recording"; the program's main
// window and its message boxes share a title; a dialog has its own) and, when anything differs from
// the last line, prints one JSON object (UTF-8) per line:
//   {"ms": <since start-up>, "keys": [<hotkeys down>], "windows": [{"hwnd", "pid", "class", "title",
//    "visible", "foreground", "rect", "client", "children": [{"class", "id", "visible", "rect", "text"},
//    ...]}, ...]}
// Rects are [left, top, right, bottom] on screen; texts are read at every look, rects and visibility at
// every eighth. An edit control's typed text is not the system's copy, so it may be missing; wintext.exe
// reads that. "keys" names those of F6, F7, F8 and Esc that GetAsyncKeyState reads as down, which is
// what the program's hotkey poller reads: under Wine a key is down there only once the thread that
// owns the focused window has taken its X event, which can be long after xdotool pressed it.
// Runs until it is ended.
#include <windows.h>

#include "tool_common.h"
#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using tool::now_ms;
using tool::class_name;
using tool::client_rect_on_screen;
using tool::json_rect;
using tool::json_string;
using tool::utf8;


// The system's copy of the text: no message reaches the window's program.
std::wstring text_of(HWND hwnd) {
    wchar_t buf[1024];
    int n = GetWindowTextW(hwnd, buf, 1024);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// What never changes for a window: read once, as every read is a round trip to the server.
struct Fixed {
    std::string json_class;
    long id = 0;
};

// The children's texts are read at every look, their rects and visibility at every SLOW_EVERY-th,
// so a changed text is seen within a period or two even with some thirty controls to read.
constexpr int SLOW_EVERY = 8;

struct Look {
    const std::vector<std::wstring>* titles;
    bool slow = false;
    std::map<HWND, Fixed>* fixed;
    std::map<HWND, std::string>* geometry;  // visibility and rect, from the last slow look
    std::string json;
};

const Fixed& fixed_of(Look& look, HWND hwnd) {
    auto it = look.fixed->find(hwnd);
    if (it == look.fixed->end())
        it = look.fixed->emplace(hwnd, Fixed{json_string(class_name(hwnd)), static_cast<long>(GetDlgCtrlID(hwnd))}).first;
    return it->second;
}

const std::string& geometry_of(Look& look, HWND hwnd) {
    auto it = look.geometry->find(hwnd);
    if (look.slow || it == look.geometry->end()) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        std::string g = std::string("\"visible\":") + (IsWindowVisible(hwnd) ? "true" : "false") + ",\"rect\":" +
                        json_rect(r);
        it = look.geometry->insert_or_assign(hwnd, std::move(g)).first;
    }
    return it->second;
}

struct ChildList {
    Look* look;
    std::string json;
};

BOOL CALLBACK add_child(HWND child, LPARAM lp) {
    auto& list = *reinterpret_cast<ChildList*>(lp);
    const Fixed& fixed = fixed_of(*list.look, child);
    if (!list.json.empty()) list.json += ",";
    list.json += "{\"class\":" + fixed.json_class + ",\"id\":" + std::to_string(fixed.id) + "," +
                 geometry_of(*list.look, child) + ",\"text\":" + json_string(text_of(child)) + "}";
    return TRUE;
}

BOOL CALLBACK add_window(HWND hwnd, LPARAM lp) {
    auto& look = *reinterpret_cast<Look*>(lp);
    const std::wstring title = text_of(hwnd);
    bool wanted = false;
    for (const std::wstring& t : *look.titles) wanted = wanted || tool::title_matches(title, t);
    if (!wanted) return TRUE;
    ChildList children{&look, {}};
    EnumChildWindows(hwnd, add_child, reinterpret_cast<LPARAM>(&children));
    const Fixed& fixed = fixed_of(look, hwnd);
    auto top = look.geometry->find(hwnd);
    if (look.slow || top == look.geometry->end()) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        char head[160];
        std::snprintf(head, sizeof head, "\"hwnd\":%llu,\"pid\":%lu,\"visible\":%s,\"foreground\":%s,",
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), pid,
                      IsWindowVisible(hwnd) ? "true" : "false", GetForegroundWindow() == hwnd ? "true" : "false");
        top = look.geometry->insert_or_assign(hwnd, std::string(head) + "\"rect\":" + json_rect(rect) +
                                                        ",\"client\":" + json_rect(client_rect_on_screen(hwnd)))
                  .first;
    }
    if (!look.json.empty()) look.json += ",";
    look.json += "{" + top->second + ",\"class\":" + fixed.json_class + ",\"title\":" + json_string(title) +
                 ",\"children\":[" + children.json + "]}";
    return TRUE;
}

struct Key {
    int vk;
    const char* name;
};
constexpr Key HOTKEYS[] = {{VK_F6, "F6"}, {VK_F7, "F7"}, {VK_F8, "F8"}, {VK_ESCAPE, "Esc"}};

std::string keys_down() {
    std::string json;
    for (const Key& key : HOTKEYS) {
        if (!(GetAsyncKeyState(key.vk) & 0x8000)) continue;
        if (!json.empty()) json += ",";
        json += std::string("\"") + key.name + "\"";
    }
    return "[" + json + "]";
}

}  // namespace

int main() {
    tool::now_ms();  // starts the clock
    _setmode(_fileno(stdout), _O_BINARY);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        std::fputs("usage: window_watch PERIOD_MS TITLE [TITLE ...]\n", stderr);
        return 2;
    }
    const DWORD period = static_cast<DWORD>(std::max(1, _wtoi(argv[1])));
    std::vector<std::wstring> titles(argv + 2, argv + argc);
    LocalFree(argv);
    // Sleep keeps to the period only with the finer timer.
    timeBeginPeriod(1);

    std::map<HWND, Fixed> fixed;
    std::map<HWND, std::string> geometry;
    std::string last = "-";
    for (unsigned long n = 0;; ++n) {
        Look look{&titles, n % SLOW_EVERY == 0, &fixed, &geometry, {}};
        EnumWindows(add_window, reinterpret_cast<LPARAM>(&look));
        std::string now = "\"keys\":" + keys_down() + ",\"windows\":[" + look.json + "]}\n";
        if (now != last) {
            last = now;
            char ms[48];
            std::snprintf(ms, sizeof ms, "{\"ms\":%.1f,", now_ms());
            std::string line = ms + last;
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        }
        Sleep(period);
    }
}
