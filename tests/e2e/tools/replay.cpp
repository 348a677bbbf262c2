// Plays a recording with the real Player, the real mouse output and the real waiter, countdown
// included, and exits once the playback is done. For the end-to-end tests of the player.
//   replay.exe [FILE] [--events "T KIND X Y [DATA]; ..."] [--speed S] [--repeat N] [--forever] [--gap G]
//              [--fixed] [--interval I] [--no-move] [--stop-after SECONDS]
// FILE holds one event per line, "T KIND X Y [DATA]" (KIND as in recording files: mv, wh, ld, lu, ...;
// X and Y "-" for an event without position; # starts a comment). Without FILE or --events a short
// built-in path with a click is played. Prints "<ms> status <text> <colour>" for every status message
// and "<ms> done" at the end, ms counted from start-up; exit code 0, or 2 for bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "os/mouse_output.h"
#include "os/waiter.h"
#include "player/player.h"
#include "win/platform_win32.h"

using namespace quorvel;

namespace {

bool parse_event(const std::string& line, Event& e, std::string& error) {
    std::istringstream in(line);
    std::string t, kind, x, y;
    long data = 0;
    if (!(in >> t >> kind >> x >> y)) {
        error = "want T KIND X Y [DATA]: " + line;
        return false;
    }
    in >> data;
    const auto k = kind_from_name(kind);
    if (!k) {
        error = "unknown kind: " + kind;
        return false;
    }
    e = make_event(std::atof(t.c_str()), *k, 0, 0, static_cast<std::int32_t>(data));
    if (x == "-" || y == "-") {
        e.has_pos = false;
    } else {
        e.x = std::atoi(x.c_str());
        e.y = std::atoi(y.c_str());
    }
    return true;
}

bool parse_lines(std::istream& in, char separator, std::vector<Event>& events, std::string& error) {
    std::string line;
    while (std::getline(in, line, separator)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        Event e;
        if (!parse_event(line, e, error)) return false;
        events.push_back(e);
    }
    return true;
}

std::vector<Event> built_in() {
    return {make_event(0.0, Kind::move, 400, 300), make_event(0.2, Kind::move, 450, 320),
            make_event(0.4, Kind::left_down, 450, 320), make_event(0.5, Kind::left_up, 450, 320)};
}

// Synthetic input moves the pointer under Wine only for a process with a window; this one is one
// pixel in the bottom-right corner, out of the way of anything a test clicks.
HWND make_window() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvelReplay";
    RegisterClassW(&wc);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + w - 1, y = GetSystemMetrics(SM_YVIRTUALSCREEN) + h - 1;
    return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"replay", WS_POPUP | WS_VISIBLE, x,
                           y, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
}

int usage(const std::string& why) {
    std::fprintf(stderr, "replay: %s\n", why.c_str());
    return 2;
}

const char* tone_name(Tone tone) {
    switch (tone) {
    case Tone::idle: return "idle";
    case Tone::active: return "active";
    case Tone::warning: return "warning";
    case Tone::success: return "success";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Event> events;
    bool given = false;
    PlaybackOptions opts;
    double stop_after = -1.0;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--forever") {
            opts.forever = true;
        } else if (arg == "--fixed") {
            opts.fixed = true;
        } else if (arg == "--no-move") {
            opts.move = false;
        } else if (arg == "--events" || arg == "--speed" || arg == "--repeat" || arg == "--gap" ||
                   arg == "--interval" || arg == "--stop-after") {
            if (!(v = value())) return usage("missing value for " + arg);
            if (arg == "--events") {
                std::istringstream in(v);
                if (!parse_lines(in, ';', events, error)) return usage(error);
                given = true;
            } else if (arg == "--speed") {
                opts.speed = std::atof(v);
            } else if (arg == "--repeat") {
                opts.repeat = std::atoll(v);
            } else if (arg == "--gap") {
                opts.gap = std::atof(v);
            } else if (arg == "--interval") {
                opts.interval = std::atof(v);
            } else {
                stop_after = std::atof(v);
            }
        } else if (!arg.empty() && arg[0] != '-') {
            std::ifstream in(arg);
            if (!in) return usage("cannot read " + arg);
            if (!parse_lines(in, '\n', events, error)) return usage(error);
            given = true;
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (!given) events = built_in();

    HWND window = make_window();
    auto mouse = make_mouse_os();
    auto waiter = make_waiter();
    StatusQueue q;
    Player player(q, *mouse, *waiter);
    const double start = waiter->now();
    auto ms = [&] { return 1000.0 * (waiter->now() - start); };
    player.start(std::move(events), opts);

    bool done = false;
    bool stopped = false;
    while (!done) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        while (auto m = q.try_take()) {
            if (m->type == StatusMessage::Type::done) {
                std::printf("%.1f done\n", ms());
                done = true;
            } else {
                std::printf("%.1f status %s %s\n", ms(), m->text.c_str(), tone_name(m->tone));
            }
            std::fflush(stdout);
        }
        if (!stopped && stop_after >= 0.0 && ms() >= 1000.0 * stop_after) {
            std::printf("%.1f stop\n", ms());
            std::fflush(stdout);
            player.stop();
            stopped = true;
        }
        if (!done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    player.wait_idle(5.0);
    DestroyWindow(window);
    return 0;
}
