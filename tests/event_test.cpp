#include "model/event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct KindCase {
    Kind kind;
    const char* name;
    bool press;
    bool release;
    std::optional<Button> button;
};

const KindCase KIND_CASES[] = {
    {Kind::move, "mv", false, false, std::nullopt}, {Kind::wheel, "wh", false, false, std::nullopt},
    {Kind::left_down, "ld", true, false, Button::left},     {Kind::left_up, "lu", false, true, Button::left},
    {Kind::right_down, "rd", true, false, Button::right},     {Kind::right_up, "ru", false, true, Button::right},
    {Kind::middle_down, "md", true, false, Button::middle},     {Kind::middle_up, "mu", false, true, Button::middle},
    {Kind::x1_down, "x1d", true, false, Button::x1},  {Kind::x1_up, "x1u", false, true, Button::x1},
    {Kind::x2_down, "x2d", true, false, Button::x2},  {Kind::x2_up, "x2u", false, true, Button::x2},
};

TEST(EventKind, EveryKindHasItsNamePressReleaseAndButton) {
    for (const KindCase& c : KIND_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kind_name(c.kind), c.name);
        EXPECT_EQ(kind_from_name(c.name), c.kind);
        EXPECT_EQ(is_press(c.kind), c.press);
        EXPECT_EQ(is_release(c.kind), c.release);
        EXPECT_EQ(button_of(c.kind), c.button);
        if (c.release) {
            EXPECT_EQ(release_of(*c.button), c.kind);
        }
    }
}

TEST(EventKind, ButtonCodeIsTheKindWithoutItsLastLetterWhichTellsDownOrUp) {
    for (const KindCase& c : KIND_CASES) {
        if (!c.button) continue;
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        EXPECT_EQ(button_code(*c.button), name.substr(0, name.size() - 1));
        EXPECT_EQ(name.back() == 'd', c.press);
        EXPECT_EQ(name.back() == 'u', c.release);
    }
}

TEST(EventKind, SecondExtraButtonPressIsX2dWithCodeX2) {
    EXPECT_EQ(kind_name(Kind::x2_down), "x2d");
    EXPECT_EQ(button_code(*button_of(Kind::x2_down)), "x2");
}

TEST(EventKind, UnknownNamesAreRefused) {
    for (const char* name : {"", "m", "x", "x3d", "LD", "ld ", "mvx", "d", "wheel", "l"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kind_from_name(name), std::nullopt);
    }
}

TEST(EventRecord, MakeEventFillsEveryFieldAndDefaultsDataToZero) {
    const Event e = make_event(1.5, Kind::left_down, -1920, -5);
    EXPECT_EQ(e.t, 1.5);
    EXPECT_EQ(e.kind, Kind::left_down);
    EXPECT_EQ(e.x, -1920);
    EXPECT_EQ(e.y, -5);
    EXPECT_EQ(e.data, 0);
    EXPECT_TRUE(e.has_pos);
    EXPECT_FALSE(e.t_is_int);
    EXPECT_EQ(make_event(0.0, Kind::wheel, 0, 0, -120).data, -120);
}

// --- round_time ---

// The exact value of a double written out in decimal: m * 2^e is m * 5^k / 10^k for k = -e. Its
// digits are rounded at the fourth decimal, ties to even, by decimal digit rules, and strtod reads
// the result back. Slow, and it shares nothing with round_time's binary scaling or its printing.
double decimal_round_time(double d) {
    if (!std::isfinite(d) || d == 0.0) return d;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(d), &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int k = 53 - exponent;
    if (k <= 0) return d;  // an integer is already a multiple of 0.0001

    // m * 5^k in base 10^9, least significant limb first.
    constexpr std::uint64_t BASE = 1'000'000'000;
    std::vector<std::uint64_t> limbs = {m % BASE, m / BASE % BASE, m / BASE / BASE};
    for (int left = k; left > 0;) {
        const int step = std::min(left, 13);  // 5^13 < 2^31 keeps every product within 64 bits
        std::uint64_t factor = 1;
        for (int i = 0; i < step; ++i) factor *= 5;
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limbs) {
            const std::uint64_t v = limb * factor + carry;
            limb = v % BASE;
            carry = v / BASE;
        }
        while (carry) limbs.push_back(carry % BASE), carry /= BASE;
        left -= step;
    }
    std::string digits;
    for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
        std::string limb = std::to_string(*it);
        digits += std::string(9 - limb.size(), '0') + limb;
    }
    // Now |d| = digits * 10^-k; with at least four decimals and one digit before the point.
    if (k < 4) digits.append(static_cast<std::size_t>(4 - k), '0'), k = 4;
    if (digits.size() < static_cast<std::size_t>(k) + 1) digits.insert(0, k + 1 - digits.size(), '0');
    const std::size_t keep = digits.size() - static_cast<std::size_t>(k) + 4;
    std::string kept = digits.substr(0, keep);
    const std::string dropped = digits.substr(keep);
    const bool beyond_half = !dropped.empty() && (dropped[0] > '5' || (dropped[0] == '5' &&
                                                  dropped.find_first_not_of('0', 1) != std::string::npos));
    const bool tie = !dropped.empty() && dropped[0] == '5' && !beyond_half;
    if (beyond_half || (tie && (kept.back() - '0') % 2 == 1)) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    kept.insert(kept.size() - 4, ".");
    return std::copysign(std::strtod(kept.c_str(), nullptr), d);
}

