#include "os/integrity.h"

#include <gtest/gtest.h>

#include "fakes/fake_integrity_os.h"

namespace quorvel {
namespace {

TEST(ElevationCheck, NamesOnlyAProgramAboveUs) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> ours;
        std::optional<std::uint32_t> theirs;
        std::string program;
        const char* blocked;  // nullptr: not blocked
    };
    const std::vector<Case> cases = {
        {"same level", INTEGRITY_MEDIUM, INTEGRITY_MEDIUM, "notepad.exe", nullptr},
        {"lower level", INTEGRITY_MEDIUM, 0x1000, "sandboxed.exe", nullptr},
        {"elevated", INTEGRITY_MEDIUM, INTEGRITY_HIGH, "regedit.exe", "regedit.exe"},
        {"system", INTEGRITY_HIGH, 0x4000, "service.exe", "service.exe"},
        {"we are elevated too", INTEGRITY_HIGH, INTEGRITY_HIGH, "regedit.exe", nullptr},
        // An elevated token refuses to be read from below: that itself is the sign.
        {"token unreadable", INTEGRITY_MEDIUM, std::nullopt, "taskmgr.exe", "taskmgr.exe"},
        {"unreadable, no name", INTEGRITY_MEDIUM, std::nullopt, "", UNNAMED_PROGRAM},
        // Our own token unreadable: taken as medium, the level of an ordinary start.
        {"ours unreadable", std::nullopt, INTEGRITY_HIGH, "regedit.exe", "regedit.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIntegrityOs os;
        os.add(FakeIntegrityOs::SELF, c.ours, "Quorvel.exe");
        os.add(42, c.theirs, c.program);
        ElevationCheck check(&os);
        const std::string* blocked = check.blocked(42);
        if (c.blocked == nullptr)
            EXPECT_EQ(blocked, nullptr) << *blocked;
        else
            EXPECT_EQ(blocked ? *blocked : "(none)", c.blocked);
    }
}

TEST(ElevationCheck, TheNoticeNamesTheProgramOnceOrSaysItHasNoName) {
    EXPECT_EQ(elevated_notice("regedit.exe"),
              "regedit.exe runs as administrator: Windows blocks Quorvel there. Run Quorvel as administrator to "
              "record or replay in regedit.exe.");
    EXPECT_EQ(elevated_notice(UNNAMED_PROGRAM),
              "Windows blocks Quorvel in a program run as administrator. Run Quorvel as administrator to "
              "record or replay in it.");
}

TEST(ElevationCheck, NeverBlocksNoWindowOrOurOwnAndReadsEachProcessOnceUntilForgotten) {
    FakeIntegrityOs os;
    os.add(FakeIntegrityOs::SELF, INTEGRITY_MEDIUM, "Quorvel.exe");
    os.add(20, INTEGRITY_HIGH, "Admin.exe");
    ElevationCheck check(&os);
    EXPECT_EQ(check.blocked_foreground(), nullptr);  // nothing in front
    os.set_foreground(FakeIntegrityOs::SELF);
    EXPECT_EQ(check.blocked_foreground(), nullptr);
    os.set_foreground(20);
    for (int i = 0; i < 5; ++i) ASSERT_NE(check.blocked_foreground(), nullptr);
    EXPECT_EQ(os.token_reads(), 2);
    check.forget();
    EXPECT_NE(check.blocked_foreground(), nullptr);
    EXPECT_EQ(os.token_reads(), 3);
    ElevationCheck none(nullptr);
    EXPECT_FALSE(none.enabled());
    EXPECT_EQ(none.blocked_at({5, 5}), nullptr);
}

}  // namespace
}  // namespace quorvel
