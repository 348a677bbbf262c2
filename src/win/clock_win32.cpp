// The wall clock in the user's time zone, from the system itself.
#include <windows.h>

#include "os/clock.h"

namespace quorvel {

LocalTime local_time_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace quorvel
