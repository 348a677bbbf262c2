// The real integrity levels: whose window is in front or under a point, and how trusted it is.
#include <windows.h>

#include <memory>
#include <vector>

#include "os/integrity.h"
#include "win/platform_win32.h"
#include "win/token_win32.h"
#include "win/unique_handle_win32.h"
#include "win/utf16_win32.h"

namespace quorvel {

namespace {

std::uint32_t owner_of(HWND window) {
    DWORD pid = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &pid);
    return pid;
}

class Win32IntegrityOs final : public IntegrityOs {
public:
    std::uint32_t current_process() override { return GetCurrentProcessId(); }
    std::uint32_t foreground_process() override { return owner_of(GetForegroundWindow()); }
    std::uint32_t process_at(Point pt) override { return owner_of(WindowFromPoint(POINT{pt.x, pt.y})); }

    std::optional<std::uint32_t> integrity(std::uint32_t pid) override {
        // Limited query is granted on an elevated process too; its token usually is not.
        UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) return std::nullopt;
        std::vector<unsigned char> buffer = token_information(process.get(), TokenIntegrityLevel);
        if (buffer.empty()) return std::nullopt;
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
        const UCHAR count = *GetSidSubAuthorityCount(sid);
        if (count == 0) return std::nullopt;
        return *GetSidSubAuthority(sid, count - 1u);
    }

    std::string process_name(std::uint32_t pid) override {
        UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) return {};
        wchar_t path[MAX_PATH];
        DWORD size = MAX_PATH;
        if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
        std::wstring_view full(path, size);
        if (const auto slash = full.find_last_of(L"\\/"); slash != std::wstring_view::npos)
            full.remove_prefix(slash + 1);
        return narrow(full);
    }
};

}  // namespace

std::unique_ptr<IntegrityOs> make_integrity_os() { return std::make_unique<Win32IntegrityOs>(); }

}  // namespace quorvel
