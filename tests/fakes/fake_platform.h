#pragma once
// Every operating-system service of the controller faked, and the Platform that hands them to it.
#include "app/app.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_hook_os.h"
#include "fakes/fake_key_state_os.h"
#include "fakes/fake_mouse_os.h"
#include "fakes/fake_waiter.h"

namespace quorvel {

struct FakePlatform {
    FakeHookOs hooks;
    FakeMouseOs mouse;
    FakeWaiter waiter;
    FakeKeyStateOs keys;
    FakeFileSystem files;
    Platform platform{hooks, mouse, waiter, keys, files, "/opt/quorvel"};
};

}  // namespace quorvel
