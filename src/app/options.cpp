#include "app/options.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

std::string unread_options(const OptionTexts& texts) {
    const auto unread = [](const char* field, const std::string& text, const char* kind, std::string used) {
        return std::string(field) + " \u201c" + text + "\u201d is not " + kind + ": " + std::move(used);
    };
    std::vector<std::string> notes;
    if (!texts.forever && !ui::parse_whole(texts.repeat))
        notes.push_back(unread("Repeat", texts.repeat, "a whole number", std::string(REPEAT_RANGE.start) + " pass"));
    // The pause is used only between passes.
    if ((texts.forever || whole(texts.repeat, REPEAT_RANGE) > 1) && !ui::parse_decimal(texts.gap))
        notes.push_back(unread("Pause", texts.gap, "a number", std::string(GAP_RANGE.start) + " s"));
    if (texts.fixed && !ui::parse_decimal(texts.interval))
        notes.push_back(unread("Interval", texts.interval, "a number", std::string(INTERVAL_RANGE.start) + " ms"));
    std::string joined;
    for (const std::string& note : notes) joined += (joined.empty() ? "" : "; ") + note;
    return joined;
}

}  // namespace quorvel
