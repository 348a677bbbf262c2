#include "os/mouse_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_mouse_os.h"

namespace quorvel {
namespace {

struct NormaliseCase {
    const char* name;
    VirtualDesktop desktop;
    Point pos;
    std::int32_t dx;
    std::int32_t dy;
};

// Each dx/dy is the least absolute value that Windows decodes back onto the pixel.
const NormaliseCase NORMALISE_CASES[] = {
    {"origin", {0, 0, 1920, 1080}, {0, 0}, 0, 0},
    {"second pixel, which rounding to nearest misses", {0, 0, 1920, 1080}, {1, 1}, 35, 61},
    {"centre", {0, 0, 1920, 1080}, {960, 540}, 32768, 32768},
    {"last pixel", {0, 0, 1920, 1080}, {1919, 1079}, 65502, 65476},
    {"one past the edge is not clamped", {0, 0, 1920, 1080}, {1920, 1080}, 65536, 65536},
    {"left of the desktop is not clamped", {0, 0, 1920, 1080}, {-1, -1}, -34, -60},
    {"monitor left of the primary: its left edge", {-1920, 0, 3840, 1080}, {-1920, 0}, 0, 0},
    {"monitor left of the primary: primary origin", {-1920, 0, 3840, 1080}, {0, 0}, 32768, 0},
    {"monitor left of the primary: right edge", {-1920, 0, 3840, 1080}, {1919, 1079}, 65519, 65476},
    {"monitor above the primary", {0, -1080, 1920, 2160}, {0, -1}, 0, 32738},
    {"one-pixel desktop", {0, 0, 1, 1}, {0, 0}, 0, 0},
    {"one-pixel desktop, one past", {0, 0, 1, 1}, {1, 1}, 65536, 65536},
    {"zero metrics act as one pixel", {0, 0, 0, 0}, {1, 1}, 65536, 65536},
    {"seven pixels wide", {0, 0, 7, 7}, {1, 6}, 9363, 56174},
};

TEST(MouseOutput, SendNormalisesPositionOverVirtualDesktop) {
    for (const NormaliseCase& c : NORMALISE_CASES) {
        SCOPED_TRACE(c.name);
        FakeMouseOs os;
        os.set_desktop(c.desktop);
        send(os, mouseeventf::MOVE, c.pos);
        const auto sent = os.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].input.dx, c.dx);
        EXPECT_EQ(sent[0].input.dy, c.dy);
        EXPECT_EQ(sent[0].input.dwFlags, mouseeventf::MOVE | mouseeventf::ABSOLUTE_COORDS | mouseeventf::VIRTUALDESK);
        EXPECT_EQ(os.cursor_pos(), c.pos);
    }
}

// Every pixel of the desktop, and a margin beyond it, decodes back to itself.
TEST(MouseOutput, NormaliseDecodesToSamePixelForEveryCoordinate) {
    struct Axis {
        std::int32_t origin;
        std::int32_t size;
    };
    const Axis axes[] = {{0, 1920}, {0, 1080}, {-1920, 3840}, {0, 2560}, {-1080, 2160}, {-2560, 7680},
                         {0, 1},    {0, 7},    {5, 1366},     {-1, 3},   {0, 65536},   {-300, 1023}};
    for (const Axis& a : axes) {
        int mismatches = 0;
        for (std::int32_t c = a.origin - 40; c < a.origin + a.size + 40; ++c) {
            const std::int32_t n = normalise(c, a.origin, a.size);
            if (decode_absolute(n, a.origin, a.size) != c) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << "origin " << a.origin << " size " << a.size;
    }
}

TEST(MouseOutput, NormaliseGivesTheLeastValueOfThePixel) {
    // One less decodes to the pixel before: so the value is not merely inside the pixel but its start.
    for (std::int32_t x = 0; x < 1920; ++x) EXPECT_EQ(decode_absolute(normalise(x, 0, 1920) - 1, 0, 1920), x - 1);
}

TEST(MouseOutput, SendReadsTheDesktopAfreshOnEveryCallWithPosition) {
    FakeMouseOs os;
    os.set_desktop({0, 0, 1920, 1080});
    send(os, mouseeventf::MOVE, Point{0, 0});
    // A monitor added on the left between two events.
    os.set_desktop({-1920, 0, 3840, 1080});
    send(os, mouseeventf::MOVE, Point{0, 0});
    const auto sent = os.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].input.dx, 0);
    EXPECT_EQ(sent[1].input.dx, 32768);
    EXPECT_EQ(os.desktop_reads(), 2);
    EXPECT_EQ(os.cursor_pos(), (Point{0, 0}));
}

