#include "model/recording_file.h"

#include <cstdlib>
#include <new>

namespace quorvel {
// RapidJSON checks its own invariants with this; in a release build a plain assert would vanish
// and a broken invariant would write through a bad pointer instead. A failed check ends the load.
struct JsonParserFault {};
}  // namespace quorvel
#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : throw ::quorvel::JsonParserFault{})

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

namespace quorvel {

namespace {

// ---------------------------------------------------------------- writing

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

    char sci[40];
    const char* end = std::to_chars(sci, sci + sizeof sci, t, std::chars_format::scientific).ptr;
    const char* p = sci;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[24];
    int n = 0;
    digits[n++] = *p++;
    if (*p == '.')
        for (++p; *p != 'e'; ++p) digits[n++] = *p;
    ++p;  // 'e'
    const bool exp_negative = *p++ == '-';
    int exp = 0;
    for (; p < end; ++p) exp = exp * 10 + (*p - '0');
    if (exp_negative) exp = -exp;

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

// ---------------------------------------------------------------- reading

// In place: numbers and strings are handed over where they lie instead of copied out first.
constexpr unsigned PARSE_FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag |
                                 rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

// The smallest text a record can take, [0,"mv",0,0,0] and its comma: bounds the events a file
// of a given size can hold.
constexpr std::size_t MIN_RECORD_BYTES = 15;

enum class Value { null, boolean, number, string, array, object };

std::string_view describe(Value v) {
    switch (v) {
        case Value::null: return "null";
        case Value::boolean: return "true or false";
        case Value::number: return "a number";
        case Value::string: return "a string";
        case Value::array: return "an array";
        case Value::object: return "an object";
    }
    return "a value";
}

// The length of the well-formed UTF-8 sequence at the start of s and its code point, or 0.
// Surrogates count as well-formed here: an escape such as \udc00 in the file decodes to one.
std::size_t utf8_sequence(std::string_view s, unsigned& code) {
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    const std::size_t n = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    code = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    static constexpr unsigned LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= LEAST[n] && code <= 0x10FFFF ? n : 0;
}

// A file's text as it may appear in a message: short, printable and valid UTF-8. A lone
// surrogate is shown as Python shows it (\udc00), any other stray byte as \xNN.
std::string quoted(std::string_view text) {
    constexpr std::size_t LIMIT = 24;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size() && i < LIMIT) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        const std::size_t n = c < 0x80 ? 1 : utf8_sequence(text.substr(i), code);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || n == 0) {
            out += {'\\', 'x', HEX[c >> 4], HEX[c & 15]};
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            out += {'\\', 'u', HEX[code >> 12], HEX[(code >> 8) & 15], HEX[(code >> 4) & 15], HEX[code & 15]};
        } else {
            out.append(text.substr(i, n));
        }
        i += n == 0 ? 1 : n;  // a character begun before the limit is never cut in half
    }
    if (i < text.size()) out += "…";
    out += '"';
    return out;
}

std::string shortened(std::string_view number) {
    constexpr std::size_t LIMIT = 24;
    if (number.size() <= LIMIT) return std::string(number);
    return std::string(number.substr(0, LIMIT)) + "…";
}

// One pass over a JSON number whose grammar the parser has already checked.
struct Number {
    std::uint64_t digits = 0;  // all digits with the point left out, while there are at most 19
    int count = 0;             // all digits
    int scale = -1;            // digits after the point; -1 without one
    bool exponent = false;
    bool negative = false;
    bool whole() const { return scale < 0 && !exponent; }
    // Longer whole numbers lie beyond every range a field allows.
    bool fits_int64() const { return count <= 18; }
    // Only when it fits: nineteen digits may hold 2^63, whose negation has no long long.
    long long as_int64() const {
        const auto v = static_cast<long long>(digits);
        return negative ? -v : v;
    }
};

inline Number scan(std::string_view text) {
    Number n;
    const char* p = text.data();
    const char* end = p + text.size();
    if (p < end && *p == '-') {
        n.negative = true;
        ++p;
    }
    // Digits past the 19th wrap around; count tells the callers not to trust them then.
    std::uint64_t digits = 0;
    const char* first = p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    n.count = static_cast<int>(p - first);
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        n.scale = static_cast<int>(p - fraction);
        n.count += n.scale;
    }
    n.exponent = p < end;
    n.digits = digits;
    return n;
}

