#pragma once
// One Quorvel per user session. Two would both answer the hotkeys, and a replay in one would be
// recorded by the other's hook, so every recorded click would reach its target twice.
#include <windows.h>

#include <optional>

#include "win/unique_handle_win32.h"

namespace quorvel {

// How long a later start waits for the running Quorvel to show its window, as it may still be
// starting; one that shows none in that time is taken as hung, and the later start ends anyway.
inline constexpr DWORD RUNNING_WINDOW_WAIT_MS = 30000;

// The first start of this user in this session gets the mutex that marks it, held until the process
// ends (an empty handle when the mutex cannot be made at all: it then runs unguarded). A later start
// gets nothing, once it has brought the running window of `window_class` to the front, restored if
// minimised, or, when that window runs as administrator and this start does not, has said so in a
// box: Windows lets a program reach no window that runs above it.
std::optional<UniqueHandle> claim_single_instance(const wchar_t* window_class);

}  // namespace quorvel
