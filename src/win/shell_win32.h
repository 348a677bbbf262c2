#pragma once
// COM and the shell, which only the file dialogs and the Documents folder need: loaded from the
// system folder at the first of them rather than with the exe, so that start-up does not pay for
// ole32, shell32 and all they bring (combase, rpcrt4, shlwapi, ...).
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace quorvel {

struct Shell {
    decltype(&CoInitializeEx) initialize;
    decltype(&CoCreateInstance) create_instance;
    decltype(&CoTaskMemFree) task_mem_free;
    decltype(&SHCreateItemFromParsingName) item_from_parsing_name;
    decltype(&SHGetKnownFolderPath) known_folder_path;
};

// Loaded once, from any thread, and kept to the end; nullptr when a DLL or a function is missing.
const Shell* shell();

// The calling thread's single-threaded apartment, which the file dialogs need, started at its first
// call; it lasts as long as the thread. Also loads the shell; false when either failed.
bool enter_com_apartment();

}  // namespace quorvel