// Times as recorded, such as 1234.5678: digits that fit in 53 bits over a power of ten up to
// 10^22 are both exact doubles, so one division rounds correctly. Anything else goes to from_chars.
inline bool exact_decimal(const Number& n, double& out) {
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n.exponent || n.count > 19 || n.digits > (std::uint64_t{1} << 53) || n.scale > 22) return false;
    const double value = static_cast<double>(n.digits) / POW10[n.scale < 0 ? 0 : n.scale];
    out = n.negative ? -value : value;
    return true;
}

// The usual whole number: an optional minus and up to nine digits, which always fit 32 bits.
inline bool short_int(const char* s, std::size_t n, std::int32_t& out) {
    const char* p = s;
    const char* end = s + n;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p == end || end - p > 9) return false;
    std::int32_t value = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (digit > 9) return false;
        value = value * 10 + static_cast<std::int32_t>(digit);
    }
    out = negative ? -value : value;
    return true;
}

// Straight to the one kind the letters can mean; kind_name() keeps the last word on spelling.
std::optional<Kind> parse_kind(std::string_view s) {
    if (s.size() < 2 || s.size() > 3) return std::nullopt;
    Kind guess;
    const char last = s.back();
    switch (s[0]) {
        case 'm': guess = last == 'v' ? Kind::mv : last == 'd' ? Kind::md : Kind::mu; break;
        case 'w': guess = Kind::wh; break;
        case 'l': guess = last == 'd' ? Kind::ld : Kind::lu; break;
        case 'r': guess = last == 'd' ? Kind::rd : Kind::ru; break;
        case 'x':
            guess = s[1] == '1' ? (last == 'd' ? Kind::x1d : Kind::x1u) : (last == 'd' ? Kind::x2d : Kind::x2u);
            break;
        default: return std::nullopt;
    }
    // By hand: a library compare of two or three bytes costs more than the rest of the event.
    const std::string_view name = kind_name(guess);
    if (name.size() != s.size() || name[0] != s[0] || name[1] != s[1] || (s.size() == 3 && name[2] != s[2]))
        return std::nullopt;
    return guess;
}

// How many '[' open what could be a record: a '[' followed, after blank space, by the first
// character of a number. Every record's time is a number, so this bounds the events of any file
// that loads, while brackets in texts or in arrays of other things reserve nothing. Eight bytes
// at a time, since nearly all of them hold no '['.
std::size_t count_record_starts(std::string_view s) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    auto opens_record = [&](std::size_t at) {
        std::size_t j = at + 1;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
        return j < s.size() && (s[j] == '-' || (s[j] >= '0' && s[j] <= '9'));
    };
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        const std::uint64_t x = word ^ (ONES * static_cast<unsigned char>('['));
        // The high bit of each byte that was '[', and of no other.
        if (~(((x & LOW7) + LOW7) | x | LOW7) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k) n += s[k] == '[' && opens_record(k);
    }
    for (; i < s.size(); ++i) n += s[i] == '[' && opens_record(i);
    return n;
}

// Whether a number that from_chars found out of range is a tiny one (it reads as zero, as
// Python reads it) rather than one beyond the largest double.
bool is_below_one(std::string_view number) {
    std::size_t i = number.empty() || number[0] != '-' ? 0 : 1;
    long long lead = 0;  // power of ten of the first significant digit
    bool found = false;
    long long int_digits = 0;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        if (!found && number[i] != '0') {
            found = true;
            lead = -int_digits;
        }
        ++int_digits;
    }
    if (found) lead += int_digits - 1;
    if (i < number.size() && number[i] == '.') {
        long long frac_digits = 0;
        for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            ++frac_digits;
            if (!found && number[i] != '0') {
                found = true;
                lead = -frac_digits;
            }
        }
    }
    long long exp = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            exp = std::min(exp * 10 + (number[i] - '0'), 1'000'000'000LL);
        if (negative) exp = -exp;
    }
    return lead + exp < 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the number that begins at `at`, already checked by the parser.
std::size_t number_length(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (i < text.size() && (is_digit(text[i]) || text[i] == '-' || text[i] == '+' || text[i] == '.' ||
                               text[i] == 'e' || text[i] == 'E'))
        ++i;
    return i - at;
}

// RapidJSON refuses numbers beyond a double's range although JSON has no such limit: Python reads
// 1e400 as inf, and 0e400 as zero. So where a parse stops on one, each such number outside a
// string is overwritten in the copy by "0" and blanks, which the parser accepts at the same place,
// and the loader reads the real number from the file. Only complete JSON numbers are replaced, so
// a file that is not JSON stays so.
void mask_huge_numbers(std::string& text) {
    const std::size_t size = text.size();
    auto digits = [&](std::size_t& i) {
        const std::size_t from = i;
        while (i < size && is_digit(text[i])) ++i;
        return i - from;
    };
    bool in_string = false;
    for (std::size_t i = 0; i < size;) {
        const char c = text[i];
        if (in_string) {
            i += c == '\\' ? 2 : 1;
            in_string = c != '"';
            continue;
        }
        if (c == '"') {
            in_string = true;
            ++i;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (c == '-') ++i;
        // A leading zero stands alone; further digits are a fault the parser reports.
        const std::size_t whole_digits = i < size && text[i] == '0' ? (++i, 1) : digits(i);
        bool complete = whole_digits > 0;
        bool huge = whole_digits >= 300;  // where the parser's own check starts, 1.79e307, with room
        if (complete && i < size && text[i] == '.') {
            ++i;
            complete = digits(i) > 0;
        }
        if (complete && i < size && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            const bool negative = i < size && text[i] == '-';
            if (i < size && (text[i] == '-' || text[i] == '+')) ++i;
            long long exponent = 0;
            const std::size_t from = i;
            for (; i < size && is_digit(text[i]); ++i)
                exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000LL);
            complete = i > from;
            huge = huge || (!negative && exponent > 308);
        }
        if (complete && huge) {
            text[start] = '0';
            text.replace(start + 1, i - start - 1, i - start - 1, ' ');
        }
        if (i == start) ++i;
    }
}

// Every SAX event of the parse goes through one small state machine; the first fault stops it.
class Loader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Loader> {
public:
    // `original`, when given, is the file as read, to take numbers from where the parsed copy
    // holds a stand-in (see mask_huge_numbers); `base` is where that copy begins.
    Loader(std::vector<Event>& out, const char* base, std::string_view original)
        : _out(out), _base(base), _original(original) {}

    std::string error;
    // Whether the fault lies where the parse stopped, so that the message needs that place.
    bool error_at_stop = false;
    bool events_seen() const { return _events_seen; }

    bool Null() { return _scalar(Value::null, {}); }
    bool Bool(bool) { return _scalar(Value::boolean, {}); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        if (!_original.empty()) [[unlikely]] {
            const std::size_t at = static_cast<std::size_t>(s - _base);
            s = _original.data() + at;
            n = static_cast<rapidjson::SizeType>(number_length(_original, at));
        }
        // Nearly every number of a file is one of these; each case leaves the rest, and every
        // fault, to the general path.
        if (_state == State::record) [[likely]] {
            std::int32_t v;
            switch (_fields_read) {
                case 0: {
                    const Number number = scan({s, n});
                    if (!number.whole() && exact_decimal(number, _event.t)) {
                        ++_fields_read;
                        return true;
                    }
                    break;
                }
                case 2:
                    if (short_int(s, n, v)) {
                        _event.x = v;
                        ++_fields_read;
                        return true;
                    }
                    break;
                case 3:
                    if (_event.has_pos && short_int(s, n, v)) {
                        _event.y = v;
                        ++_fields_read;
                        return true;
                    }
                    break;
                case 4:
                    if (short_int(s, n, v) && (_event.kind != Kind::wh || (v >= -32768 && v <= 32767))) {
                        _event.data = v;
                        ++_fields_read;
                        return true;
                    }
                    break;
                default: break;
            }
        }
        return _scalar(Value::number, {s, n});
    }
    bool String(const char* s, rapidjson::SizeType n, bool) { return _scalar(Value::string, {s, n}); }
    // Numbers arrive as text; these only exist for the handler's shape.
    bool Int(int) { return _scalar(Value::number, "0"); }
    bool Uint(unsigned) { return _scalar(Value::number, "0"); }
    bool Int64(std::int64_t) { return _scalar(Value::number, "0"); }
    bool Uint64(std::uint64_t) { return _scalar(Value::number, "0"); }
    bool Double(double) { return _scalar(Value::number, "0.0"); }

