#include "model/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The standard library's printing of the same rule, which the program itself no longer links.
std::string printed(double value, int decimals) {
    char buf[1 + DBL_MAX_10_EXP + 1 + 1 + 3];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr);
}

TEST(FixedDecimals, RoundsTheExactValueTiesToEvenAsPrintfDoes) {
    struct Case {
        double value;
        int decimals;
        const char* shown;
    };
    const Case cases[] = {
        {0.125, 2, "0.12"},   // an exact tie: to the even digit
        {0.375, 2, "0.38"},   // an exact tie whose lower digit is odd rounds up
        {1.005, 2, "1.00"},   // lies below 1.005
        {2.675, 2, "2.67"},   // lies below 2.675
        {0.35, 1, "0.3"},     // lies below 0.35
        {0.05, 1, "0.1"},     // lies above 0.05
        {-0.0, 2, "-0.00"},
        {-0.001, 2, "-0.00"},
        {20.0, 2, "20.00"},
        {0.0005, 3, "0.001"},  // lies above
        {9.995, 2, "9.99"},
        {9.9951, 2, "10.00"},  // a carry into a new digit
        {4503599627370495.5, 1, "4503599627370495.5"},  // the last doubles with a fraction
        {4503599627370496.0, 1, "4503599627370496.0"},  // the first without one
        {1e62, 1, "100000000000000003502199685943161173046080317798311825604870144.0"},
        {5e-324, 3, "0.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_decimals(c.value, c.decimals), c.shown) << c.value;
}

TEST(FixedDecimals, MatchesTheStandardLibraryOverManyDoubles) {
    std::mt19937_64 rng(20261231);
    std::vector<double> values = {DBL_MAX, -DBL_MAX, DBL_MIN, 0x1p52, 0x1p53, 0x1p64};
    for (int i = 0; i < 200000; ++i) {
        const double any = std::bit_cast<double>(rng());
        if (std::isfinite(any)) values.push_back(any);
        // Where the rounding happens: values with a few decimals and ties among them.
        values.push_back(std::ldexp(static_cast<double>(rng() % 100000000), -static_cast<int>(rng() % 30)));
        values.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
    }
    int mismatches = 0;
    for (double v : values)
        for (int decimals = 1; decimals <= 3; ++decimals)
            if (fixed_decimals(v, decimals) != printed(v, decimals) && ++mismatches <= 5)
                ADD_FAILURE() << std::hexfloat << v << " with " << decimals << ": " << fixed_decimals(v, decimals)
                              << ", want " << printed(v, decimals);
    EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}

}  // namespace
}  // namespace quorvel
