#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fakes/fake_key_state_os.h"
#include "hotkeys/hotkeys.h"

namespace quorvel {
namespace {

using Commands = std::vector<Command>;

Commands drain(CommandQueue& q) {
    Commands out;
    while (auto a = q.try_take()) out.push_back(*a);
    return out;
}

TEST(Hotkeys, BindingsArePolledInOrder) {
    const auto& b = BINDINGS;
    EXPECT_EQ(b[0].command, Command::record);
    EXPECT_EQ(b[0].vk, 0x75);
    EXPECT_EQ(b[1].command, Command::play);
    EXPECT_EQ(b[1].vk, 0x76);
    EXPECT_EQ(b[2].command, Command::stop);
    EXPECT_EQ(b[2].vk, 0x77);
    EXPECT_EQ(b[3].command, Command::abort);
    EXPECT_EQ(b[3].vk, 0x1B);
}

TEST(Hotkeys, TheFooterNamesEveryBindingWithThreeSpacesAroundEachDot) {
    EXPECT_EQ(hotkey_footer(), "F6 record   \u00b7   F7 play   \u00b7   F8 stop   \u00b7   Esc abort");
}

TEST(Hotkeys, HeldKeyFiresOnceOnThePress) {
    CommandQueue q;
    FakeKeyStateOs keys;
    Hotkeys hk(q, keys);
    keys.press(VK("F7"));
    for (int i = 0; i < 100; ++i) hk.poll_once();  // two seconds of polls
    EXPECT_EQ(drain(q), Commands{Command::play});
    keys.release(VK("F7"));
    hk.poll_once();
    keys.press(VK("F7"));
    hk.poll_once();
    EXPECT_EQ(drain(q), Commands{Command::play});
}

TEST(Hotkeys, KeysDownInOnePollQueueInBindingOrderAndNotifyOnce) {
    int notified = 0;
    CommandQueue q([&] { ++notified; });
    FakeKeyStateOs keys;
    Hotkeys hk(q, keys);
    hk.poll_once();
    EXPECT_EQ(notified, 0);
    keys.press(VK("ESC"));
    keys.press(VK("F8"));
    keys.press(VK("F7"));
    hk.poll_once();
    EXPECT_EQ(drain(q), (Commands{Command::play, Command::stop, Command::abort}));
    EXPECT_EQ(notified, 1);
    hk.poll_once();  // still held: nothing new
    EXPECT_EQ(notified, 1);
}

TEST(Hotkeys, KeyHeldAtStartFiresOnceAtTheFirstPoll) {
    CommandQueue q;
    FakeKeyStateOs keys;
    keys.press(VK("F6"));
    Hotkeys hk(q, keys);
    hk.start();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (keys.reads() < 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    hk.stop();
    EXPECT_EQ(drain(q), Commands{Command::record});
}

TEST(Hotkeys, StopEndsThePollerPromptly) {
    CommandQueue q;
    FakeKeyStateOs keys;
    auto hk = std::make_unique<Hotkeys>(q, keys);
    hk->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto before = std::chrono::steady_clock::now();
    hk.reset();  // stops and joins
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    int reads = keys.reads();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(keys.reads(), reads);
}

}  // namespace
}  // namespace quorvel