    bool StartObject() { return _start(Value::object); }
    bool StartArray() { return _start(Value::array); }
    bool EndObject(rapidjson::SizeType) { return _end(); }
    bool EndArray(rapidjson::SizeType) { return _end(); }

    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (_state == State::skip) return true;
        // Keys only arrive inside objects, and the root object is the only one not skipped.
        if (std::string_view(s, n) != "events") {
            _state = State::root_value;
            return true;
        }
        if (_events_seen) return _fail("the file has more than one \"events\" key");
        _events_seen = true;
        _state = State::events_value;
        return true;
    }

private:
    enum class State { top, root, root_value, skip, events_value, events, record, after };

    bool _fail(std::string message) {
        error = std::move(message);
        return false;
    }
    std::string _event_label() const { return "event " + std::to_string(_out.size() + 1); }
    bool _fail_event(std::string_view what) { return _fail(_event_label() + ": " + std::string(what)); }

    bool _scalar(Value v, std::string_view text) {
        switch (_state) {
            case State::top:
                return _fail("the file holds " + std::string(describe(v)) + ", not a JSON object");
            case State::root_value: _state = State::root; return true;
            case State::skip: return true;
            case State::events_value:
                return _fail("\"events\" is " + std::string(describe(v)) + ", not an array of events");
            case State::events:
                return _fail(_event_label() + " is " + std::string(describe(v)) + ", not an array of five values");
            case State::record: return _field(v, text);
            case State::root:
            case State::after: break;  // the parser never delivers a value here
        }
        return _fail("unexpected value");
    }

    bool _start(Value v) {
        switch (_state) {
            case State::top:
                if (v != Value::object)
                    return _fail("the file holds " + std::string(describe(v)) + ", not a JSON object");
                _state = State::root;
                return true;
            case State::root_value:
                _state = State::skip;
                _depth = 1;
                return true;
            case State::skip:
                // The ignored value sits one level below the root object.
                if (++_depth + 1 > MAX_NESTING) {
                    error_at_stop = true;
                    return _fail("arrays and objects nested more than " + std::to_string(MAX_NESTING) +
                                " levels deep (a recording needs 3)");
                }
                return true;
            case State::events_value:
                if (v != Value::array)
                    return _fail("\"events\" is " + std::string(describe(v)) + ", not an array of events");
                _state = State::events;
                return true;
            case State::events:
                if (v != Value::array)
                    return _fail(_event_label() + " is " + std::string(describe(v)) + ", not an array of five values");
                _state = State::record;
                _fields_read = 0;
                _event = Event{};
                return true;
            case State::record: return _field(v, {});
            case State::root:
            case State::after: break;
        }
        return _fail("unexpected value");
    }

    bool _end() {
        switch (_state) {
            case State::skip:
                if (--_depth == 0) _state = State::root;
                return true;
            case State::root: _state = State::after; return true;
            case State::events: _state = State::root; return true;
            case State::record:
                if (_fields_read < 5)
                    return _fail(_event_label() + " has " + std::to_string(_fields_read) + " value" +
                                (_fields_read == 1 ? "" : "s") + ", not five");
                _out.push_back(_event);
                _state = State::events;
                return true;
            default: break;
        }
        return _fail("unexpected end");
    }

    bool _field(Value v, std::string_view text) {
        switch (_fields_read++) {
            case 0: return _time(v, text);
            case 1: return _kind(v, text);
            case 2: return _position(v, text, "x");
            case 3: return _position(v, text, "y");
            case 4: return _data(v, text);
            default: return _fail(_event_label() + " has more than five values");
        }
    }

    bool _time(Value v, std::string_view text) {
        if (v != Value::number)
            return _fail_event("the time is " + std::string(describe(v)) + ", not a number");
        const Number n = scan(text);
        if (n.whole()) {
            if (!n.fits_int64() || n.as_int64() > MAX_INT_TIME || n.as_int64() < -MAX_INT_TIME)
                return _fail_event("the time " + shortened(text) +
                                  " is too large a whole number to keep exactly (the limit is 2^53, "
                                  "9007199254740992)");
            _event.t = static_cast<double>(n.as_int64());
            _event.t_is_int = true;
            return true;
        }
        double t = 0.0;
        if (exact_decimal(n, t)) {
            _event.t = t;
            return true;
        }
        const char* last = text.data() + text.size();
        auto r = std::from_chars(text.data(), last, t);
        if (r.ec == std::errc::result_out_of_range && is_below_one(text))
            t = text[0] == '-' ? -0.0 : 0.0;
        else if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(t))
            return _fail_event("the time " + shortened(text) + " is not a finite number");
        _event.t = t;
        return true;
    }

    bool _kind(Value v, std::string_view text) {
        if (v != Value::string)
            return _fail_event("the kind is " + std::string(describe(v)) + ", not a string such as \"mv\"");
        auto k = parse_kind(text);
        if (!k) return _fail_event("kind " + quoted(text) + " is not a mouse action");
        _event.kind = *k;
        return true;
    }

    // A whole number of the file within [lo, hi]; the message names the field.
    bool _whole(Value v, std::string_view text, std::string_view name, long long lo, long long hi,
               std::string_view range, std::int32_t& out) {
        if (v != Value::number)
            return _fail_event(std::string(name) + " is " + std::string(describe(v)) + ", not a whole number");
        const Number n = scan(text);
        const auto outside = [&] {
            return _fail_event(std::string(name) + " " + shortened(text) + " is outside " + std::string(range));
        };
        if (!n.whole()) {
            // Out of range is the first problem of 1000000000000.0: a whole form would not mend it.
            double value = 0.0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            if (r.ec == std::errc::result_out_of_range ? !is_below_one(text) : value < lo || value > hi)
                return outside();
            return _fail_event(std::string(name) + " " + shortened(text) + " is not a whole number");
        }
        if (!n.fits_int64()) return outside();
        const long long value = n.as_int64();
        if (value < lo || value > hi) return outside();
        out = static_cast<std::int32_t>(value);
        return true;
    }

    bool _position(Value v, std::string_view text, std::string_view name) {
        const bool is_y = name == "y";
        if (v == Value::null) {
            if (is_y && _event.has_pos) return _fail_event("y is null but x is not (both must be null, or neither)");
            _event.has_pos = false;
            return true;
        }
        if (is_y && !_event.has_pos && v == Value::number)
            return _fail_event("x is null but y is not (both must be null, or neither)");
        constexpr long long LO = std::numeric_limits<std::int32_t>::min();
        constexpr long long HI = std::numeric_limits<std::int32_t>::max();
        return _whole(v, text, name, LO, HI, "the 32-bit range", is_y ? _event.y : _event.x);
    }

    bool _data(Value v, std::string_view text) {
        if (_event.kind == Kind::wh)
            return _whole(v, text, "the wheel delta", -32768, 32767, "-32768..32767", _event.data);
        return _whole(v, text, "data", std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), "the 32-bit range", _event.data);
    }

    std::vector<Event>& _out;
    const char* _base;
    std::string_view _original;
    State _state = State::top;
    bool _events_seen = false;
    std::size_t _depth = 0;  // nesting inside a skipped value: the parser holds the real stack
    int _fields_read = 0;
    Event _event;
};

