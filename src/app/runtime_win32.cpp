// What the exe takes from the static runtime, trimmed where the runtime brings more than Quorvel uses.
//
// The static thread runtime (winpthreads) keeps functions this program needs in the same object files as
// a few it never calls, and those bring kernel32 imports that no part of Quorvel uses:
//   thread.o  pthread_cancel of a thread in asynchronous mode: SuspendThread, GetThreadContext,
//             SetThreadContext; pthread_setaffinity_np: SetProcessAffinityMask
//   clock.o   clock_settime: SetSystemTime
// and the MinGW start-up code (pseudo-reloc.o) changes page protections to patch the exe's own image
// for data imported from a DLL (VirtualQuery, VirtualProtect). The exe is linked with
// --disable-runtime-pseudo-reloc, which makes such an import a link error, so the start-up code finds
// nothing to patch and never calls them.
// An import is a pointer slot named __imp_<function>; defining the slots here, in an object of the exe
// itself, satisfies the runtime's references before the linker reaches kernel32's import library, so the
// exe does not import these functions at all. A call that were ever made fails as the function fails
// when it is refused. tests/suites/release_exe.sh checks that none of them comes back.
#include <windows.h>

#include <cstdlib>
#include <exception>

namespace {

DWORD WINAPI refuse_suspend_thread(HANDLE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
}

BOOL WINAPI refuse_get_thread_context(HANDLE, CONTEXT*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL WINAPI refuse_set_thread_context(HANDLE, const CONTEXT*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL WINAPI refuse_set_affinity(HANDLE, DWORD_PTR) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL WINAPI refuse_set_system_time(const SYSTEMTIME*) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}

BOOL WINAPI refuse_virtual_protect(void*, SIZE_T, DWORD, DWORD*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

SIZE_T WINAPI refuse_virtual_query(const void*, MEMORY_BASIC_INFORMATION*, SIZE_T) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

}  // namespace

// The slots' types are the functions' own, so a changed signature does not compile.
extern "C" {
decltype(&SuspendThread) quorvel_slot_suspend_thread __asm__("__imp_SuspendThread") = refuse_suspend_thread;
decltype(&GetThreadContext) quorvel_slot_get_thread_context __asm__("__imp_GetThreadContext") =
    refuse_get_thread_context;
decltype(&SetThreadContext) quorvel_slot_set_thread_context __asm__("__imp_SetThreadContext") =
    refuse_set_thread_context;
decltype(&SetProcessAffinityMask) quorvel_slot_set_affinity __asm__("__imp_SetProcessAffinityMask") =
    refuse_set_affinity;
decltype(&SetSystemTime) quorvel_slot_set_system_time __asm__("__imp_SetSystemTime") = refuse_set_system_time;
decltype(&VirtualProtect) quorvel_slot_virtual_protect __asm__("__imp_VirtualProtect") = refuse_virtual_protect;
decltype(&VirtualQuery) quorvel_slot_virtual_query __asm__("__imp_VirtualQuery") = refuse_virtual_query;
}

// The runtime's own terminate handler writes the exception's demangled type to stderr before it aborts;
// a GUI program has no stderr, and the demangler alone is 45 KiB. Defined here, the linker takes this one.
// main catches every std::exception, so only a fault that escapes everything ends up here.
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }
