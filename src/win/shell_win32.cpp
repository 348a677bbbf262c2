#include "win/shell_win32.h"

#include "win/system_dll_win32.h"

namespace quorvel {

namespace {

Shell* load_shell() {
    static Shell loaded;
    HMODULE ole32 = load_system_library(L"ole32.dll");
    HMODULE shell32 = load_system_library(L"shell32.dll");
    loaded.initialize = entry_point<decltype(&CoInitializeEx)>(ole32, "CoInitializeEx");
    loaded.create_instance = entry_point<decltype(&CoCreateInstance)>(ole32, "CoCreateInstance");
    loaded.task_mem_free = entry_point<decltype(&CoTaskMemFree)>(ole32, "CoTaskMemFree");
    loaded.item_from_parsing_name =
        entry_point<decltype(&SHCreateItemFromParsingName)>(shell32, "SHCreateItemFromParsingName");
    loaded.known_folder_path = entry_point<decltype(&SHGetKnownFolderPath)>(shell32, "SHGetKnownFolderPath");
    const bool complete = loaded.initialize && loaded.create_instance && loaded.task_mem_free &&
                          loaded.item_from_parsing_name && loaded.known_folder_path;
    return complete ? &loaded : nullptr;
}

}  // namespace

const Shell* shell() {
    static const Shell* const loaded = load_shell();
    return loaded;
}

bool enter_com_apartment() {
    thread_local const bool entered = [] {
        const Shell* s = shell();
        return s && SUCCEEDED(s->initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    }();
    return entered;
}

}  // namespace quorvel
