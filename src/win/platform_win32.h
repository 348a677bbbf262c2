#pragma once
// The real Windows side of every seam, each made by the file that implements it.
#include <memory>

#include "os/waiter.h"

namespace quorvel {

class HookOs;
class MouseOs;
class KeyStateOs;
class FileSystem;
class IntegrityOs;

std::unique_ptr<HookOs> make_hook_os();          // hook_os_win32.cpp
std::unique_ptr<MouseOs> make_mouse_os();        // mouse_os_win32.cpp
std::unique_ptr<Waiter> make_waiter(double stop_poll = STOP_POLL);  // waiter_win32.cpp
std::unique_ptr<KeyStateOs> make_key_state_os(); // key_state_os_win32.cpp
std::unique_ptr<FileSystem> make_file_system();  // file_system_win32.cpp
std::unique_ptr<IntegrityOs> make_integrity_os(); // integrity_win32.cpp

}  // namespace quorvel
