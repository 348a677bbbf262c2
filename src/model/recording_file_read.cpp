#include "model/recording_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include <fast_float/fast_float.h>

#include "model/recording_file_python.h"
#include "model/recording_file_rapidjson.h"

namespace quorvel {

namespace {

// Not in situ: the parse leaves the file's text as it was, so that it can run over the buffer the
// file was read into, and a fault is still told from the text the user wrote. Strings and numbers
// are copied to the parser's small stack one at a time instead. A masked copy (see parse_once) is
// parsed the same way, by the same code: the loader finds each number's place where the stream is.
constexpr unsigned PARSE_FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag;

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
// 10^22 are both exact doubles, so one division rounds correctly. Anything else goes to fast_float.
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
        case 'm': guess = last == 'v' ? Kind::move : last == 'd' ? Kind::middle_down : Kind::middle_up; break;
        case 'w': guess = Kind::wheel; break;
        case 'l': guess = last == 'd' ? Kind::left_down : Kind::left_up; break;
        case 'r': guess = last == 'd' ? Kind::right_down : Kind::right_up; break;
        case 'x':
            guess = s[1] == '1' ? (last == 'd' ? Kind::x1_down : Kind::x1_up)
                                : (last == 'd' ? Kind::x2_down : Kind::x2_up);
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

// Every SAX event of the parse goes through one small state machine; the first fault stops it.
class Loader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Loader> {
public:
    // `original`, when given, is the file as read, to take numbers from where the parsed copy
    // holds a stand-in (see python_json::mask_huge_numbers); `stream` reads that copy.
    Loader(std::vector<Event>& out, const rapidjson::StringStream& stream, std::string_view original)
        : _out(out), _stream(stream), _original(original) {}

    std::string error;
    // Whether the fault lies where the parse stopped, so that the message needs that place.
    bool error_at_stop = false;
    bool events_seen() const { return _events_seen; }

    bool Null() { return _scalar(Value::null, {}); }
    bool Bool(bool) { return _scalar(Value::boolean, {}); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        if (!_original.empty()) [[unlikely]] {
            // RapidJSON reads a string stream through a copy of its own and puts it back once the
            // number is done: while it hands the number over, the stream stands at its start.
            const std::size_t at = _stream.Tell();
            s = _original.data() + at;
            n = static_cast<rapidjson::SizeType>(python_json::number_length(_original, at));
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
                    if (short_int(s, n, v) && (_event.kind != Kind::wheel || (v >= -32768 && v <= 32767))) {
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
        // Correctly rounded, as Python reads it: beyond the largest double it is infinite, below the
        // smallest it is zero, with its sign.
        const char* last = text.data() + text.size();
        const auto r = fast_float::from_chars(text.data(), last, t);
        if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(t))
            return _fail_event("the time " + shortened(text) + " is not a finite number");
        _event.t = t;
        return true;
    }

    bool _kind(Value v, std::string_view text) {
        if (v != Value::string)
            return _fail_event("the kind is " + std::string(describe(v)) + ", not a string such as \"mv\"");
        auto k = parse_kind(text);
        if (!k) return _fail_event("kind " + python_json::quoted(text) + " is not a mouse action");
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
            fast_float::from_chars(text.data(), text.data() + text.size(), value);
            if (value < lo || value > hi) return outside();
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
        if (_event.kind == Kind::wheel)
            return _whole(v, text, "the wheel delta", -32768, 32767, "-32768..32767", _event.data);
        return _whole(v, text, "data", std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), "the 32-bit range", _event.data);
    }