struct RoundCase {
    double measured;
    double stored;
};

TEST(RoundTime, RoundsTheExactValueToFourDecimalsTiesToEven) {
    const RoundCase cases[] = {
        {0.03125, 0.0312},          // an exact tie: to the even digit, not up
        {0.09375, 0.0938},          // an exact tie whose lower digit is odd rounds up
        {0.15625, 0.1562},          // an exact tie, even already
        {2.00005, 2.0},             // its double lies just below the midpoint
        {0.00005, 0.0001},          // its double lies just above the midpoint
        {1.23456, 1.2346},          // plainly nearer the upper tick
        {12345.67891, 12345.6789},  // plainly nearer the lower tick
        {0.0, 0.0},                 // zero stays zero
        {7.0, 7.0},                 // whole seconds stay
        {0.00004999, 0.0},          // under half a tick
        {2.0001, 2.0001},           // a tick's nearest double is its own
        {1e-300, 0.0},              // tiny
        {1e20, 1e20},               // an integer beyond every tick
        {-0.03125, -0.0312},        // the rule is symmetric
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.measured);
        EXPECT_EQ(round_time(c.measured), c.stored);
    }
}

TEST(RoundTime, NonFiniteValuesPassThrough) {
    EXPECT_EQ(round_time(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(round_time(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RoundTime, ReferenceAgreesWithTheKnownCases) {
    // The slow reference is itself checked on the values the rule names.
    EXPECT_EQ(decimal_round_time(0.03125), 0.0312);
    EXPECT_EQ(decimal_round_time(2.00005), 2.0);
    EXPECT_EQ(decimal_round_time(0.09375), 0.0938);
}

TEST(RoundTime, MatchesExactReferenceOverManyDoubles) {
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    // Any finite bit pattern, large and tiny included.
    for (int i = 0; i < 100000; ++i) {
        const double d = std::bit_cast<double>(rng());
        if (std::isfinite(d)) values.push_back(d);
    }
    // Times a recording really has.
    std::uniform_real_distribution<double> seconds(0.0, 36000.0);
    for (int i = 0; i < 100000; ++i) values.push_back(seconds(rng));
    // Exact ties, odd multiples of 1/32, and their neighbours a few ulps away.
    std::uniform_int_distribution<std::int64_t> odd(0, 1 << 22);
    for (int i = 0; i < 20000; ++i) {
        double tie = static_cast<double>(2 * odd(rng) + 1) / 32.0;
        values.push_back(tie);
        double up = tie, down = tie;
        for (int k = 0; k < 3; ++k) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, 0.0);
            values.push_back(up);
            values.push_back(down);
        }
    }
    // Near decimal midpoints that are not exact ties.
    std::uniform_int_distribution<std::int64_t> ticks(0, 400000000);
    for (int i = 0; i < 20000; ++i) {
        const double mid = (static_cast<double>(ticks(rng)) + 0.5) / 10000.0;
        values.push_back(mid);
        values.push_back(std::nextafter(mid, INFINITY));
        values.push_back(std::nextafter(mid, 0.0));
    }
    int mismatches = 0;
    for (double d : values) {
        const double got = round_time(d);
        const double want = decimal_round_time(d);
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && ++mismatches <= 5)
            ADD_FAILURE() << "round_time(" << std::hexfloat << d << ") = " << got << ", want " << want;
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}

TEST(RoundTime, MatchesExactReferenceAroundRangeEdges) {
    // Where the arithmetic changes: the largest times, half a tick, the smallest normal doubles.
    std::vector<double> values;
    for (double edge : {9.0e11, 9.007199254740992e11, 4503599627370496.0, 0.00005, 0.0001, 0x1p-14, 0x1p-15,
                        0x1p-16, 0x1p-1022, 0x1p-1074, 1.0, 3600.00005, 86400.03125}) {
        double up = edge, down = edge;
        values.push_back(edge);
        for (int k = 0; k < 4; ++k) {
            values.push_back(up = std::nextafter(up, INFINITY));
            values.push_back(down = std::nextafter(down, 0.0));
        }
    }
    for (double d : values) {
        SCOPED_TRACE(d);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(round_time(d)),
                  std::bit_cast<std::uint64_t>(decimal_round_time(d)));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(round_time(-d)),
                  std::bit_cast<std::uint64_t>(decimal_round_time(-d)));
    }
}

}  // namespace
}  // namespace quorvel
