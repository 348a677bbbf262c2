#pragma once
// The program's one clock. The recorder stamps its events by it and every wait of the player ends
// by it; on Windows it reads the performance counter (steady_clock through MinGW's clock_gettime).

namespace quorvel {

// Seconds on a monotonic high-resolution clock with an arbitrary origin.
double monotonic_seconds();

}  // namespace quorvel
