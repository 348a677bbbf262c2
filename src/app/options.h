#pragma once
// Reading the option fields' texts, which stay exactly as typed until Play is pressed.
#include "app/view.h"
#include "player/playback_options.h"

namespace quorvel {

// Waits beyond this are indistinguishable from forever and would only strain timer arithmetic.
inline constexpr double MAX_WAIT_SECONDS = 1e9;

PlaybackOptions gather_options(const OptionTexts& texts);

}  // namespace quorvel
