#pragma once
// Every operating-system service of the controller faked, and the Platform that hands them to it.
#include <memory>

#include "app/app.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_hook_os.h"
#include "fakes/fake_key_state_os.h"
#include "fakes/fake_mouse_os.h"
#include "fakes/fake_waiter.h"

namespace quorvel {

struct FakePlatform {
    // Shared, as the program's is: a recorder thread left running holds it.
    std::shared_ptr<FakeHookOs> hooks_owner = std::make_shared<FakeHookOs>();
    FakeHookOs& hooks = *hooks_owner;
    FakeMouseOs mouse;
    FakeWaiter waiter;
    FakeKeyStateOs keys;
    FakeFileSystem files;
    Platform platform{hooks_owner, mouse, waiter, keys, files, "/opt/quorvel"};
};

}  // namespace quorvel
