#include "app/single_instance_win32.h"

#include <sddl.h>

#include <string>
#include <vector>

#include "app/look.h"
#include "win/token_win32.h"
#include "win/utf16_win32.h"

namespace quorvel {

namespace {

// The mutex's name: in the session's own namespace, so that another session never sees it, and
// with the user's SID, so that another user of the session neither meets nor holds ours.
std::wstring mutex_name(PSID user) {
    std::wstring name = L"Local\\Quorvel-";
    LPWSTR text = nullptr;
    if (user != nullptr && ConvertSidToStringSidW(user, &text)) {
        name += text;
        LocalFree(text);
    }
    return name;
}

struct Running {
    HWND window = nullptr;
    DWORD pid = 0;
    bool reachable = false;  // false: its token is closed to us, as an elevated program's is
};

// The visible main window of another live Quorvel in this session that runs as this user, or whose
// user cannot be read at all.
std::optional<Running> find_running(const wchar_t* window_class, PSID user) {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
    for (HWND window = FindWindowExW(nullptr, nullptr, window_class, nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, window_class, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        DWORD its_session = 0;
        if (pid == GetCurrentProcessId() || !IsWindowVisible(window) || !ProcessIdToSessionId(pid, &its_session) ||
            its_session != session)
            continue;
        UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        DWORD code = 0;
        // A window left by a program that is ending is no running Quorvel.
        if (!process || !GetExitCodeProcess(process.get(), &code) || code != STILL_ACTIVE) continue;
        const std::vector<unsigned char> its_user = token_information(process.get(), TokenUser);
        if (its_user.empty()) return Running{window, pid, false};
        if (user != nullptr && EqualSid(reinterpret_cast<const TOKEN_USER*>(its_user.data())->User.Sid, user))
            return Running{window, pid, true};
    }
    return std::nullopt;
}

void bring_forward(const Running& running) {
    // This start was just launched by the user, so it may give the front away: to the running one,
    // both for what follows here and for whatever it does itself.
    AllowSetForegroundWindow(running.pid);
    if (IsIconic(running.window)) ShowWindow(running.window, SW_RESTORE);
    SetForegroundWindow(running.window);
}

void tell(const char* text) {
    MessageBoxW(nullptr, widen(text).c_str(), widen(APP_NAME).c_str(), MB_OK | MB_ICONINFORMATION);
}

constexpr char RUNNING_AS_ADMINISTRATOR[] =
    "Quorvel is already running as administrator.\n\nSwitch to it with Alt+Tab or the taskbar: a Quorvel "
    "started without administrator rights cannot bring it to the front.";
constexpr char RUNNING_BUT_SILENT[] =
    "Quorvel is already running, but its window did not appear.\n\nEnd it in Task Manager, then start "
    "Quorvel again.";

}  // namespace

std::optional<UniqueHandle> claim_single_instance(const wchar_t* window_class) {
    const std::vector<unsigned char> own_user = token_information(GetCurrentProcess(), TokenUser);
    const PSID user = own_user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(own_user.data())->User.Sid;
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, mutex_name(user).c_str()));
    const DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) return mutex;
    if (!mutex) {
        // An elevated Quorvel's mutex carries its integrity level, which bars us from opening it.
        if (error == ERROR_ACCESS_DENIED) {
            if (const auto running = find_running(window_class, user); running && !running->reachable) {
                tell(RUNNING_AS_ADMINISTRATOR);
                return std::nullopt;
            }
        }
        // A name taken by something else must not keep the program from running at all.
        return UniqueHandle{};
    }
    // Another Quorvel holds it: wait for its window, or for it to end, as it may be starting or closing.
    const ULONGLONG deadline = GetTickCount64() + RUNNING_WINDOW_WAIT_MS;
    while (GetTickCount64() < deadline) {
        const DWORD got = WaitForSingleObject(mutex.get(), 50);
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return mutex;  // it has ended: this start runs
        if (const auto running = find_running(window_class, user)) {
            if (running->reachable)
                bring_forward(*running);
            else
                tell(RUNNING_AS_ADMINISTRATOR);
            return std::nullopt;
        }
    }
    tell(RUNNING_BUT_SILENT);
    return std::nullopt;
}

}  // namespace quorvel
