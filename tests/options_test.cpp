#include <gtest/gtest.h>

#include <cfloat>

#include "app/options.h"

namespace quorvel {
namespace {

struct WholeCase {
    const char* text;
    std::optional<std::int64_t> expected;
};

TEST(ParseWhole, AcceptsSignAndBlanksOnly) {
    const WholeCase cases[] = {
        {"1", 1},        {"  42 ", 42},    {"+7", 7},    {"-5", -5},   {"\t3\n", 3},      {"007", 7},
        {"2.5", {}},     {"abc", {}},      {"", {}},     {"  ", {}},   {"1e3", {}},       {"1_000", {}},
        {"+", {}},       {"- 3", {}},      {"0x10", {}}, {"3 4", {}},  {"250000", 250000},
        {"99999999999999999999999", INT64_MAX},          {"-99999999999999999999999", INT64_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_whole(c.text), c.expected) << '"' << c.text << '"';
}

struct DecimalCase {
    const char* text;
    std::optional<double> expected;
};

TEST(ParseDecimal, AcceptsFractionAndExponentButNoWords) {
    const DecimalCase cases[] = {
        {"0.5", 0.5},   {" 2 ", 2.0},    {"-3", -3.0},   {"+1.5", 1.5},     {".5", 0.5},
        {"5.", 5.0},    {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"1e+2", 100.0}, {"1e400", DBL_MAX},
        {"1e-400", 0.0}, {"inf", {}},    {"-infinity", {}}, {"nan", {}},     {"0x1p3", {}},
        {".", {}},      {"e5", {}},      {"1e", {}},     {"1.2.3", {}},     {"", {}},
        {"abc", {}},    {"1,5", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.expected) << '"' << c.text << '"';
}

TEST(GatherOptions, FallsBackToDefaultsAndLowerBounds) {
    struct Case {
        OptionTexts texts;
        std::int64_t repeat;
        double gap;
        double interval;
        double speed;
    };
    auto texts = [](const char* repeat, const char* gap, const char* interval, double speed = 1.0) {
        OptionTexts t;
        t.repeat = repeat;
        t.gap = gap;
        t.interval = interval;
        t.speed = speed;
        return t;
    };
    const Case cases[] = {
        {texts("2.5", "0.0", "100"), 1, 0.0, 0.1, 1.0},
        {texts("letters", "x", "letters"), 1, 0.0, 0.1, 1.0},
        {texts("-5", "-3", "-20"), 1, 0.0, 0.0, 1.0},
        {texts(" 3 ", " 0.5 ", " 250 "), 3, 0.5, 0.25, 1.0},
        {texts("250000", "1e1", "1.5e3"), 250000, 10.0, 1.5, 1.0},
        {texts("1", "1e400", "1e400"), 1, MAX_WAIT_SECONDS, MAX_WAIT_SECONDS, 1.0},
        {texts("1", "inf", "nan", 0.01), 1, 0.0, 0.1, MIN_SPEED},
    };
    for (const auto& c : cases) {
        PlaybackOptions o = gather_options(c.texts);
        EXPECT_EQ(o.repeat, c.repeat) << c.texts.repeat;
        EXPECT_DOUBLE_EQ(o.gap, c.gap) << c.texts.gap;
        EXPECT_DOUBLE_EQ(o.interval, c.interval) << c.texts.interval;
        EXPECT_DOUBLE_EQ(o.speed, c.speed);
    }
}

TEST(GatherOptions, CarriesTheSwitches) {
    OptionTexts t;
    t.forever = true;
    t.fixed = true;
    t.move = false;
    PlaybackOptions o = gather_options(t);
    EXPECT_TRUE(o.forever);
    EXPECT_TRUE(o.fixed);
    EXPECT_FALSE(o.move);
}

}  // namespace
}  // namespace quorvel
