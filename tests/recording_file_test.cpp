/*
 * Pins down how lists of mouse events become JSON text and come back, including the exact bytes
 * written and the exact message for a refused file. Expected events are built with make_event,
 * no_pos and int_time; expect_same compares loaded events with them, and expect_refusals runs
 * tables of broken files through read_recording. The write tests fix the text, the round trip
 * feeds written text to the reader, and the read tests use hand-written files. The last tests
 * bound the room set aside for events and check that reading in place hands the buffer back
 * unchanged. Each test builds its own data, so they share no state and can run in any order.
 */
#include "model/recording_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The coordinates are 0 as well as has_pos being false, the same state the round trip test gives
// its events without a position, so that whole-event comparison has one form to match.
Event no_pos(double t, Kind kind, std::int32_t data = 0) {
    Event e = make_event(t, kind, 0, 0, data);
    e.has_pos = false;
    return e;
}

// The time passes through a double, which is exact for whole numbers up to 2^53 in size, the
// largest used here. The flag is what separates a time written as 3 from one written as 3.0.
Event int_time(long long t, Kind kind, std::int32_t x, std::int32_t y, std::int32_t data = 0) {
    Event e = make_event(static_cast<double>(t), kind, x, y, data);
    e.t_is_int = true;
    return e;
}

// Copying the bytes with memcpy is defined behaviour, while reading the double through an integer
// pointer would break the aliasing rules.
std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Events equal field by field, with the times compared bit for bit (so -0.0 is not 0.0).
void expect_same(const std::vector<Event>& got, const std::vector<Event>& want) {
    // A size mismatch returns from this helper at once, so the loop never indexes past the end of
    // got. It leaves only the helper: the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("event index " + std::to_string(i));
        // The times are printed beside the bit patterns because two 64-bit integers say little in
        // a failure message.
        EXPECT_EQ(bits(got[i].t), bits(want[i].t)) << got[i].t << " vs " << want[i].t;
        EXPECT_EQ(got[i], want[i]);
    }
}

// The text before the events is 26 characters long, so the first record opens at column 27. The
// columns in the refusal tables rest on this: in a file whose first record starts with NaN, the N
// stands at column 28.
std::string file_with(const std::string& events) { return "{\"version\": 1, \"events\": [" + events + "]}"; }

// The file is a std::string rather than a C string because some cases hold NUL bytes, which would
// end a C string early. The error is the whole message, not a part of it.
struct Refusal {
    const char* what;
    std::string file;
    std::string error;
};

// Takes a span so that tables of different lengths can share it. The message must match to the
// letter, and no events may be left over, even when good records come before the faulty one.
void expect_refusals(std::span<const Refusal> cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadResult r = read_recording(c.file);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.events.empty());
    }
}

// ---------------------------------------------------------------- writing

TEST(RecordingFileWrite, LaysOutTheDocumentedExampleExactly) {
    // One event of each form: a fractional time, a whole time that keeps its ".0" because it is
    // not marked as an integer, and a wheel event whose delta of -120 goes in the fifth place.
    const std::vector<Event> events = {make_event(0.5123, Kind::move, 812, 440),
                                       make_event(2.0, Kind::left_down, -15, 300),
                                       make_event(2.5, Kind::wheel, -15, 300, -120)};
    EXPECT_EQ(write_recording(events),
              "{\"version\": 1, \"events\": [[0.5123, \"mv\", 812, 440, 0], [2.0, \"ld\", -15, 300, 0], "
              "[2.5, \"wh\", -15, 300, -120]]}");
}

TEST(RecordingFileWrite, EmptyRecordingHasAnEmptyEventsArray) {
    EXPECT_EQ(write_recording({}), "{\"version\": 1, \"events\": []}");
}

TEST(RecordingFileWrite, IntegerTimesAndNullPositionsComeBackOutAsRead) {
    // The integer flag turns 3 into "3" instead of "3.0", and a missing position becomes two nulls
    // while the data stays. The last time is -2^53, which must come out in full digits without an
    // exponent.
    const std::vector<Event> events = {int_time(3, Kind::x2_down, -7, 8), no_pos(4.25, Kind::wheel, 120),
                                       int_time(-9007199254740992LL, Kind::move, 0, 0)};
    EXPECT_EQ(write_recording(events),
              "{\"version\": 1, \"events\": [[3, \"x2d\", -7, 8, 0], [4.25, \"wh\", null, null, 120], "
              "[-9007199254740992, \"mv\", 0, 0, 0]]}");
}

