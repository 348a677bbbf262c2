#pragma once
// Reading the option fields' texts, which stay exactly as typed until Play is pressed, within the
// ranges their controls declare (app/window_table.h).
#include <string>

#include "app/view.h"
#include "app/window_table.h"
#include "player/playback_options.h"

namespace quorvel {

PlaybackOptions gather_options(const OptionTexts& texts);

// What the playback does instead of a field's text that is no number, for the fields it uses:
// "Repeat “5x” is not a whole number: 1 pass"; several joined by "; ", and "" when every one is read.
std::string unread_options(const OptionTexts& texts);

}  // namespace quorvel