std::string_view code_words(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    switch (code) {
        case kParseErrorDocumentEmpty: return "the file holds no JSON";
        case kParseErrorDocumentRootNotSingular: return "unexpected text after the end of the JSON";
        case kParseErrorValueInvalid: return "not a valid JSON value";
        case kParseErrorObjectMissName: return "missing a key in double quotes";
        case kParseErrorObjectMissColon: return "missing ':' after a key";
        case kParseErrorObjectMissCommaOrCurlyBracket: return "missing ',' or '}'";
        case kParseErrorArrayMissCommaOrSquareBracket: return "missing ',' or ']'";
        case kParseErrorStringUnicodeEscapeInvalidHex: return "a \\u escape without four hex digits";
        case kParseErrorStringUnicodeSurrogateInvalid: return "a \\u escape with a broken surrogate pair";
        case kParseErrorStringEscapeInvalid: return "an unknown escape in a string";
        case kParseErrorStringMissQuotationMark: return "a string without its closing quote";
        case kParseErrorStringInvalidEncoding: return "text that is not valid UTF-8";
        case kParseErrorNumberTooBig: return "a number too large for a double";
        case kParseErrorNumberMissFraction: return "a number without digits after its '.'";
        case kParseErrorNumberMissExponent: return "a number without digits in its exponent";
        default: return "not valid JSON";
    }
}