TEST(RecordingFileWrite, TimesTakePythonsFloatLayout) {
    struct Case {
        double t;
        const char* text;
    };
    // The text is the shortest that reads back as the same double, so 0.1 + 0.2 needs all of
    // 0.30000000000000004 while 0.5123 stays short. Near 1e16 doubles lie 2 apart below the
    // switch, so 9999999999999998.0 is the last value in plain form. Exponents have at least two
    // digits and a sign, as in 1e-05 and 1e+16. The last two rows are the smallest subnormal and
    // the largest finite double.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {2.0, "2.0"},
        {100.0, "100.0"},
        {0.5123, "0.5123"},
        {0.03125, "0.03125"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.7891, "123456.7891"},
        {123456789012345.67, "123456789012345.67"},
        // The switch to exponent form sits at 1e-4 and 1e16.
        {0.0001, "0.0001"},
        {-0.0001, "-0.0001"},
        {0.00012345, "0.00012345"},
        {0.000099999, "9.9999e-05"},
        {1e-05, "1e-05"},
        {-1e-05, "-1e-05"},
        {1.2345e-05, "1.2345e-05"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1e22, "1e+22"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The formatter is checked alone and then through a whole file, so that the writer cannot
        // use a different layout for its times.
        EXPECT_EQ(format_time(c.t), c.text);
        EXPECT_EQ(write_recording({make_event(c.t, Kind::move, 1, 2)}),
                  file_with("[" + std::string(c.text) + ", \"mv\", 1, 2, 0]"));
    }
}

TEST(RecordingFileWrite, WritesEveryKindByItsName) {
    std::vector<Event> events;
    std::string want;
    // The kinds are taken as the values 0 to 11, so a kind added after these needs a higher bound
    // here to be covered. The expected name comes from kind_name, so this checks that the writer
    // agrees with that function; literal spellings are fixed in other tests.
    for (int k = 0; k < 12; ++k) {
        const Kind kind = static_cast<Kind>(k);
        events.push_back(make_event(1.5, kind, k, -k));
        // The separator goes before each record except the first, since JSON allows no trailing
        // comma.
        if (k) want += ", ";
        want += "[1.5, \"" + std::string(kind_name(kind)) + "\", " + std::to_string(k) + ", " + std::to_string(-k) + ", 0]";
    }
    EXPECT_EQ(write_recording(events), file_with(want));
}

TEST(RecordingFileWrite, RefusesAFileLargerThanTheLimitSoThatEverySavedFileLoads) {
    std::vector<Event> events;
    // More than a chunk of shared events, which a save writes where they lie.
    for (int i = 0; i < 10000; ++i) events.push_back(make_event(round_time(i * 0.0137), Kind::move, i, -i));
    // The same events in the other container type, so that both forms of write_recording are held
    // to the same limit and the same bytes.
    const Events shared(events);
    const std::string full = write_recording(events);
    struct Case {
        std::size_t limit;
        bool written;
    };
    // The last records and the closing brackets count too.
    const Case cases[] = {{full.size(), true}, {full.size() + 1, true}, {full.size() - 1, false},
                          {full.size() - 2, false}, {full.size() / 2, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " for " + std::to_string(full.size()) + " bytes");
        const std::optional<std::string> written = write_recording(events, c.limit);
        // Fatal on a mismatch, because the lines below rely on knowing whether there is a text to
        // compare.
        ASSERT_EQ(written.has_value(), c.written);
        EXPECT_EQ(write_recording(shared, c.limit), written);
        if (written) {
            EXPECT_EQ(*written, full);
        }
    }
    // An empty recording takes 26 bytes up to the opening bracket and 2 to close, so 28 is just
    // enough and 27 is one too few. The two calls name different argument types, which exercises
    // both overloads at the edge.
    EXPECT_EQ(write_recording(Events{}, 28), "{\"version\": 1, \"events\": []}");
    EXPECT_EQ(write_recording(std::vector<Event>{}, 27), std::nullopt);
}

// ---------------------------------------------------------------- round trip

