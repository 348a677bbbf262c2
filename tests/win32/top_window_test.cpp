// A top-level window keeps what its code throws out of the system's window procedure and reports it.
#include "ui/top_window_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel::ui {
namespace {

constexpr UINT WM_FAIL = WM_APP + 7;

struct Reports {
    std::vector<std::string> texts;
    std::function<void()> while_shown;  // what the loop of a box that is up lets through
};

TopWindow make_window(Reports& reports, std::function<void()> fail) {
    return TopWindow(
        GetModuleHandleW(nullptr),
        {L"QuorvelTopWindowTest", L"test", WS_OVERLAPPEDWINDOW, 0, {200, 100}},
        [fail](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_FAIL) fail();
            return DefWindowProcW(hwnd, msg, wp, lp);
        },
        [&reports](std::string_view text) {
            reports.texts.emplace_back(text);
            if (reports.while_shown) reports.while_shown();
        });
}

TEST(TopWindow, AnErrorOfTheWindowsOwnCodeIsReportedAndTheMessageAnswered) {
    Reports reports;
    TopWindow window = make_window(reports, [] { throw std::runtime_error("Could not lay out the window."); });
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_FAIL, 0, 0), 0);
    EXPECT_EQ(reports.texts, std::vector<std::string>{"Could not lay out the window."});
    window.destroy_quietly();
}

TEST(TopWindow, WhatIsNoStandardErrorIsReportedAsUnexpected) {
    Reports reports;
    TopWindow window = make_window(reports, [] { throw 42; });
    SendMessageW(window.hwnd(), WM_FAIL, 0, 0);
    window.guard([] { throw "a text"; });
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"Unexpected error.", "Unexpected error."}));
    window.destroy_quietly();
}

TEST(TopWindow, AReporterThatThrowsLosesOnlyItsReport) {
    Reports reports;
    TopWindow window = make_window(reports, [] { throw std::runtime_error("first"); });
    reports.while_shown = [] { throw std::runtime_error("the box failed"); };
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_FAIL, 0, 0), 0);
    window.guard([] { throw std::runtime_error("second"); });
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"first", "second"}));
    window.destroy_quietly();
}

}  // namespace
}  // namespace quorvel::ui
