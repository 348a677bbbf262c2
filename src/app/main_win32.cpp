// Start-up: DPI awareness first, then the real seams, the window and the controller.
#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <optional>
#include <string>

#include "app/app.h"
#include "ui/gdi_win32.h"
#include "app/look.h"
#include "app/single_instance_win32.h"
#include "app/window_win32.h"
#include "os/hook_os.h"
#include "os/integrity.h"
#include "os/os.h"
#include "os/waiter.h"
#include "win/dpi_win32.h"
#include "win/file_system_win32.h"
#include "win/platform_win32.h"
#include "win/system_dll_win32.h"

namespace {

int run(HINSTANCE instance, int show_command) {
    using namespace quorvel;
    std::shared_ptr<HookOs> hooks = make_hook_os();
    auto mouse = make_mouse_os();
    auto waiter = make_waiter();
    auto keys = make_key_state_os();
    auto files = make_file_system();
    auto integrity = make_integrity_os();
    Platform platform{hooks, *mouse, *waiter, *keys, *files, program_folder(), integrity.get()};

    // The window outlives the controller, which listens to it from its construction to the end of
    // its destructor.
    MainWindow window(instance, platform.app_dir, muted_at_rest);
    // Shown before the controller starts, as soon as it can be: the window is made as the controller
    // first shows it, so that its start (the hotkeys' thread, the recordings folder) changes nothing
    // on the screen, and no message the controller answers is read before the loop runs.
    window.show(show_command);
    App app(window, platform);
    return window.run_message_loop();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
    // No DLL is loaded from the current directory, nor, where the system allows it, the program's folder.
    quorvel::restrict_dll_search();
    // Before any window exists, so that every coordinate is a physical pixel.
    quorvel::set_dpi_aware();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    // Held until the process ends; a later start ends here, having shown the running one.
    const std::optional<quorvel::UniqueHandle> only_one = quorvel::claim_single_instance(quorvel::MAIN_WINDOW_CLASS);
    if (!only_one) return 0;
    try {
        return run(instance, show_command);
    } catch (const std::exception& error) {
        const std::wstring text = quorvel::ui::widen(error.what());
        MessageBoxW(nullptr, text.c_str(), quorvel::ui::widen(quorvel::APP_NAME).c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
}