TEST(RecordingFileRoundTrip, GivesBackTheSameEventsBitForBit) {
    // A fixed seed makes a failure repeatable with the same standard library. The distributions
    // may draw different values under another library, so no expectation here depends on
    // particular numbers.
    std::mt19937_64 rng(20261220);
    std::uniform_int_distribution<int> kind(0, 11);
    // Covers the whole 32-bit range, since the reader accepts coordinates up to both extremes.
    std::uniform_int_distribution<std::int32_t> coord(std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<std::int32_t> wheel(-32768, 32767);
    // Without arguments the range is 0 to the largest 64-bit value, so any bit pattern can be
    // drawn.
    std::uniform_int_distribution<std::uint64_t> any_bits;
    std::vector<Event> events;
    double t = 0.0;
    for (int i = 0; i < 5000; ++i) {
        t += std::uniform_real_distribution<double>(0.0, 0.05)(rng);
        Event e = make_event(round_time(t), static_cast<Kind>(kind(rng)), coord(rng), coord(rng));
        // Only wheel events get random data, and only within 16 bits, because the reader refuses a
        // wheel delta outside -32768..32767.
        if (e.kind == Kind::wheel) e.data = wheel(rng);
        // The coordinates must be cleared along with the flag: the file stores null for both, so
        // old values could not come back and the comparison would fail.
        if (i % 7 == 0) e.has_pos = false, e.x = e.y = 0;
        // The fraction is dropped before the time is marked as an integer, because the integer
        // form has no place for it.
        if (i % 11 == 0) e.t = std::floor(e.t), e.t_is_int = true;
        // Comes after the integer step and overrides it. For i = 143, which is divisible by both
        // 11 and 13, the time is first floored and marked as an integer, then replaced by a random
        // double with the mark removed.
        if (i % 13 == 0) {
            // Any finite double at all, subnormals and negative zero included.
            double d;
            // A pattern with all exponent bits set is an infinity or a NaN, which the reader
            // refuses, so it is drawn again. That is one pattern in 2048, so the loop seldom
            // repeats.
            do {
                const std::uint64_t b = any_bits(rng);
                std::memcpy(&d, &b, sizeof d);
            } while (!std::isfinite(d));
            // Replaces only this event's time; the running t is untouched, so later events
            // continue from where it was.
            e.t = d;
            e.t_is_int = false;
        }
        events.push_back(e);
    }
    // Two edges the random draws would hardly hit: negative zero, which keeps its sign only if
    // written as "-0.0", and 2^53, the largest integer time the reader takes.
    events.push_back(make_event(-0.0, Kind::move, 0, 0));
    events.push_back(int_time(9007199254740992LL, Kind::move, 0, 0));

    const std::string file = write_recording(events);
    const LoadResult loaded = read_recording(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    expect_same(loaded.events, events);
    // Writing the loaded events again must give the same bytes, so a load followed by a save
    // leaves a file of the writer's own form unchanged.
    EXPECT_EQ(write_recording(loaded.events), file);
}

// ---------------------------------------------------------------- reading

TEST(RecordingFileRead, AcceptsTheOdditiesAFileMayHold) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"a later version", "{\"version\": 7, \"events\": [[0.5, \"ld\", 1, 2, 0]]}", {make_event(0.5, Kind::left_down, 1, 2)}},
        {"no version, extra keys of every kind",
         "{\"name\": \"ü\", \"events\": [[0.5, \"lu\", 1, 2, 0]], \"n\": null, \"b\": true, \"o\": {\"events\": 3, "
         "\"a\": [[1], {}]}}",
         {make_event(0.5, Kind::left_up, 1, 2)}},
        {"integer times", file_with("[0, \"mv\", 1, 2, 0], [-3, \"mv\", 1, 2, 0]"),
         {int_time(0, Kind::move, 1, 2), int_time(-3, Kind::move, 1, 2)}},
        {"null positions", file_with("[1.0, \"wh\", null, null, -120]"), {no_pos(1.0, Kind::wheel, -120)}},
        {"blank space and line breaks", "\r\n {\n\t\"events\" :\n [ [ 1.0 ,\"md\",3,4,0 ] ] \n}\n",
         {make_event(1.0, Kind::middle_down, 3, 4)}},
        {"an escaped kind", file_with("[1.0, \"x\\u0031d\", 3, 4, 0]"), {make_event(1.0, Kind::x1_down, 3, 4)}},
        {"exponent times", file_with("[1e2, \"mv\", 3, 4, 0], [2.5E-3, \"mv\", 3, 4, 0]"),
         {make_event(100.0, Kind::move, 3, 4), make_event(0.0025, Kind::move, 3, 4)}},
        {"a time too small for a double reads as zero, as in Python", file_with("[-1e-400, \"mv\", 3, 4, 0]"),
         {make_event(-0.0, Kind::move, 3, 4)}},
        {"the integer time limit itself", file_with("[9007199254740992, \"mv\", 3, 4, 0]"),
         {int_time(9007199254740992LL, Kind::move, 3, 4)}},
        {"32-bit extremes", file_with("[1.0, \"rd\", -2147483648, 2147483647, -2147483648]"),
         {make_event(1.0, Kind::right_down, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                     std::numeric_limits<std::int32_t>::min())}},
        {"button data kept as stored", file_with("[1.0, \"x2u\", 1, 1, 70000]"), {make_event(1.0, Kind::x2_up, 1, 1, 70000)}},
        {"wheel extremes", file_with("[1.0, \"wh\", 1, 1, -32768], [1.0, \"wh\", 1, 1, 32767]"),
         {make_event(1.0, Kind::wheel, 1, 1, -32768), make_event(1.0, Kind::wheel, 1, 1, 32767)}},
        {"times that go back are taken unchanged", file_with("[5.0, \"mv\", 1, 1, 0], [1.0, \"mv\", 1, 1, 0]"),
         {make_event(5.0, Kind::move, 1, 1), make_event(1.0, Kind::move, 1, 1)}},
        {"nesting in an ignored key up to the limit, the root object counted",
         "{\"deep\": " + std::string(MAX_NESTING - 1, '[') + std::string(MAX_NESTING - 1, ']') +
             ", \"events\": [[1.0, \"mv\", 1, 1, 0]]}",
         {make_event(1.0, Kind::move, 1, 1)}},
        {"numbers beyond a double in ignored keys, which Python reads as inf or zero",
         "{\"version\": 1e400, \"v\": [-1e400, 0e400, 1.5E+99999, 1" + std::string(400, '0') +
             ", 2e308], \"events\": [[1.0, \"mv\", 1, 1, 0]], \"w\": -9e99999}",
         {make_event(1.0, Kind::move, 1, 1)}},
        {"zero times with huge exponents, as Python reads them",
         file_with("[0e400, \"mv\", 1, 2, 0], [-0.0e99999, \"mv\", 1, 2, 0], [0E+309, \"mv\", 1, 2, 0]"),
         {make_event(0.0, Kind::move, 1, 2), make_event(-0.0, Kind::move, 1, 2), make_event(0.0, Kind::move, 1, 2)}},
        {"lone surrogates in an ignored string, which Python keeps",
         "{\"note\": \"\\udc00 \\udfff\", \"events\": []}", {}},
        {"no events", "{\"events\": []}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadResult r = read_recording(c.file);
        // The error is printed on failure, since an unexpected refusal is best understood from its
        // own message.
        ASSERT_TRUE(r.ok()) << r.error;
        expect_same(r.events, c.events);
    }
}

