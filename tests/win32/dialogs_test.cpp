#include "ui/dialogs_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

// The question's box is known to its asker while it is open, its timer ticks while it waits, and
// cancel_question ends it as Cancel: what lets a stop key answer the question before a playback.
TEST(Question, ItsBoxIsKnownWhileOpenItsTimerTicksAndCancelQuestionAnswersCancel) {
    constexpr int PLAY = 12;
    std::vector<HWND> boxes;
    int ticks = 0;
    ui::Question question;
    question.title = L"Quorvel";
    question.text = L"A question";
    question.answers = {{PLAY, L"Play anyway"}};
    question.default_answer = PLAY;  // so that only the cancel can make it Cancel
    question.on_box = [&](HWND box) { boxes.push_back(box); };
    question.on_timer = [&](HWND box) {
        if (++ticks == 2) ui::cancel_question(box);
    };
    EXPECT_EQ(ui::ask(question), IDCANCEL);
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0], nullptr);
    EXPECT_EQ(boxes[1], nullptr);
    ui::cancel_question(nullptr);  // none open: nothing happens
}

}  // namespace
}  // namespace quorvel
