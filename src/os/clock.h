#pragma once
// The program's one clock. The recorder stamps its events by it and every wait of the player ends
// by it; on Windows it reads the performance counter (steady_clock through MinGW's clock_gettime).
// The wall clock only names things.

namespace quorvel {

// Seconds on a monotonic high-resolution clock with an arbitrary origin.
double monotonic_seconds();

// The wall clock in the user's time zone, for names that say when something was made.
struct LocalTime {
    int year = 1970, month = 1, day = 1;  // month and day from 1
    int hour = 0, minute = 0, second = 0;
};
LocalTime local_time_now();

}  // namespace quorvel
