// Load and save of a large recording file, printed as key=value lines for bench/files.sh.
//   file_bench make PATH [EVENTS]   write a recording of EVENTS (default 1 000 000) moves and clicks
//   file_bench time PATH [REPEATS]  best and mean of REPEATS loads and saves of PATH
//   file_bench peak PATH            one load only, then the process's peak memory
//   file_bench crafted KIND MB      a made-up file of about MB megabytes (see CRAFTED), loaded in
//                                   memory: seconds and peak memory per MB, and the load's outcome
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "model/recording_file.h"
#include "os/file_system.h"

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
            events.push_back(make_event(round_time(t), Kind::left_down, x, y));
            events.push_back(make_event(round_time(t + 0.09), Kind::left_up, x, y));
            t += 0.09;
        } else if (roll == 1) {
            events.push_back(make_event(round_time(t), Kind::wheel, x, y, rng() % 2 ? 120 : -120));
        } else {
            events.push_back(make_event(round_time(t), Kind::move, x, y));
        }
    }
    return events;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long resident_kb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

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
    // As the program loads: parsed in the buffer it was read into.
    LoadResult r = read_recording_in_place(bytes);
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
        LoadResult r = read_recording_in_place(bytes);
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

// Files made to cost the loader the most per byte, and valid ones to compare them with.
struct Crafted {
    const char* kind;
    const char* what;
    std::string (*make)(std::size_t bytes);
};

std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

const Crafted CRAFTED[] = {
    {"valid", "a recorded session", [](std::size_t bytes) { return write_recording(session(bytes / 33)); }},
    {"valid-minimal", "the shortest records, the most events a byte",
     [](std::size_t bytes) { return "{\"events\": [" + repeated("[0,\"mv\",0,0,0],", bytes) + "[0,\"mv\",0,0,0]]}"; }},
    {"deep", "arrays nested as deep as the file allows, under an ignored key",
     [](std::size_t bytes) {
         return "{\"pad\": " + std::string(bytes / 2, '[') + std::string(bytes / 2, ']') + ", \"events\": []}";
     }},
    {"nesting-at-limit", "arrays 999 deep, again and again",
     [](std::size_t bytes) {
         const std::string nest = std::string(998, '[') + std::string(998, ']') + ",";
         return "{\"events\": [], \"pad\": [" + repeated(nest, bytes) + "0]}";
     }},
    {"empty-arrays", "an ignored array of empty arrays",
     [](std::size_t bytes) { return "{\"events\": [], \"pad\": [" + repeated("[],", bytes) + "[]]}"; }},
    {"brackets-in-text", "'[' inside an ignored string",
     [](std::size_t bytes) { return "{\"pad\": \"" + std::string(bytes, '[') + "\", \"events\": []}"; }},
    {"records-in-text", "\"[0\" inside an ignored string: the largest reserve",
     [](std::size_t bytes) { return "{\"pad\": \"" + repeated("[0", bytes) + "\", \"events\": [[0,\"mv\",0,0,0]]}"; }},
    {"escapes", "\\u escapes in an ignored string",
     [](std::size_t bytes) { return "{\"pad\": \"" + repeated("\\u00e9", bytes) + "\", \"events\": []}"; }},
    {"huge-numbers", "numbers beyond a double (two parses)",
     [](std::size_t bytes) { return "{\"pad\": [" + repeated("1e400,", bytes) + "0], \"events\": []}"; }},
    {"huge-number-last", "a recorded session, then a number beyond a double: the parse runs twice",
     [](std::size_t bytes) {
         std::string file = write_recording(session(bytes / 33));
         file.insert(file.size() - 1, ", \"v\": 1e400");
         return file;
     }},
    {"keys", "ignored keys",
     [](std::size_t bytes) { return "{" + repeated("\"eventz\": 0, ", bytes) + "\"events\": []}"; }},
    {"long-time", "one time of as many digits as the file holds",
     [](std::size_t bytes) { return "{\"events\": [[0." + std::string(bytes, '0') + "1, \"mv\", 0, 0, 0]]}"; }},
    {"long-x", "one x of as many digits as the file holds",
     [](std::size_t bytes) { return "{\"events\": [[0.5, \"mv\", 0." + std::string(bytes, '0') + "1, 0, 0]]}"; }},
};

int crafted(const std::string& kind, double megabytes) {
    // Large blocks always come from the system and go back to it when freed, so that the child
    // below cannot reuse pages that earlier loads left resident.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    for (const Crafted& c : CRAFTED) {
        if (kind != c.kind) continue;
        std::string bytes = c.make(static_cast<std::size_t>(megabytes * 1e6));
        bytes.reserve(bytes.size() + PARSE_PADDING);
        const double mb = static_cast<double>(bytes.size()) / 1e6;
        Figures load_all;
        LoadResult r;
        for (int i = 0; i < 3; ++i) {
            auto start = Clock::now();
            r = read_recording_in_place(bytes);
            load_all.add(seconds_since(start));
        }
        std::printf("kind=%s\nwhat=%s\nmb=%.1f\nevents=%zu\n", c.kind, c.what, mb, r.events.size());
        std::printf("s_per_mb=%.5f\n", load_all.best / mb);
        std::printf("outcome=%s\n", r.ok() ? "loaded" : r.error.substr(0, 90).c_str());
        std::fflush(stdout);
        // Memory in a fresh child, whose high-water mark starts at what is resident now: what one
        // load adds beyond the file's bytes, which the caller holds either way.
        r = LoadResult{};
        if (const pid_t child = fork(); child == 0) {
            const long before = resident_kb();
            [[maybe_unused]] const LoadResult once = read_recording_in_place(bytes);
            std::printf("peak_mb_per_mb=%.2f\n", static_cast<double>(peak_kb() - before) * 1024.0 / 1e6 / mb);
            std::fflush(stdout);
            _exit(0);
        } else {
            waitpid(child, nullptr, 0);
        }
        return 0;
    }
    std::fprintf(stderr, "file_bench: no crafted file of kind %s\n", kind.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc >= 3 && mode == "make") return make(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000000);
    if (argc >= 3 && mode == "time") return time_all(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
    if (argc == 3 && mode == "peak") return peak(argv[2]);
    if (argc == 4 && mode == "crafted") return crafted(argv[2], std::atof(argv[3]));
    if (argc == 2 && mode == "crafted-kinds") {
        for (const Crafted& c : CRAFTED) std::printf("%s\n", c.kind);
        return 0;
    }
    std::fprintf(stderr, "usage: file_bench make PATH [EVENTS] | time PATH [REPEATS] | peak PATH | crafted KIND MB\n");
    return 2;
}
