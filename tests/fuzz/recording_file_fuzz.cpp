// libFuzzer target for the recording file reader: any bytes must either load or be refused with
// a message, and whatever loads must survive a write and a second read unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "model/recording_file.h"

using namespace quorvel;

namespace {

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "recording_file_fuzz: %s\n%s\n", what, detail.substr(0, 2000).c_str());
    std::abort();
}

bool same_bits(const Event& a, const Event& b) {
    return std::memcmp(&a.t, &b.t, sizeof a.t) == 0 && a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const LoadResult first = read_recording(bytes);
    if (!first.ok()) {
        if (!first.events.empty()) fault("a refused file left events behind", first.error);
        return 0;
    }
    if (first.events.capacity() * sizeof(Event) > first.events.size() * 32)
        fault("the loaded recording takes more than 32 bytes an event", std::to_string(first.events.capacity()));

    const std::string written = write_recording(first.events);
    const LoadResult second = read_recording(written);
    if (!second.ok()) fault("a written file does not load", second.error + "\n" + written);
    if (second.events.size() != first.events.size()) fault("a written file loads another count", written);
    for (std::size_t i = 0; i < first.events.size(); ++i)
        if (!same_bits(first.events[i], second.events[i])) fault("an event changed on the way", written);
    if (write_recording(second.events) != written) fault("writing again gives other bytes", written);
    return 0;
}
