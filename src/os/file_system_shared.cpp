#include "os/file_system_shared.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "os/file_system.h"

namespace quorvel::files {

namespace {

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string quoted(std::string_view path) {
    std::string out;
    out.reserve(path.size() + 2);
    out += '"';
    out += path;
    out += '"';
    return out;
}

std::string is_a_folder(std::string_view path) { return quoted(path) + " is a folder."; }

std::string too_large(std::string_view path) { return quoted(path) + " is larger than 1 GB; it cannot be a recording."; }

std::string name_too_long(std::string_view path, std::string_view units) {
    return "The name of " + quoted(path) + " is too long: a file name can have at most " +
           std::to_string(NAME_MAX_UNITS) + " " + std::string(units) + ".";
}

std::string path_too_long(std::string_view path, std::string_view reason) {
    return "The path " + quoted(path) + " is too long: " + std::string(reason);
}

std::optional<std::string> reserved_device(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // What follows the first dot is an extension, a colon starts a stream, and Windows drops the
    // spaces at the end of a name.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return upper;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return std::nullopt;
    const std::string_view number = std::string_view(upper).substr(3);
    const bool digit = number.size() == 1 && number[0] >= '0' && number[0] <= '9';
    // The superscript digits one to three, which Windows counts as digits here.
    const bool superscript = number == "\u00b9" || number == "\u00b2" || number == "\u00b3";
    if (digit || superscript) return upper;
    return std::nullopt;
}

std::string is_a_device(std::string_view path, std::string_view device) {
    return quoted(path) + " cannot be a file: Windows keeps the name " + std::string(device) +
           " for a device, whatever the extension. Choose another name.";
}

std::string not_a_file(std::string_view path) { return quoted(path) + " is not a file but a device, a pipe or a socket."; }

std::string temp_name(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    // The clocks differ between processes started at different moments; the counter between
    // saves of one process within one clock tick.
    const auto wall = static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long mix = wall * 0x9E3779B97F4A7C15ull ^ tick ^ (0xD1B54A32D192ED03ull * (counter++ + attempt + 1));
    mix ^= mix >> 29;
    return ".quorvel-" + hex8(static_cast<std::uint32_t>(mix ^ (mix >> 32))) + ".tmp";
}

std::string backup_name(std::string_view target_name) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : target_name) hash = (hash ^ c) * 16777619u;
    return ".quorvel-" + hex8(hash) + ".bak";
}

std::optional<std::string> read_whole(std::string_view path, std::optional<std::uint64_t> expected_size,
                                      const ReadSome& read_some, std::string& out) {
    out.clear();
    if (expected_size && *expected_size > MAX_READ_BYTES) return too_large(path);
    // Straight into the string: a recording may be tens of megabytes.
    out.reserve(static_cast<std::size_t>(expected_size.value_or(0)) + READ_SLACK);
    out.resize(static_cast<std::size_t>(expected_size.value_or(0)));
    std::size_t got = 0;
    for (;;) {
        char probe[1 << 12];
        // Past the expected size (the file may grow meanwhile) read in small steps.
        const bool past_end = got == out.size();
        char* into = past_end ? probe : out.data() + got;
        const std::size_t room = past_end ? sizeof probe : std::min<std::size_t>(out.size() - got, 1u << 30);
        std::size_t n = 0;
        if (auto reason = read_some(into, room, n)) {
            out.clear();
            return "Reading " + quoted(path) + " failed: " + *reason;
        }
        if (n == 0) break;
        if (past_end) out.append(probe, n);
        got += n;
        if (got > MAX_READ_BYTES) {
            out.clear();
            return too_large(path);
        }
    }
    out.resize(got);
    return std::nullopt;
}

}  // namespace quorvel::files