TEST(RecordingFileRead, RefusesBadFilesNamingTheFirstFault) {
    // This record is 20 characters long. After the 26 characters before it in file_with it ends at
    // column 46, so in the trailing comma case the comma is at 47 and the reported bracket at 48.
    const std::string good = "[0.5, \"mv\", 1, 2, 0]";
    // Columns count characters from 1, and a file that ends early is reported one past its last
    // character: the cut-off file has 32, so column 33. In the ignored key, six characters and the
    // root object come first, so the 1000th array, at column 1006, is level 1001. Where a wrong
    // type is already known, it is named before the depth: 100 000 arrays as the root or as a time
    // are simply "an array". 9007199254740993 is 2^53 + 1, the first whole number a double cannot
    // hold. Strings with a NUL pass their length, or they would stop there.
    const Refusal cases[] = {
        {"an array instead of an object", "[[0.5, \"mv\", 1, 2, 0]]", "the file holds an array, not a JSON object"},
        {"a bare number", "42", "the file holds a number, not a JSON object"},
        {"an empty file", "", "the file is empty"},
        {"only blank space", " \n\t ", "the file holds only blank space, no JSON"},
        {"a byte-order mark", "\xEF\xBB\xBF{\"events\": []}",
         "the file begins with a byte-order mark; a recording is plain UTF-8 JSON without one"},
        {"no events", "{\"version\": 1}", "the file has no \"events\" key"},
        {"events only in a nested object", "{\"o\": {\"events\": []}}", "the file has no \"events\" key"},
        {"events twice", "{\"events\": [], \"events\": []}", "the file has more than one \"events\" key"},
        {"events an object", "{\"events\": {}}", "\"events\" is an object, not an array of events"},
        {"events a string", "{\"events\": \"[]\"}", "\"events\" is a string, not an array of events"},
        {"events null", "{\"events\": null}", "\"events\" is null, not an array of events"},
        {"a record that is a number", file_with(good + ", 3"), "event 2 is a number, not an array of five values"},
        {"a record that is an object", file_with("{}"), "event 1 is an object, not an array of five values"},
        {"a record of four fields", file_with(good + ", [0.5, \"mv\", 1, 2]"), "event 2 has 4 values, not five"},
        {"a record of one field", file_with("[0.5]"), "event 1 has 1 value, not five"},
        {"an empty record", file_with("[]"), "event 1 has 0 values, not five"},
        {"a record of six fields", file_with("[0.5, \"mv\", 1, 2, 0, 0]"), "event 1 has more than five values"},
        {"a string time", file_with("[\"0.5\", \"mv\", 1, 2, 0]"), "event 1: the time is a string, not a number"},
        {"a null time", file_with("[null, \"mv\", 1, 2, 0]"), "event 1: the time is null, not a number"},
        {"an integer time beyond 2^53", file_with("[9007199254740993, \"mv\", 1, 2, 0]"),
         "event 1: the time 9007199254740993 is too large a whole number to keep exactly (the limit is 2^53, "
         "9007199254740992)"},
        {"a huge integer time", file_with("[-123456789012345678901234567890, \"mv\", 1, 2, 0]"),
         "event 1: the time -12345678901234567890123… is too large a whole number to keep exactly (the limit is "
         "2^53, 9007199254740992)"},
        {"a time beyond the largest double", file_with("[1.8e308, \"mv\", 1, 2, 0]"),
         "event 1: the time 1.8e308 is not a finite number"},
        {"an unknown kind", file_with(good + ", [1.0, \"zz\", 1, 2, 0]"), "event 2: kind \"zz\" is not a mouse action"},
        {"a kind with control characters", file_with("[1.0, \"m\\u0001\", 1, 2, 0]"),
         "event 1: kind \"m\\x01\" is not a mouse action"},
        {"a kind as a number", file_with("[1.0, 3, 1, 2, 0]"), "event 1: the kind is a number, not a string such as \"mv\""},
        {"x as 1.5", file_with("[1.0, \"mv\", 1.5, 2, 0]"), "event 1: x 1.5 is not a whole number"},
        {"x as 1.0", file_with("[1.0, \"mv\", 1.0, 2, 0]"), "event 1: x 1.0 is not a whole number"},
        {"y in exponent form", file_with("[1.0, \"mv\", 1, 2e1, 0]"), "event 1: y 2e1 is not a whole number"},
        {"x a string", file_with("[1.0, \"mv\", \"1\", 2, 0]"), "event 1: x is a string, not a whole number"},
        {"x null with y set", file_with("[1.0, \"mv\", null, 2, 0]"),
         "event 1: x is null but y is not (both must be null, or neither)"},
        {"y null with x set", file_with("[1.0, \"mv\", 1, null, 0]"),
         "event 1: y is null but x is not (both must be null, or neither)"},
        {"x beyond 32 bits", file_with("[1.0, \"mv\", 2147483648, 2, 0]"),
         "event 1: x 2147483648 is outside the 32-bit range"},
        {"y below 32 bits", file_with("[1.0, \"mv\", 0, -2147483649, 0]"),
         "event 1: y -2147483649 is outside the 32-bit range"},
        // Nineteen digits: the most negative 64-bit number, whose negation overflows.
        {"x at the 64-bit minimum", file_with("[1.0, \"mv\", -9223372036854775808, 2, 0]"),
         "event 1: x -9223372036854775808 is outside the 32-bit range"},
        {"wheel data beyond 16 bits", file_with("[1.0, \"wh\", 0, 0, 32768]"),
         "event 1: the wheel delta 32768 is outside -32768..32767"},
        {"wheel data below 16 bits", file_with("[1.0, \"wh\", 0, 0, -32769]"),
         "event 1: the wheel delta -32769 is outside -32768..32767"},
        {"button data beyond 32 bits", file_with("[1.0, \"ld\", 0, 0, 4294967296]"),
         "event 1: data 4294967296 is outside the 32-bit range"},
        {"null data", file_with("[1.0, \"ld\", 0, 0, null]"), "event 1: data is null, not a whole number"},
        {"NaN", file_with("[NaN, \"mv\", 1, 2, 0]"), "line 1, column 28: NaN and Infinity are not JSON numbers"},
        {"Infinity", file_with("[Infinity, \"mv\", 1, 2, 0]"), "line 1, column 28: NaN and Infinity are not JSON numbers"},
        {"-Infinity", file_with("[-Infinity, \"mv\", 1, 2, 0]"),
         "line 1, column 29: NaN and Infinity are not JSON numbers"},
        {"a trailing comma", file_with(good + ","), "line 1, column 48: a comma before ']' (trailing commas are not JSON)"},
        {"a comment", "// mine\n{\"events\": []}", "line 1, column 1: comments are not JSON"},
        {"a missing bracket", "{\"version\": 1, \"events\": [[0.5, \"mv\", 1, 2, 0]}", "line 1, column 47: missing ',' or ']'"},
        {"a cut-off file", "{\"events\": [[0.5, \"mv\", 1, 2, 0]",
         "line 1, column 33: the file ends too early (missing ',' or ']')"},
        {"text after the object", "{\"events\": []} {}", "line 1, column 16: unexpected text after the end of the JSON"},
        {"a NUL byte after the object", std::string("{\"events\": []}\0{}", 17),
         "line 1, column 15: unexpected text after the end of the JSON"},
        {"a single-quoted key", "{'events': []}", "line 1, column 2: missing a key in double quotes"},
        {"invalid UTF-8 in an ignored string", "{\"v\": \"\xC3\x28\", \"events\": []}",
         "line 1, column 8: text that is not valid UTF-8"},
        {"a UTF-8 lead byte at the very end", "{\"v\": \"ab\xF2", "line 1, column 10: text that is not valid UTF-8"},
        {"a raw control character in a string", "{\"v\": \"a\tb\", \"events\": []}",
         "line 1, column 9: a control character inside a string (JSON needs it written as an escape)"},
        {"the fault's column counts characters, its line the line breaks", "{\n \"events\": [],\n \"é✓\": [1,]}",
         "line 3, column 11: a comma before ']' (trailing commas are not JSON)"},
        {"100 000 nested arrays", std::string(100000, '[') + std::string(100000, ']'),
         "the file holds an array, not a JSON object"},
        {"100 000 nested arrays in an event", file_with(std::string(100000, '[') + std::string(100000, ']')),
         "event 1: the time is an array, not a number"},
        {"100 000 unclosed arrays in an ignored key", "{\"v\": " + std::string(100000, '['),
         "line 1, column 1006: arrays and objects nested more than 1000 levels deep (a recording needs 3)"},
    };
    expect_refusals(cases);
}

