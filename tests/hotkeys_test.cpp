#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "eventually.h"
#include "fakes/fake_key_state_os.h"
#include "hotkeys/hotkeys.h"
#include "os/os.h"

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
    // Two polls in: the poller is in its wait between two polls, which the stop must cut short.
    ASSERT_TRUE(eventually([&] { return keys.reads() >= static_cast<int>(2 * BINDINGS.size()); }));
    auto before = std::chrono::steady_clock::now();
    hk.reset();  // stops and joins: once it returns, no thread is left to poll
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
}

TEST(Hotkeys, APressBetweenTwoPollsCountsOnce) {
    // Down and up again within one poll period, as a macro keypad or a quick tap sends it.
    CommandQueue q;
    FakeKeyStateOs keys;
    Hotkeys hk(q, keys);
    hk.poll_once();
    keys.press(VK("F8"));
    keys.release(VK("F8"));
    hk.poll_once();
    hk.poll_once();
    EXPECT_EQ(drain(q), Commands{Command::stop});
    // Held across polls and released between two: the press was counted when it was seen down.
    keys.press(VK("F6"));
    hk.poll_once();
    keys.release(VK("F6"));
    hk.poll_once();
    EXPECT_EQ(drain(q), Commands{Command::record});
}

TEST(Hotkeys, RawInputCountsEveryPressOnceHoweverShortOrLong) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> events;
        Commands fired;
    };
    const int f8 = VK("F8"), f7 = VK("F7");
    const Case cases[] = {
        {"a tap: down and up in one delivery", {{f8, true}, {f8, false}}, {Command::stop}},
        {"held with auto-repeat", {{f8, true}, {f8, true}, {f8, true}, {f8, false}}, {Command::stop}},
        {"two taps", {{f8, true}, {f8, false}, {f8, true}, {f8, false}}, {Command::stop, Command::stop}},
        {"a release alone", {{f8, false}}, {}},
        {"another key between a press and its repeats", {{f7, true}, {f8, true}, {f7, true}, {f8, false}, {f7, false}},
         {Command::play, Command::stop}},
        {"a key no binding has", {{0x41, true}, {0x41, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandQueue q;
        FakeKeyStateOs keys;
        Hotkeys hk(q, keys);
        for (const KeyEvent& e : c.events) hk.key_event(e, 0.0);
        EXPECT_EQ(drain(q), c.fired);
        EXPECT_FALSE(hk.any_down());
    }
}

TEST(Hotkeys, AReleaseThatRawInputNeverDeliveredIsTakenFromTheKeyState) {
    CommandQueue q;
    FakeKeyStateOs keys;
    Hotkeys hk(q, keys);
    keys.press(VK("F8"));
    hk.key_event({VK("F8"), true}, 10.0);
    keys.release_unseen(VK("F8"));
    hk.reconcile(10.0 + RECONCILE_SECONDS / 2);  // too soon: the key may still be repeating
    EXPECT_TRUE(hk.any_down());
    hk.reconcile(10.0 + RECONCILE_SECONDS);
    EXPECT_FALSE(hk.any_down());
    // So the next press counts.
    keys.press(VK("F8"));
    hk.key_event({VK("F8"), true}, 11.0);
    EXPECT_EQ(drain(q), (Commands{Command::stop, Command::stop}));

    // A key really held, silent since another key went down after it, stays held: no second press.
    hk.reconcile(100.0);
    EXPECT_TRUE(hk.any_down());
    hk.key_event({VK("F8"), true}, 100.5);
    EXPECT_EQ(drain(q), Commands{});
}

TEST(Hotkeys, ACommandRunsAtOnceOnTheHotkeysThreadBeforeTheWindowCanTakeIt) {
    std::atomic<int> ran{0};
    std::thread::id ran_on;
    std::atomic<int> ran_before_queued{-1};  // -1 until the command is queued
    CommandQueue q([&] { ran_before_queued = ran.load(); });
    FakeKeyStateOs keys;
    keys.raw_input = true;
    Hotkeys hk(q, keys, [&](Command command) {
        EXPECT_EQ(command, Command::stop);
        ran_on = std::this_thread::get_id();
        ++ran;
    });
    hk.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keys.waits() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    keys.press(VK("F8"));
    while (ran_before_queued < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran_before_queued, 1);
    EXPECT_EQ(drain(q), Commands{Command::stop});
    EXPECT_EQ(ran, 1);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(Hotkeys, TheRawInputWatchSleepsUntilAKeyAndLooksAgainOnlyWhileOneIsDown) {
    CommandQueue q;
    FakeKeyStateOs keys;
    keys.raw_input = true;
    Hotkeys hk(q, keys);
    hk.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto wait_for = [&](auto done) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    ASSERT_TRUE(wait_for([&] { return keys.waits() >= 1; }));
    EXPECT_LT(keys.last_timeout(), 0.0) << "an idle watch should wait for a key, not poll";
    keys.press(VK("F6"));
    ASSERT_TRUE(wait_for([&] { return keys.waits() >= 2; }));
    EXPECT_EQ(keys.last_timeout(), RECONCILE_SECONDS);
    // The release never arrives: the watch finds it in the key state and goes back to sleep.
    keys.release_unseen(VK("F6"));
    ASSERT_TRUE(wait_for([&] { return keys.last_timeout() < 0.0; }));
    keys.press(VK("F6"));
    Commands got;
    ASSERT_TRUE(wait_for([&] {
        for (Command c : drain(q)) got.push_back(c);
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, (Commands{Command::record, Command::record}));
    EXPECT_GT(keys.reads(), 0);  // asked once the key had gone silent
}

TEST(Hotkeys, ARawInputWatchThatFailsGivesWayToPolling) {
    CommandQueue q;
    FakeKeyStateOs keys;
    keys.raw_input = true;
    keys.wait_fails = true;
    Hotkeys hk(q, keys);
    hk.start();
    keys.press(VK("F8"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Commands got;
    while (got.empty() && std::chrono::steady_clock::now() < deadline) {
        got = drain(q);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, Commands{Command::stop});
    EXPECT_EQ(keys.waits(), 1);
}

TEST(Hotkeys, StopEndsTheRawInputWatchAtOnce) {
    CommandQueue q;
    FakeKeyStateOs keys;
    keys.raw_input = true;
    auto hk = std::make_unique<Hotkeys>(q, keys);
    hk->start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keys.waits() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hk.reset();  // stops and joins: the watch waits for nothing else than a key
    EXPECT_EQ(keys.waits(), 1);
    EXPECT_EQ(keys.gave_up(), 0) << "the stop did not wake the watch";
}

}  // namespace
}  // namespace quorvel
