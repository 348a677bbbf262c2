#include "app/options.h"

#include <algorithm>
#include <cstdint>

#include "ui/number_text.h"

namespace quorvel {

PlaybackOptions gather_options(const OptionTexts& texts) {
    PlaybackOptions opts;
    opts.repeat = std::max<std::int64_t>(1, ui::parse_whole(texts.repeat).value_or(1));
    opts.forever = texts.forever;
    opts.gap = std::clamp(ui::parse_decimal(texts.gap).value_or(0.0), 0.0, MAX_WAIT_SECONDS);
    opts.speed = std::max(MIN_SPEED, texts.speed);
    opts.fixed = texts.fixed;
    opts.interval = std::clamp(ui::parse_decimal(texts.interval).value_or(100.0) / 1000.0, 0.0, MAX_WAIT_SECONDS);
    opts.move = texts.move;
    return opts;
}

}  // namespace quorvel