// Each message names the fault a user has to mend, not a neighbouring one.
TEST(RecordingFileRead, NamesTheRealFaultOfOddFiles) {
    // Widens ASCII text by putting a zero byte before each character for big-endian order or after
    // it for little-endian. The braces build a string from a list of characters, so the zero byte
    // is kept as content.
    auto utf16 = [](const std::string& ascii, bool big_endian, bool mark) {
        std::string out = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : ascii) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    auto utf32 = [](const std::string& ascii, bool big_endian, bool mark) {
        // The marks contain zero bytes, so their length of 4 is given; a plain literal would be
        // cut at the first zero. The little-endian mark begins with the same two bytes as the
        // UTF-16 one, so the reader must look further to tell them apart.
        std::string out = mark ? (big_endian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4)) : "";
        for (char c : ascii) out += big_endian ? std::string{'\0', '\0', '\0', c} : std::string{c, '\0', '\0', '\0'};
        return out;
    };
    const std::string doc = "{\"events\": []}";
    const char* const UTF16 = "this file is UTF-16; a recording is UTF-8";
    const char* const UTF32 = "this file is UTF-32; a recording is UTF-8";
    const char* const DEEP = "arrays and objects nested more than 1000 levels deep (a recording needs 3)";
    // The cases check which fault wins when several could be named. A cut inside an escape points
    // to its backslash, while most other cuts point one past the end. An out-of-range number is
    // refused for its range first: 2147483647.5 exceeds 2147483647, but 2147483647.0 does not and
    // is refused only for its decimal form. Reading 1e999 in an ignored key must not shift later
    // places, so the NaN after it stays at column 26. A leading zero ends the number, so 01e400
    // fails at the 1.
    const Refusal cases[] = {
        // Cut off: the end of the file is the fault, whatever the parser expected next.
        {"cut off inside nested arrays", "{\"v\": [[[", "line 1, column 10: the file ends too early (a value is missing)"},
        {"cut off after a key", "{\"events\"", "line 1, column 10: the file ends too early (missing ':' after a key)"},
        {"cut off after the events", "{\"events\": []", "line 1, column 14: the file ends too early (missing ',' or '}')"},
        {"cut off after the brace", "{", "line 1, column 2: the file ends too early (missing a key in double quotes)"},
        {"cut off inside a string", "{\"events\": [[0.5, \"mv", "line 1, column 22: the file ends too early, inside a string"},
        {"cut off inside an escape", "{\"v\": \"a\\", "line 1, column 9: the file ends too early, inside a string"},
        {"cut off inside a \\u escape", "{\"v\": \"\\u00", "line 1, column 8: the file ends too early, inside a string"},
        {"cut off inside a number", "{\"events\": [[0.", "line 1, column 16: the file ends too early, inside a number"},
        {"a bad hex digit is not a cut", "{\"v\": \"\\u00g", "line 1, column 8: a \\u escape without four hex digits"},
        // NUL bytes, which the parser takes for the end of the text.
        {"a NUL inside a string", std::string("{\"v\": \"a\0b\", \"events\": []}", 24),
         "line 1, column 9: a control character inside a string (JSON needs it written as an escape)"},
        {"a leading NUL", std::string("\0{\"events\": []}", 15), "line 1, column 1: a NUL byte, which is not JSON text"},
        {"blanks then a NUL", std::string(" \n\0", 3), "line 2, column 1: a NUL byte, which is not JSON text"},
        {"a NUL in place of a value", std::string("{\"events\": [\0]}", 15),
         "line 1, column 13: a NUL byte, which is not JSON text"},
        // Numbers beyond a double are read as Python reads them, then judged by the field's rule.
        {"a time of 1e400", file_with("[1e400, \"mv\", 1, 2, 0]"), "event 1: the time 1e400 is not a finite number"},
        {"a negative time of -1e400 after a masked ignored number", "{\"v\": 1e999, \"events\": [[-1e400, \"mv\", 1, 2, 0]]}",
         "event 1: the time -1e400 is not a finite number"},
        {"a NaN after a masked number keeps its place", "{\"v\": 1e999, \"events\": [[NaN, \"mv\", 1, 2, 0]]}",
         "line 1, column 26: NaN and Infinity are not JSON numbers"},
        {"a masked number does not mend a leading zero", "{\"v\": 01e400, \"events\": []}", "line 1, column 8: missing ',' or '}'"},
        // A range fault comes before the form of the number.
        {"x of 1000000000000.0", file_with("[1.0, \"mv\", 1000000000000.0, 2, 0]"),
         "event 1: x 1000000000000.0 is outside the 32-bit range"},
        {"x of 2147483647.5", file_with("[1.0, \"mv\", 2147483647.5, 2, 0]"), "event 1: x 2147483647.5 is outside the 32-bit range"},
        {"y of -3e9", file_with("[1.0, \"mv\", 1, -3e9, 0]"), "event 1: y -3e9 is outside the 32-bit range"},
        {"x of 1e400", file_with("[1.0, \"mv\", 1e400, 2, 0]"), "event 1: x 1e400 is outside the 32-bit range"},
        {"a wheel delta of 40000.5", file_with("[1.0, \"wh\", 1, 2, 40000.5]"),
         "event 1: the wheel delta 40000.5 is outside -32768..32767"},
        {"x of 1e-400 is in range", file_with("[1.0, \"mv\", 1e-400, 2, 0]"), "event 1: x 1e-400 is not a whole number"},
        {"x of 2147483647.0 is in range", file_with("[1.0, \"mv\", 2147483647.0, 2, 0]"),
         "event 1: x 2147483647.0 is not a whole number"},
        // What a message echoes stays valid UTF-8.
        {"a kind of a lone low surrogate", file_with("[1.0, \"\\udc00\", 1, 2, 0]"),
         "event 1: kind \"\\udc00\" is not a mouse action"},
        {"a kind with a letter and a lone surrogate", file_with("[1.0, \"\\u00e9\\udfff\", 1, 2, 0]"),
         "event 1: kind \"é\\udfff\" is not a mouse action"},
        {"a kind of a surrogate pair", file_with("[1.0, \"\\ud83d\\ude00\", 1, 2, 0]"),
         "event 1: kind \"😀\" is not a mouse action"},
        // Wide Unicode forms, with and without a byte-order mark.
        {"UTF-16 LE with a mark", utf16(doc, false, true), UTF16},
        {"UTF-16 BE with a mark", utf16(doc, true, true), UTF16},
        {"UTF-16 LE", utf16(doc, false, false), UTF16},
        {"UTF-16 BE", utf16(doc, true, false), UTF16},
        {"UTF-16 LE after a blank", utf16(" " + doc, false, false), UTF16},
        {"UTF-16 of two bytes", utf16("{", false, false), UTF16},
        {"UTF-32 LE with a mark", utf32(doc, false, true), UTF32},
        {"UTF-32 BE with a mark", utf32(doc, true, true), UTF32},
        {"UTF-32 LE", utf32(doc, false, false), UTF32},
        {"UTF-32 BE", utf32(doc, true, false), UTF32},
        // Nesting: the depth and the place of the first level too many.
        {"arrays one level too deep in an ignored key",
         "{\"v\": " + std::string(MAX_NESTING, '[') + std::string(MAX_NESTING, ']') + ", \"events\": []}",
         std::string("line 1, column 1006: ") + DEEP},
        {"objects too deep on the second line", "{\"events\": [],\n\"v\": " + [] {
             // The objects are opened but never closed, which shows that the depth is reported
             // before the early end of the file. Each opening is 6 characters and the first stands
             // at column 6, so with a limit of 1000 the 1000th, which is level 1001 with the root,
             // stands at column 6 + 6 * 999 = 6000.
             std::string nest;
             for (int i = 0; i < MAX_NESTING; ++i) nest += "{\"a\": ";
             return nest;
         }(), std::string("line 2, column ") + std::to_string(6 + 6 * (MAX_NESTING - 1)) + ": " + DEEP},
        {"10 000 000 levels are refused at the first too many",
         "{\"pad\": " + std::string(10'000'000, '[') + std::string(10'000'000, ']') + ", \"events\": []}",
         std::string("line 1, column 1008: ") + DEEP},
    };
    expect_refusals(cases);
}

