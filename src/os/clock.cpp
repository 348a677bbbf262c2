#include "os/clock.h"

#include <chrono>
#include <ctime>

namespace quorvel {

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

#ifndef _WIN32
// Windows has its own, in win/clock_win32.cpp: the C runtime's would take names from msvcrt.dll that
// Windows 7's may lack.
LocalTime local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}
#endif

}  // namespace quorvel
