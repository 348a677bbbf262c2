#pragma once
// Loading DLLs only from the system folder, and reaching functions that older systems lack, so that
// the exe starts on every Windows its manifest lists (7 and later) and uses newer calls where they exist.
#include <windows.h>

namespace quorvel {

// A function of `module` looked up at run time; nullptr when the module or the function is missing.
template <class Fn>
Fn entry_point(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Removes the program's folder and the current directory from where DLLs are looked for. With
// SetDefaultDllDirectories (Windows 8, and 7 with KB2533623) only the system folder is searched;
// without it the current directory at least goes. Returns whether SetDefaultDllDirectories was there.
bool restrict_dll_search();

// A system DLL by name, loaded by its full path in the system folder and never from the program's
// folder or the current directory; its dependencies are looked for with LOAD_LIBRARY_SEARCH_SYSTEM32
// where the system has it (`search_flag`). nullptr when it cannot be loaded.
HMODULE load_system_library(const wchar_t* name, bool search_flag);
HMODULE load_system_library(const wchar_t* name);

}  // namespace quorvel
