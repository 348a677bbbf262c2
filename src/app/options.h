#pragma once
// Reading the option fields' texts, which stay exactly as typed until Play is pressed, within the
// ranges their controls declare (app/window_table.h).
#include "app/view.h"
#include "app/window_table.h"
#include "player/playback_options.h"

namespace quorvel {

PlaybackOptions gather_options(const OptionTexts& texts);

}  // namespace quorvel
