#include "model/recording_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// Only its shortest-digits algorithm, from the headers: no formatting machinery, no library.
#define FMT_HEADER_ONLY
#include <fmt/format.h>

namespace quorvel {

namespace {

char* put(char* o, std::string_view s) {
    std::memcpy(o, s.data(), s.size());
    return o + s.size();
}

// Python's float repr: the shortest digits that read back, fixed notation while the decimal
// point sits within 16 digits of the first one, else d.ddde±XX.
char* put_float(char* o, double t) {
    // Python's json.dumps writes these too; the recorder never produces them.
    if (std::isnan(t)) return put(o, "NaN");
    if (std::isinf(t)) return put(o, t < 0 ? "-Infinity" : "Infinity");
    if (std::signbit(t)) *o++ = '-';
    if (t == 0) return put(o, "0.0");

    // Dragonbox: the shortest significand that reads back, the nearest of them to the exact value
    // (which is also what Python's repr picks), with no trailing zeros.
    const auto shortest = fmt::detail::dragonbox::to_decimal(std::fabs(t));
    char digits[24] = {};
    const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, shortest.significand).ptr - digits);
    const int exp = shortest.exponent + n - 1;  // of the first digit

    const int decpt = exp + 1;  // digits before the decimal point
    if (decpt > -4 && decpt <= 16) {
        if (decpt <= 0) {
            o = put(o, "0.");
            for (int i = 0; i < -decpt; ++i) *o++ = '0';
            o = put(o, {digits, static_cast<std::size_t>(n)});
        } else if (decpt < n) {
            o = put(o, {digits, static_cast<std::size_t>(decpt)});
            *o++ = '.';
            o = put(o, {digits + decpt, static_cast<std::size_t>(n - decpt)});
        } else {
            o = put(o, {digits, static_cast<std::size_t>(n)});
            for (int i = n; i < decpt; ++i) *o++ = '0';
            o = put(o, ".0");
        }
        return o;
    }
    *o++ = digits[0];
    if (n > 1) {
        *o++ = '.';
        o = put(o, {digits + 1, static_cast<std::size_t>(n - 1)});
    }
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    const int mag = exp < 0 ? -exp : exp;
    if (mag < 10) *o++ = '0';
    return std::to_chars(o, o + 4, mag).ptr;
}

char* put_time(char* o, const Event& e) {
    // Only whole numbers that a long long holds can go back out as integers.
    if (e.t_is_int && std::isfinite(e.t) && std::trunc(e.t) == e.t && std::fabs(e.t) < 9.2e18)
        return std::to_chars(o, o + 24, static_cast<long long>(e.t)).ptr;
    return put_float(o, e.t);
}

char* put_int(char* o, std::int32_t v) { return std::to_chars(o, o + 12, v).ptr; }

}  // namespace

std::string format_time(double t) {
    char buf[40];
    return std::string(buf, put_float(buf, t));
}

namespace {

// For a vector and for shared events alike.
template <class List>
std::optional<std::string> write_list(const List& events, std::size_t limit) {
    static constexpr std::string_view HEAD = "{\"version\": 1, \"events\": [";
    static constexpr std::string_view TAIL = "]}";
    std::string out;
    // A recorded event takes about 30 bytes; one growth step at most for unusual files.
    out.reserve(std::min(HEAD.size() + TAIL.size() + events.size() * 36, limit));
    out += HEAD;
    char buf[128];
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        char* o = buf;
        if (i) o = put(o, ", ");
        *o++ = '[';
        o = put_time(o, e);
        o = put(o, ", \"");
        o = put(o, kind_name(e.kind));
        o = put(o, "\", ");
        if (e.has_pos) {
            o = put_int(o, e.x);
            o = put(o, ", ");
            o = put_int(o, e.y);
        } else {
            o = put(o, "null, null");
        }
        o = put(o, ", ");
        o = put_int(o, e.data);
        *o++ = ']';
        out.append(buf, o);
        // Stop as soon as the file is sure to be too large, before it takes all the memory.
        if (out.size() > limit) return std::nullopt;
    }
    out += TAIL;
    if (out.size() > limit) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> write_recording(const std::vector<Event>& events, std::size_t limit) {
    return write_list(events, limit);
}

std::optional<std::string> write_recording(const Events& events, std::size_t limit) { return write_list(events, limit); }

std::string write_recording(const std::vector<Event>& events) {
    return *write_recording(events, std::numeric_limits<std::size_t>::max());
}

}  // namespace quorvel
