// Load and save of a large recording file, printed as key=value lines for bench/files.sh.
//   file_bench make PATH [EVENTS]   write a recording of EVENTS (default 1 000 000) moves and clicks
//   file_bench time PATH [REPEATS]  best and mean of REPEATS loads and saves of PATH
//   file_bench peak PATH            one load only, then the process's peak memory
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "model/recording_file.h"
#include "win/file_system.h"

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

// What a long session looks like: the pointer path at 120 moves a second, now and then a click,
// a drag or a wheel step.
std::vector<Event> session(std::size_t count) {
    std::mt19937_64 rng(7);
    std::vector<Event> events;
    events.reserve(count);
    double t = 0.0;
    int x = 960, y = 540;
    while (events.size() < count) {
        t += 1.0 / 120 + std::uniform_real_distribution<double>(0.0, 0.002)(rng);
        x = std::clamp(x + static_cast<int>(rng() % 21) - 10, 0, 1919);
        y = std::clamp(y + static_cast<int>(rng() % 21) - 10, 0, 1079);
        const auto roll = rng() % 200;
        if (roll == 0 && events.size() + 2 <= count) {
            events.push_back(make_event(round_time(t), Kind::ld, x, y));
            events.push_back(make_event(round_time(t + 0.09), Kind::lu, x, y));
            t += 0.09;
        } else if (roll == 1) {
            events.push_back(make_event(round_time(t), Kind::wh, x, y, rng() % 2 ? 120 : -120));
        } else {
            events.push_back(make_event(round_time(t), Kind::mv, x, y));
        }
    }
    return events;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures {
    double best = 1e300;
    double total = 0.0;
    int runs = 0;
    void add(double s) {
        best = std::min(best, s);
        total += s;
        ++runs;
    }
    double mean() const { return total / runs; }
};

LoadResult load(StdFileSystem& files, const std::filesystem::path& path) {
    std::string bytes;
    if (auto error = files.read_all(path, bytes)) {
        std::fprintf(stderr, "file_bench: %s\n", error->c_str());
        std::exit(1);
    }
    LoadResult r = read_recording(bytes);
    if (!r.ok()) {
        std::fprintf(stderr, "file_bench: %s\n", r.error.c_str());
        std::exit(1);
    }
    return r;
}

int make(const std::filesystem::path& path, std::size_t count) {
    StdFileSystem files;
    if (auto error = files.write_atomic(path, write_recording(session(count)))) {
        std::fprintf(stderr, "file_bench: %s\n", error->c_str());
        return 1;
    }
    std::printf("events=%zu\nbytes=%ju\n", count, static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
    return 0;
}

int time_all(const std::filesystem::path& path, int repeats) {
    StdFileSystem files;
    Figures read_only, parse_only, load_all, write_only, save_all;
    std::vector<Event> events;
    std::size_t capacity = 0;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        std::string bytes;
        files.read_all(path, bytes);
        read_only.add(seconds_since(start));
        auto parse_start = Clock::now();
        LoadResult r = read_recording(bytes);
        parse_only.add(seconds_since(parse_start));
        load_all.add(seconds_since(start));
        if (!r.ok()) {
            std::fprintf(stderr, "file_bench: %s\n", r.error.c_str());
            return 1;
        }
        capacity = r.events.capacity();
        events = std::move(r.events);
    }
    const std::filesystem::path out = std::filesystem::path(path).concat(".saved");
    std::string written;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        written = write_recording(events);
        write_only.add(seconds_since(start));
        files.write_atomic(out, written);
        save_all.add(seconds_since(start));
    }
    std::string original;
    files.read_all(path, original);
    std::filesystem::remove(out);
    std::printf("events=%zu\n", events.size());
    std::printf("load_best_s=%.4f\nload_mean_s=%.4f\n", load_all.best, load_all.mean());
    std::printf("load_read_best_s=%.4f\nload_parse_best_s=%.4f\n", read_only.best, parse_only.best);
    std::printf("dumps_best_s=%.4f\ndumps_mean_s=%.4f\n", write_only.best, write_only.mean());
    std::printf("save_best_s=%.4f\nsave_mean_s=%.4f\n", save_all.best, save_all.mean());
    std::printf("bytes_per_event=%.2f\n", static_cast<double>(capacity * sizeof(Event)) / events.size());
    std::printf("same_bytes=%d\n", written == original ? 1 : 0);
    return 0;
}

int peak(const std::filesystem::path& path) {
    const long before = peak_kb();
    StdFileSystem files;
    const LoadResult r = load(files, path);
    std::printf("events=%zu\npeak_rss_kb=%ld\nbase_rss_kb=%ld\n", r.events.size(), peak_kb(), before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc >= 3 && mode == "make") return make(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000000);
    if (argc >= 3 && mode == "time") return time_all(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
    if (argc == 3 && mode == "peak") return peak(argv[2]);
    std::fprintf(stderr, "usage: file_bench make PATH [EVENTS] | time PATH [REPEATS] | peak PATH\n");
    return 2;
}
