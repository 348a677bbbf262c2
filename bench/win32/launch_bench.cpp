// Launch to mapped window: how long from CreateProcess until a program's main window is visible,
// for Quorvel.exe and, in the same run and alternating with it, two references: the plain window of
// minimal_window.exe, as fast as a program can show a window, and minimal_controls.exe, a plain
// program that makes the same window of standard controls (the fair reference). Ratios are taken in
// each round, so that they hold however busy the machine is.
//   launch_bench.exe PAIRS QUORVEL.EXE [BEFORE.EXE]
// BEFORE.EXE, when given, is timed in the same rounds (an older build, to compare with). Each
// program runs from a copy in a folder of its own under %TEMP%, so that its recordings folder is
// fresh, and is closed (WM_CLOSE) before the next starts.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

double now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

std::wstring widen(const char* s) {
    std::wstring out(MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), static_cast<int>(out.size()));
    out.resize(out.size() - 1);
    return out;
}

struct Program {
    const char* name;
    std::wstring exe;       // the copy that is run
    const wchar_t* title;   // of its main window
    std::vector<double> ms;
};

std::wstring copy_to_own_folder(const std::wstring& source, const wchar_t* folder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"quorvel-launch-" + folder;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring target = dir + L"\\" + source.substr(source.find_last_of(L"\\/") + 1);
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
        std::fprintf(stderr, "launch_bench: cannot copy %ls\n", source.c_str());
        std::exit(1);
    }
    return target;
}

struct Find {
    DWORD pid;
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK find_window(HWND hwnd, LPARAM lp) {
    auto& f = *reinterpret_cast<Find*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t title[64];
    if (pid != f.pid || !IsWindowVisible(hwnd) || GetWindowTextW(hwnd, title, 64) == 0 ||
        std::wstring(title) != f.title)
        return TRUE;
    f.found = hwnd;
    return FALSE;
}

// Milliseconds from CreateProcess to the visible main window; the program is closed again.
double launch(const Program& p) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + p.exe + L"\"";
    const double start = now();
    if (!CreateProcessW(p.exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "launch_bench: cannot start %ls\n", p.exe.c_str());
        std::exit(1);
    }
    Find f{pi.dwProcessId, p.title, nullptr};
    double shown = -1.0;
    while (now() - start < 60.0) {
        EnumWindows(find_window, reinterpret_cast<LPARAM>(&f));
        if (f.found) {
            shown = now();
            break;
        }
        Sleep(1);
    }
    if (f.found) PostMessageW(f.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (shown < 0) {
        std::fprintf(stderr, "launch_bench: %s showed no window\n", p.name);
        std::exit(1);
    }
    return (shown - start) * 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Where the median of the rounds' ratios lies, with 95 % confidence and whatever their spread: the
// order statistics n/2 - 0.98 sqrt(n) and n/2 + 1 + 0.98 sqrt(n), counted from 1, of the sorted ratios
// (the sign test's interval).
std::pair<double, double> median_interval(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const double n = static_cast<double>(v.size());
    const double half = 0.98 * std::sqrt(n);
    const auto at = [&](double rank) {
        return v[static_cast<std::size_t>(std::clamp(rank, 0.0, n - 1))];
    };
    return {at(std::floor(n / 2 - half) - 1), at(std::ceil(n / 2 + 1 + half) - 1)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch_bench PAIRS QUORVEL.EXE [BEFORE.EXE]\n");
        return 2;
    }
    const int pairs = std::max(1, std::atoi(argv[1]));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring here(self);
    here.resize(here.find_last_of(L"\\/") + 1);
    std::vector<Program> programs;
    programs.push_back({"minimal window", copy_to_own_folder(here + L"minimal_window.exe", L"minimal"), L"Minimal window", {}});
    programs.push_back({"fair reference", copy_to_own_folder(here + L"minimal_controls.exe", L"controls"), L"Minimal controls", {}});
    programs.push_back({"Quorvel", copy_to_own_folder(widen(argv[2]), L"quorvel"), L"Quorvel", {}});
    if (argc > 3) programs.push_back({"Quorvel before", copy_to_own_folder(widen(argv[3]), L"before"), L"Quorvel", {}});
    constexpr std::size_t MINIMAL = 0, FAIR = 1, QUORVEL = 2, BEFORE = 3;
    // One launch of each first, unmeasured: the first start of an exe reads it from disk.
    for (const Program& p : programs) launch(p);
    // Each program's time over each reference's, round by round.
    std::vector<std::vector<double>> over_minimal(programs.size()), over_fair(programs.size());
    std::vector<double> over_before;
    for (int round = 0; round < pairs; ++round) {
        // Alternating the order, so that none always comes right after another.
        std::vector<double> ms(programs.size());
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::size_t i = round % 2 ? programs.size() - 1 - k : k;
            ms[i] = launch(programs[i]);
            programs[i].ms.push_back(ms[i]);
        }
        for (std::size_t i = 0; i < programs.size(); ++i) {
            over_minimal[i].push_back(ms[i] / ms[MINIMAL]);
            over_fair[i].push_back(ms[i] / ms[FAIR]);
        }
        if (programs.size() > BEFORE) over_before.push_back(ms[QUORVEL] / ms[BEFORE]);
        std::printf("round %2d:", round + 1);
        for (std::size_t i = 0; i < programs.size(); ++i) std::printf("  %s %7.1f ms", programs[i].name, ms[i]);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("launch to visible main window, %d rounds (median, min, max; medians of the rounds' ratios):\n", pairs);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const auto& v = programs[i].ms;
        std::printf("  %-16s %7.1f ms  %7.1f  %7.1f", programs[i].name, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
        if (i != MINIMAL) std::printf("   %.2fx the minimal window", median(over_minimal[i]));
        if (i > FAIR) {
            const auto [low, high] = median_interval(over_fair[i]);
            std::printf(", %.3fx the fair reference (95 %% interval %.3f-%.3f)", median(over_fair[i]), low, high);
        }
        std::printf("\n");
    }
    if (!over_before.empty())
        std::printf("  Quorvel over the build before, round by round: %.3fx (median)\n", median(over_before));
    std::printf("goal: Quorvel <= 1.05x the fair reference: %s\n", median(over_fair[QUORVEL]) <= 1.05 ? "met" : "not met");
    return 0;
}
