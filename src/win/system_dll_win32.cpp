#include "win/system_dll_win32.h"

#include <string>

namespace quorvel {

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFn set_default_dll_directories() {
    static const auto fn =
        entry_point<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    return fn;
}

}  // namespace

bool restrict_dll_search() {
    if (auto set_default = set_default_dll_directories(); set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    SetDllDirectoryW(L"");
    return false;
}

HMODULE load_system_library(const wchar_t* name, bool search_flag) {
    // Always by the full path: Wine, for one, looks in the current directory even with
    // LOAD_LIBRARY_SEARCH_SYSTEM32, and systems without the flag refuse it as an invalid parameter.
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    if (length == 0 || length >= path.size()) return nullptr;
    path.resize(length);
    path += L'\\';
    path += name;
    // The flags decide where the DLL's own dependencies are looked for: the system folder only, or
    // the DLL's folder (the system folder) first.
    const DWORD flags = search_flag ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(path.c_str(), nullptr, flags);
}

HMODULE load_system_library(const wchar_t* name) {
    return load_system_library(name, set_default_dll_directories() != nullptr);
}

}  // namespace quorvel