// Whether the fault at `offset` is only that the file stops inside an escape that would be
// complete as `pattern` ('#' a hex digit, '?' any character).
bool cut_in_escape(std::string_view bytes, std::size_t offset, std::string_view pattern) {
    const std::string_view rest = bytes.substr(std::min(offset, bytes.size()));
    if (rest.size() >= pattern.size()) return false;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const char c = rest[k];
        const bool hex = is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (pattern[k] == '#' ? !hex : pattern[k] != '?' && pattern[k] != c) return false;
    }
    return true;
}

// What went wrong in plain words; the byte at the fault tells the usual hand edits apart.
std::string parse_error_words(rapidjson::ParseErrorCode code, std::string_view bytes, std::size_t offset) {
    using namespace rapidjson;
    static constexpr const char* CONTROL_IN_STRING =
        "a control character inside a string (JSON needs it written as an escape)";
    const bool at_end = offset >= bytes.size();
    const char at = at_end ? '\0' : bytes[offset];
    // The parser takes a NUL byte for the end of the text, so a NUL inside the file looks like a
    // cut-off file to it.
    if (!at_end && at == '\0')
        return code == kParseErrorStringMissQuotationMark ? CONTROL_IN_STRING : "a NUL byte, which is not JSON text";
    switch (code) {
        case kParseErrorStringMissQuotationMark:
        case kParseErrorNumberMissFraction:
        case kParseErrorNumberMissExponent:
            if (at_end) return code == kParseErrorStringMissQuotationMark ? "the file ends too early, inside a string"
                                                                          : "the file ends too early, inside a number";
            break;
        case kParseErrorStringEscapeInvalid:
        case kParseErrorStringUnicodeEscapeInvalidHex:
        case kParseErrorStringUnicodeSurrogateInvalid:
            if (cut_in_escape(bytes, offset, code == kParseErrorStringEscapeInvalid ? "\\?" : "\\u####\\u####"))
                return "the file ends too early, inside a string";
            break;
        case kParseErrorValueInvalid:
            if (at_end) return "the file ends too early (a value is missing)";
            break;
        case kParseErrorObjectMissName:
        case kParseErrorObjectMissColon:
        case kParseErrorObjectMissCommaOrCurlyBracket:
        case kParseErrorArrayMissCommaOrSquareBracket:
            if (at_end) return "the file ends too early (" + std::string(code_words(code)) + ")";
            break;
        default: break;
    }
    if (code == kParseErrorValueInvalid) {
        if (at == ']' || at == '}') return std::string("a comma before '") + at + "' (trailing commas are not JSON)";
        if (at == 'N' || at == 'I' || (at == '-' && bytes.substr(offset, 2) == "-I"))
            return "NaN and Infinity are not JSON numbers";
        if (at == '/') return "comments are not JSON";
    }
    if (code == kParseErrorStringEscapeInvalid && static_cast<unsigned char>(at) < 0x20) return CONTROL_IN_STRING;
    return std::string(code_words(code));
}

// Line and column of a byte offset, both from 1, counting characters rather than bytes.
std::string place(std::string_view bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The wide Unicode forms, told apart as Python's json tells them: by a byte-order mark, or by the
// NUL bytes that the first characters, always ASCII in JSON, carry there.
const char* wide_encoding(std::string_view bytes) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    if (n >= 4 && ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) ||
                   (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)))
        return "UTF-32";
    if (n >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) return "UTF-16";
    if (n >= 4) {
        if ((b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0) || (b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0))
            return "UTF-32";
        // Both patterns need two NULs, so a file that merely begins with one is not taken for UTF-16.
        if ((b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0) || (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0))
            return "UTF-16";
    } else if (n == 2 && (b(0) == 0) != (b(1) == 0)) {
        return "UTF-16";
    }
    return nullptr;
}