    std::vector<Event>& _out;
    const rapidjson::StringStream& _stream;
    std::string_view _original;
    State _state = State::top;
    bool _events_seen = false;
    std::size_t _depth = 0;  // nesting inside a skipped value: the parser holds the real stack
    int _fields_read = 0;
    Event _event;
};

struct ParseOutcome {
    std::string error;
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
};

// One parse of `text` into `events`: the file itself or, `masked`, a copy of it with the numbers
// the parser cannot take replaced. The UTF-8 check reads up to three bytes after a lead byte
// without looking for the NUL the stream stops at, so `text` has PARSE_PADDING NULs past its end.
ParseOutcome parse_once(std::string_view bytes, const char* text, bool masked, std::vector<Event>& events) {
    rapidjson::StringStream stream(text);
    Loader loader(events, stream, masked ? bytes : std::string_view{});
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, StackAllocator> reader;
    const rapidjson::ParseResult parsed = reader.Parse<PARSE_FLAGS>(stream, loader);
    const std::size_t end = stream.Tell();
    ParseOutcome out;
    out.code = parsed.Code();
    if (parsed.IsError()) {
        if (!loader.error.empty())
            out.error = loader.error_at_stop ? python_json::place(bytes, parsed.Offset()) + ": " + loader.error
                                             : loader.error;
        else if (parsed.Code() == rapidjson::kParseErrorDocumentEmpty && parsed.Offset() >= bytes.size())
            out.error = "the file holds only blank space, no JSON";
        else
            out.error = python_json::place(bytes, parsed.Offset()) + ": " +
                        python_json::parse_error_words(parsed.Code(), bytes, parsed.Offset());
    } else if (end != bytes.size()) {
        // The stream takes a NUL byte for its end; Python would refuse the rest, and so do we.
        out.error = python_json::place(bytes, end) + ": unexpected text after the end of the JSON";
    } else if (!loader.events_seen()) {
        out.error = "the file has no \"events\" key";
    }
    return out;
}

// The events of a whole file, or its first fault; `file` is followed by PARSE_PADDING NULs.
std::string parse_events(char* file, std::size_t size, std::vector<Event>& events) {
    const std::string_view bytes(file, size);
    // The room for events is only a saving: without it the list grows as needed.
    try {
        events.reserve(most_events(bytes));
    } catch (const std::bad_alloc&) {
    }
    ParseOutcome outcome = parse_once(bytes, file, false, events);
    if (outcome.code == rapidjson::kParseErrorNumberTooBig) {
        // Rare, so the common file pays nothing for it: one more parse, of a masked copy.
        events.clear();
        std::string text;
        text.reserve(bytes.size() + PARSE_PADDING);
        text.assign(bytes);
        python_json::mask_huge_numbers(text);
        text.append(PARSE_PADDING, '\0');
        outcome = parse_once(bytes, text.data(), true, events);
    }
    return outcome.error;
}

}  // namespace

std::size_t most_events(std::string_view bytes) {
    // Each record opens as count_record_starts counts, and takes MIN_RECORD_BYTES at least.
    return std::min(count_record_starts(bytes), bytes.size() / MIN_RECORD_BYTES + 1);
}

LoadResult read_recording_in_place(std::string& file) {
    LoadResult result;
    const std::size_t size = file.size();
    const std::string_view bytes(file.data(), size);
    if (bytes.empty()) {
        result.error = "the file is empty";
        return result;
    }
    if (const char* wide = python_json::wide_encoding(bytes)) {
        result.error = std::string("this file is ") + wide + "; a recording is UTF-8";
        return result;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        result.error = "the file begins with a byte-order mark; a recording is plain UTF-8 JSON without one";
        return result;
    }
    try {
        file.append(PARSE_PADDING, '\0');
        result.error = parse_events(file.data(), size, result.events);
    } catch (const std::bad_alloc&) {
        result.error = "there is not enough memory to load a file of " + std::to_string(size >> 20) + " MB";
    } catch (const JsonParserFault&) {
        result.error = "the JSON parser stopped on a check of its own; the file cannot be read";
    }
    file.resize(size);
    if (!result.ok()) {
        std::vector<Event>().swap(result.events);
        return result;
    }
    // Keep the promise of at most 32 bytes an event when the estimate ran far over.
    if (result.events.capacity() * sizeof(Event) > result.events.size() * 32) result.events.shrink_to_fit();
    return result;
}

LoadResult read_recording(std::string_view bytes) {
    std::string file;
    try {
        file.reserve(bytes.size() + PARSE_PADDING);
        file.assign(bytes);
    } catch (const std::bad_alloc&) {
        LoadResult result;
        result.error = "there is not enough memory to load a file of " + std::to_string(bytes.size() >> 20) + " MB";
        return result;
    }
    return read_recording_in_place(file);
}

}  // namespace quorvel
