#include <windows.h>

#include "os/os.h"
#include "win/platform_win32.h"

namespace quorvel {

namespace {
class Win32KeyStateOs final : public KeyStateOs {
public:
    std::uint16_t async_key_state(int vk) override { return static_cast<std::uint16_t>(GetAsyncKeyState(vk)); }
};
}  // namespace

std::unique_ptr<KeyStateOs> make_key_state_os() { return std::make_unique<Win32KeyStateOs>(); }

}  // namespace quorvel