// The parser's stack grows with the nesting, which MAX_NESTING keeps small; should even that fail,
// the load is refused instead of the parser writing through a null pointer.
struct StackAllocator {
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size) {
        if (size == 0) return nullptr;
        void* p = std::malloc(size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* Realloc(void* old, std::size_t, std::size_t size) {
        if (size == 0) {
            std::free(old);
            return nullptr;
        }
        void* p = std::realloc(old, size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    static void Free(void* p) { std::free(p); }
};

struct ParseOutcome {
    std::string error;
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
};

// One parse of a fresh copy of the file into `events`; `mask` first replaces the numbers the
// parser cannot take.
ParseOutcome parse_once(std::string_view bytes, std::string& text, bool mask, std::vector<Event>& events) {
    // The parse decodes strings over their own text, so it works on a copy, which also ends in
    // the NUL the stream stops at. The UTF-8 check reads up to three bytes after a lead byte
    // without looking for that NUL, so three more keep it inside the copy.
    text.assign(bytes);
    text.append(3, '\0');
    if (mask) mask_huge_numbers(text);
    Loader loader(events, text.data(), mask ? bytes : std::string_view{});
    rapidjson::InsituStringStream stream(text.data());
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, StackAllocator> reader;
    const rapidjson::ParseResult parsed = reader.Parse<PARSE_FLAGS>(stream, loader);
    ParseOutcome out;
    out.code = parsed.Code();
    if (parsed.IsError()) {
        if (!loader.error.empty())
            out.error = loader.error_at_stop ? place(bytes, parsed.Offset()) + ": " + loader.error : loader.error;
        else if (parsed.Code() == rapidjson::kParseErrorDocumentEmpty && parsed.Offset() >= bytes.size())
            out.error = "the file holds only blank space, no JSON";
        else
            out.error = place(bytes, parsed.Offset()) + ": " + parse_error_words(parsed.Code(), bytes, parsed.Offset());
    } else if (stream.Tell() != bytes.size()) {
        // The stream takes a NUL byte for its end; Python would refuse the rest, and so do we.
        out.error = place(bytes, stream.Tell()) + ": unexpected text after the end of the JSON";
    } else if (!loader.events_seen()) {
        out.error = "the file has no \"events\" key";
    }
    return out;
}

// The events of a whole file, or its first fault.
std::string parse_events(std::string_view bytes, std::vector<Event>& events) {
    // The copy the parse needs first, then the room for events, which is only a saving: without
    // it the list grows as needed.
    std::string text;
    text.reserve(bytes.size() + 3);
    try {
        events.reserve(most_events(bytes));
    } catch (const std::bad_alloc&) {
    }
    ParseOutcome outcome = parse_once(bytes, text, false, events);
    if (outcome.code == rapidjson::kParseErrorNumberTooBig) {
        // Rare, so the common file pays nothing for it: one more parse, with the numbers masked.
        events.clear();
        outcome = parse_once(bytes, text, true, events);
    }
    return outcome.error;
}

}  // namespace

std::size_t most_events(std::string_view bytes) {
    // Each record opens as count_record_starts counts, and takes MIN_RECORD_BYTES at least.
    return std::min(count_record_starts(bytes), bytes.size() / MIN_RECORD_BYTES + 1);
}

std::string format_time(double t) {
    char buf[40];
    return std::string(buf, put_float(buf, t));
}

std::optional<std::string> write_recording(const std::vector<Event>& events, std::size_t limit) {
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

std::string write_recording(const std::vector<Event>& events) {
    return *write_recording(events, std::numeric_limits<std::size_t>::max());
}

LoadResult read_recording(std::string_view bytes) {
    LoadResult result;
    if (bytes.empty()) {
        result.error = "the file is empty";
        return result;
    }
    if (const char* wide = wide_encoding(bytes)) {
        result.error = std::string("this file is ") + wide + "; a recording is UTF-8";
        return result;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        result.error = "the file begins with a byte-order mark; a recording is plain UTF-8 JSON without one";
        return result;
    }
    try {
        result.error = parse_events(bytes, result.events);
    } catch (const std::bad_alloc&) {
        result.error = "there is not enough memory to load a file of " + std::to_string(bytes.size() >> 20) + " MB";
    } catch (const JsonParserFault&) {
        result.error = "the JSON parser stopped on a check of its own; the file cannot be read";
    }
    if (!result.ok()) {
        std::vector<Event>().swap(result.events);
        return result;
    }
    // Keep the promise of at most 32 bytes an event when the estimate ran far over.
    if (result.events.capacity() * sizeof(Event) > result.events.size() * 32) result.events.shrink_to_fit();
    return result;
}

}  // namespace quorvel