// Checks the estimate of how many events a file can hold. A bracket followed by another bracket
// does not count, while one followed by a number does, even with blanks or a minus sign between,
// so the array around the events adds nothing.
TEST(RecordingFileRead, ReservesOnlyForRecordsTheFileCanHold) {
    struct Case {
        const char* what;
        std::string file;
        std::size_t most;
    };
    const std::string record = "[0.5, \"mv\", 1, 2, 0]";
    std::string records;
    // Joined without a trailing comma, giving a file of 22026 bytes. The bound by size would be
    // 22026 / 15 + 1 = 1469, so here the count of 1000 record openings decides.
    for (int i = 0; i < 1000; ++i) records += (i ? ", " : "") + record;
    // In the last case the text holds 150 000 false openings, but the file is 10 + 300 000 + 2 =
    // 300 012 bytes, so the bound by size cuts the answer to 20 000 + 1.
    const Case cases[] = {
        {"brackets in a text", "{\"note\": \"" + std::string(1'000'000, '[') + "\", \"events\": []}", 0},
        {"arrays of arrays in an ignored key", "{\"v\": " + std::string(999, '[') + std::string(999, ']') + ", \"events\": []}",
         0},
        {"a thousand records", file_with(records), 1000},
        {"records with blanks after the bracket", file_with("[ 0.5, \"mv\", 1, 2, 0], [\n-1, \"mv\", 1, 2, 0]"), 2},
        // A text can still mimic records, but never more than the file's size allows.
        {"record openings in a text", "{\"note\": \"" + [] {
             std::string mimic;
             for (int i = 0; i < 150'000; ++i) mimic += "[0";
             return mimic;
         }() + "\"}",
         300'012 / 15 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared for equality rather than as an upper limit, so an estimate that becomes too low
        // fails as well as one that becomes too high.
        EXPECT_EQ(most_events(c.file), c.most);
    }
}

TEST(RecordingFileRead, KeepsTheLoadedRecordingWithin32BytesAnEvent) {
    std::vector<Event> events;
    for (int i = 0; i < 100000; ++i) events.push_back(make_event(round_time(i * 0.0083), Kind::move, i % 1920, i % 1080));
    const LoadResult plain = read_recording(write_recording(events));
    ASSERT_TRUE(plain.ok());
    // Uses the capacity, not the size, so unused slots count against the limit. Growth by doubling
    // from one slot would end at 131 072 slots for 100 000 events, which fits only if an event
    // takes 24 bytes or less.
    EXPECT_LE(plain.events.capacity() * sizeof(Event), plain.events.size() * 32);

    // Brackets in an ignored text must not make it keep room for events that never come.
    const std::string noisy = "{\"note\": \"" + std::string(1000000, '[') + "\", \"events\": [[1.0, \"mv\", 1, 1, 0]]}";
    const LoadResult one = read_recording(noisy);
    ASSERT_TRUE(one.ok()) << one.error;
    // The count is settled first, because the fixed 32 bytes below are the allowance for exactly
    // one event.
    ASSERT_EQ(one.events.size(), 1u);
    EXPECT_LE(one.events.capacity() * sizeof(Event), 32u);
}

// The load parses the buffer the file was read into: with room for the padding it never moves
// it, and gives it back byte for byte, escapes and huge numbers included, so that a fault found
// after them is told from the file as written.
TEST(RecordingFileRead, InPlaceReadsTheBufferItselfAndGivesItBackAsItWas) {
    const std::string good = "[0.5, \"mv\", 1, 2, 0]";
    struct Case {
        const char* what;
        std::string file;
    };
    // The first and fourth files load and the others are refused, so the buffer is checked after
    // both outcomes. Most cases put an escape or a huge number ahead of the place where reading
    // stops, where a change left in the buffer would show in its bytes or in the reported fault.
    const Case cases[] = {
        {"a recording", file_with(good + ", " + good)},
        {"escapes before a fault", "{\"note\": \"a\\nb\\u00e9\\\"\",\n \"events\": [" + good + ", [1.0, \"zz\", 1, 2, 0]]}"},
        {"huge numbers before a fault", "{\"big\": [1e400, -2E+999], \"events\": [[1e400, \"mv\", 1, 2, 0], [1.0, \"mv\", 1]]}"},
        {"huge numbers and escapes", "{\"n\": \"\\t\", \"big\": 1e400, \"events\": [[0e400, \"mv\", 1, 2, 0]]}"},
        {"a lead byte at the very end", file_with(good) + "\xF0"},
        {"a syntax fault after an escape", "{\"note\": \"\\n\\n\", \"events\": [" + good + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading through a view of the original gives the result that both in-place runs must
        // match.
        const LoadResult copied = read_recording(std::string_view(c.file));
        for (bool room : {true, false}) {
            std::string buffer = c.file;
            // The copy is remade for each run, so nothing left by the first can affect the second.
            // Shrinking is only a request to the library, so without room the test makes no claim
            // about whether the buffer moves.
            if (room) buffer.reserve(buffer.size() + PARSE_PADDING);
            else buffer.shrink_to_fit();
            // Taken after the reserve, which may itself move the text to a new address.
            const char* where = buffer.data();
            const LoadResult loaded = read_recording_in_place(buffer);
            // The content must be unchanged in both runs; only the address check depends on there
            // being room.
            EXPECT_EQ(buffer, c.file);
            if (room) {
                EXPECT_EQ(buffer.data(), where);
            }
            EXPECT_EQ(loaded.error, copied.error);
            // For a refused file both lists should be empty, so this also catches events left
            // behind by only one of the two ways of reading.
            expect_same(loaded.events, copied.events);
        }
    }
}

}  // namespace
}  // namespace quorvel