struct FlagsCase {
    const char* name;
    std::uint32_t flags;
    std::optional<Point> pos;
    std::int64_t data;
    MouseInput expected;
};

TEST(MouseOutput, SendSetsFlagsAndMouseData) {
    // A position always comes with MOUSEEVENTF_MOVE: Windows ignores dx/dy without it.
    constexpr std::uint32_t ABS = mouseeventf::MOVE | mouseeventf::ABSOLUTE_COORDS | mouseeventf::VIRTUALDESK;
    const FlagsCase cases[] = {
        {"wheel down wraps to 32 bits", mouseeventf::WHEEL, Point{960, 540}, -120,
         {32768, 32768, 0xFFFFFF88u, mouseeventf::WHEEL | ABS}},
        {"wheel up", mouseeventf::WHEEL, Point{0, 0}, 120, {0, 0, 120, mouseeventf::WHEEL | ABS}},
        {"second extra button", BUTTONS[4].down, Point{0, 0}, BUTTONS[4].data, {0, 0, 2, mouseeventf::XDOWN | ABS}},
        {"release without position carries only its flag", mouseeventf::LEFTUP, std::nullopt, 0,
         {0, 0, 0, mouseeventf::LEFTUP}},
        {"x1 release without position", BUTTONS[3].up, std::nullopt, BUTTONS[3].data, {0, 0, 1, mouseeventf::XUP}},
        {"a coordinate of 0 is a position", mouseeventf::RIGHTDOWN, Point{0, 0}, 0,
         {0, 0, 0, mouseeventf::RIGHTDOWN | ABS}},
        {"a move with position", mouseeventf::MOVE, Point{1, 1}, 0, {35, 61, 0, ABS}},
    };
    for (const FlagsCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMouseOs os;
        os.set_desktop({0, 0, 1920, 1080});
        send(os, c.flags, c.pos, c.data);
        const auto sent = os.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].input, c.expected);
    }
}

TEST(MouseOutput, PressWithPositionLandsThereWhereverThePointerWas) {
    FakeMouseOs os;
    os.set_desktop({-1920, 0, 3840, 1080});
    os.set_cursor({500, 500});
    send(os, mouseeventf::LEFTDOWN, Point{-1000, 7});
    EXPECT_EQ(os.cursor_pos(), (Point{-1000, 7}));
}

TEST(MouseOutput, SendWithoutPositionDoesNotReadTheDesktop) {
    FakeMouseOs os;
    send(os, mouseeventf::LEFTUP);
    EXPECT_EQ(os.desktop_reads(), 0);
}

TEST(MouseOutput, ButtonsTableHasPlatformFlags) {
    struct Row {
        Button button;
        std::uint32_t down, up;
        std::int32_t data;
    };
    const Row rows[] = {{Button::left, 0x0002, 0x0004, 0}, {Button::right, 0x0008, 0x0010, 0},
                        {Button::middle, 0x0020, 0x0040, 0}, {Button::x1, 0x0080, 0x0100, 1},
                        {Button::x2, 0x0080, 0x0100, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(button_code(r.button)));
        EXPECT_EQ(button_flags(r.button).down, r.down);
        EXPECT_EQ(button_flags(r.button).up, r.up);
        EXPECT_EQ(button_flags(r.button).data, r.data);
    }
    EXPECT_EQ(mouseeventf::MOVE, 0x0001u);
    EXPECT_EQ(mouseeventf::WHEEL, 0x0800u);
    EXPECT_EQ(mouseeventf::VIRTUALDESK, 0x4000u);
    EXPECT_EQ(mouseeventf::ABSOLUTE_COORDS, 0x8000u);
}

TEST(MouseOutput, CursorPosReadsThePointer) {
    FakeMouseOs os;
    os.set_cursor({-5, 7});
    EXPECT_EQ(cursor_pos(os), (Point{-5, 7}));
}

}  // namespace
}  // namespace quorvel
