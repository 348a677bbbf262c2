#include <gtest/gtest.h>

#include <cfloat>

#include "app/options.h"
#include "ui/number_text.h"

namespace quorvel {
namespace {

using ui::parse_decimal;
using ui::parse_whole;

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

// Python's str.strip() strips exactly these (every code point for which str.isspace() holds).
const char* const UNICODE_BLANKS[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     "\x1c",   "\x1d",   "\x1e",   "\x1f",   " ",
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
};

TEST(ParseNumbers, StripTheUnicodeBlanksPythonStrips) {
    for (const char* blank : UNICODE_BLANKS) {
        SCOPED_TRACE(::testing::PrintToString(std::string(blank)));
        const std::string b = blank;
        EXPECT_EQ(parse_whole(b + "5" + b), 5);
        EXPECT_EQ(parse_whole(b + b + "-12" + b), -12);
        EXPECT_EQ(parse_decimal(b + "0.5" + b + b), 0.5);
        EXPECT_EQ(parse_decimal(b + b + "2e1"), 20.0);
        // Only around the number, never inside it, and never as the whole text.
        EXPECT_EQ(parse_whole("1" + b + "2"), std::nullopt);
        EXPECT_EQ(parse_decimal("1." + b + "5"), std::nullopt);
        EXPECT_EQ(parse_whole(b), std::nullopt);
        EXPECT_EQ(parse_decimal(b + b), std::nullopt);
    }
    // Look-alikes that str.strip() keeps: zero-width space, word joiner, byte-order mark, and stray
    // bytes of a cut sequence.
    for (const char* other : {"\u200b", "\u2060", "\ufeff", "\xc2", "\xa0", "\xe3\x80"}) {
        const std::string o = other;
        SCOPED_TRACE(::testing::PrintToString(o));
        EXPECT_EQ(parse_whole(o + "5"), std::nullopt);
        EXPECT_EQ(parse_whole(std::string("5") + o), std::nullopt);
        EXPECT_EQ(parse_decimal(o + "5"), std::nullopt);
    }
}

TEST(GatherOptions, FallsBackToTheStartsAndKeepsToTheRanges) {
    struct Case {
        OptionTexts texts;
        std::int64_t repeat;
        double gap;
        double interval;
        double speed;
    };
    auto texts = [](std::string repeat, std::string gap, std::string interval, double speed = 1.0) {
        OptionTexts t;
        t.repeat = std::move(repeat);
        t.gap = std::move(gap);
        t.interval = std::move(interval);
        t.speed = speed;
        return t;
    };
    const Case cases[] = {
        {texts("2.5", "0.0", "100"), 1, 0.0, 0.1, 1.0},
        {texts("letters", "x", "letters"), 1, 0.0, 0.1, 1.0},
        {texts("-5", "-3", "-20"), 1, 0.0, 0.0, 1.0},
        {texts(" 3 ", " 0.5 ", " 250 "), 3, 0.5, 0.25, 1.0},
        {texts("\u00a05\u00a0", "\u30001.5\u3000", "\u2009250\u2009"), 5, 1.5, 0.25, 1.0},
        {texts("250000", "1e1", "1.5e3"), 250000, 10.0, 1.5, 1.0},
        {texts("1", "1e400", "1e400"), 1, MAX_WAIT_SECONDS, MAX_WAIT_SECONDS, 1.0},
        {texts("1", "inf", "nan", 0.01), 1, 0.0, 0.1, SPEED_RANGE.min},
        {texts("1", "0", "0", 25.0), 1, 0.0, 0.0, SPEED_RANGE.max},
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
