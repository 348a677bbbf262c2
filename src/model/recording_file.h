#pragma once
// The recording file: one line of JSON, {"version": 1, "events": [[t, "kind", x, y, data], ...]}.
// The writer lays it out byte for byte as Python's json.dumps does, so files from either side
// compare equal; the reader checks every record, so a bad file is refused with its first fault
// instead of failing later in the player.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/event.h"
#include "model/event_store.h"

namespace quorvel {

inline constexpr int FILE_VERSION = 1;
// Integer times beyond this cannot all be held exactly by a double.
inline constexpr long long MAX_INT_TIME = 9007199254740992LL;  // 2^53

// The largest recording file: Load reads no more, so Save writes no more, and every saved file
// loads again. About 30 million recorded events fit.
inline constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 30;
// Arrays and objects nested deeper than this are refused: a recording needs three levels, and
// Python's json gives up at about a thousand.
inline constexpr int MAX_NESTING = 1000;

// The exact bytes of the file for these events, or nothing when they would take more than
// `limit` bytes.
std::optional<std::string> write_recording(const std::vector<Event>& events, std::size_t limit);
// A recording's shared events, read where they lie: a save of millions of events copies none.
std::optional<std::string> write_recording(const Events& events, std::size_t limit);
// The same without a limit, for files that never reach the disk.
std::string write_recording(const std::vector<Event>& events);

// A time as the file shows it: shortest text that reads back to the same double, always with
// a fraction part or an exponent (0.5, 2.0, 1e-05, 1.5e+16, -0.0).
std::string format_time(double t);

struct LoadResult {
    std::vector<Event> events;
    // Empty when the file loaded; otherwise its first fault, such as
    // "event 12: kind \"zz\" is not a mouse action" or "line 1, column 40: missing ']'".
    std::string error;
    bool ok() const { return error.empty(); }
};

// The most events a file of these bytes can hold if it loads at all; a load reserves this much.
std::size_t most_events(std::string_view bytes);

// Reads a whole file. Only "events" is read; "version" and other keys may hold anything.
// Events are numbered from 1 in messages. A second "events" key is refused, since which one
// counts is not obvious to whoever edited the file.
LoadResult read_recording(std::string_view bytes);

// The parse needs this many NUL bytes after the text.
inline constexpr std::size_t PARSE_PADDING = 3;
// The same, over the buffer the file was read into, without a copy of it: `file` is padded for
// the parse (with room for PARSE_PADDING more bytes it is never moved) and is given back as it was.
LoadResult read_recording_in_place(std::string& file);

}  // namespace quorvel
