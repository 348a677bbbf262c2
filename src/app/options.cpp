#include "app/options.h"

#include <algorithm>
#include <cstdint>

#include "ui/number_text.h"

namespace quorvel {

namespace {

// A text that is no number reads as the field's start; a whole number has only a floor, as the
// arrows' ceiling is theirs alone.
std::int64_t whole(const std::string& text, const WholeRange& range) {
    const auto value = ui::parse_whole(text);
    return std::max(range.min, value ? *value : *ui::parse_whole(range.start));
}

double seconds(const std::string& text, const DecimalRange& range) {
    const auto value = ui::parse_decimal(text);
    const double read = value ? *value : *ui::parse_decimal(range.start);
    return std::clamp(read / range.per_second, range.min_seconds, range.max_seconds);
}

}  // namespace

PlaybackOptions gather_options(const OptionTexts& texts) {
    PlaybackOptions opts;
    opts.repeat = whole(texts.repeat, REPEAT_RANGE);
    opts.forever = texts.forever;
    opts.gap = seconds(texts.gap, GAP_RANGE);
    opts.speed = std::clamp(texts.speed, SPEED_RANGE.min, SPEED_RANGE.max);
    opts.fixed = texts.fixed;
    opts.interval = seconds(texts.interval, INTERVAL_RANGE);
    opts.move = texts.move;
    return opts;
}

}  // namespace quorvel
