#include "os/clock.h"

#include <chrono>

namespace quorvel {

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace quorvel
