// Feeds the Python comparison in recording_file_python.py, in one of two modes:
//   recording_file_gen write SEED COUNT   random recordings, each as two lines: its values
//                                          (times as raw bits) and the file write_recording makes
//   recording_file_gen read                for each line of stdin, the file read_recording and
//                                          write_recording make of it, or "ERROR: <message>"
//   recording_file_gen read-hex            the same for lines that hold a file's bytes in hex
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/recording_file.h"

using namespace quorvel;

namespace {

// Times that sit on the edges of the layout rules or of the shortest-digits search.
std::vector<double> awkward_times() {
    std::vector<double> t = {0.0001, 1e-05, 0.1 + 0.2, 123456.7891, 1e16, 1.5e16, 9999999999999998.0,
                             1e15, 999999999999999.9, 0.00009999999999999999, 5e-324, DBL_MAX, DBL_MIN,
                             -0.0, 0.0, 1e22, 1e23, 9007199254740992.0, 0.3, 1.0 / 3, 2.0 / 3, 1e-7,
                             123.456e-10, 0.03125, 2.00005, 4.35, 0.1, 100.0, 1e100, 1e-100, 1.7e308,
                             2.2250738585072009e-308, 4.9406564584124654e-324, 1234567890123456.7,
                             12345678901234567.0, 0.000123456789012345678};
    for (int k = -325; k <= 309; ++k) {
        const double p = std::pow(10.0, k);
        if (!std::isfinite(p)) continue;
        t.push_back(p);
        t.push_back(std::nextafter(p, 0.0));
        t.push_back(std::nextafter(p, INFINITY));
        t.push_back(-p);
    }
    return t;
}

std::string hex_bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, b);
    return buf;
}

int write_mode(unsigned long long seed, int count) {
    std::mt19937_64 rng(seed);
    const std::vector<double> awkward = awkward_times();
    auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
    auto any_int32 = [&] {
        switch (pick(4)) {
            case 0: return std::numeric_limits<std::int32_t>::min() + static_cast<std::int32_t>(pick(3));
            case 1: return std::numeric_limits<std::int32_t>::max() - static_cast<std::int32_t>(pick(3));
            case 2: return static_cast<std::int32_t>(pick(4000)) - 2000;
            default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(rng()));
        }
    };
    for (int r = 0; r < count; ++r) {
        std::vector<Event> events;
        const int n = static_cast<int>(pick(r % 50 == 0 ? 400 : 12));
        // Now and then a recording that Python writes as NaN or Infinity: the writer must match.
        const bool special = r % 97 == 0;
        double clock = 0.0;
        for (int i = 0; i < n; ++i) {
            Event e;
            switch (pick(special ? 6 : 5)) {
                case 0:  // as recorded
                    clock += std::uniform_real_distribution<double>(0.0, 0.5)(rng);
                    e.t = round_time(clock);
                    break;
                case 1: {  // any finite double
                    do {
                        const std::uint64_t b = rng();
                        std::memcpy(&e.t, &b, sizeof b);
                    } while (!std::isfinite(e.t));
                    break;
                }
                case 2: e.t = awkward[pick(awkward.size())]; break;
                case 3: {  // a whole number read from a file
                    const long long limit = MAX_INT_TIME;
                    const long long v = pick(2) ? static_cast<long long>(pick(100000))
                                                : static_cast<long long>(pick(2 * limit + 1)) - limit;
                    e.t = static_cast<double>(v);
                    e.t_is_int = true;
                    break;
                }
                case 4: e.t = std::uniform_real_distribution<double>(-1e6, 1e6)(rng); break;
                default: {
                    const double specials[] = {NAN, INFINITY, -INFINITY};
                    e.t = specials[pick(3)];
                }
            }
            e.kind = static_cast<Kind>(pick(12));
            e.has_pos = pick(8) != 0;
            if (e.has_pos) {
                e.x = any_int32();
                e.y = any_int32();
            }
            e.data = e.kind == Kind::wheel ? static_cast<std::int32_t>(pick(65536)) - 32768 : (pick(4) ? 0 : any_int32());
            events.push_back(e);
        }
        std::string values;
        for (const Event& e : events) {
            if (!values.empty()) values += ';';
            values += e.t_is_int ? "I" + std::to_string(static_cast<long long>(e.t)) : "H" + hex_bits(e.t);
            values += ' ';
            values += kind_name(e.kind);
            values += e.has_pos ? " " + std::to_string(e.x) + " " + std::to_string(e.y) : " N N";
            values += " " + std::to_string(e.data);
        }
        std::cout << values << '\n' << write_recording(events) << '\n';
    }
    return 0;
}

// Each line is a file, or with `hex` the file's bytes in hex, so that any byte can be sent.
int read_mode(bool hex) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (hex) {
            std::string bytes;
            for (std::size_t i = 0; i + 1 < line.size(); i += 2)
                bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
            line = bytes;
        }
        const LoadResult r = read_recording(line);
        if (r.ok())
            std::cout << write_recording(r.events) << '\n';
        else
            std::cout << "ERROR: " << r.error << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc == 4 && std::string(argv[1]) == "write") return write_mode(std::stoull(argv[2]), std::stoi(argv[3]));
    if (argc == 2 && std::string(argv[1]) == "read") return read_mode(false);
    if (argc == 2 && std::string(argv[1]) == "read-hex") return read_mode(true);
    std::cerr << "usage: recording_file_gen write SEED COUNT | recording_file_gen read | recording_file_gen read-hex\n";
    return 2;
}
