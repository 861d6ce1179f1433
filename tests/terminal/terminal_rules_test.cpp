// The terminal back-end's two small rules as their full transition tables: when to ask where the
// cursor is and which answer to believe, and what a continue means.
#include <gtest/gtest.h>

#include "platform/terminal/continue_rule.h"
#include "platform/terminal/cursor_question.h"

namespace platform::terminal {
namespace {

using std::chrono::microseconds;

TEST(CursorQuestion, TransitionTable) {
    constexpr question_state none = question_state::none;
    constexpr question_state waiting = question_state::waiting;
    struct row {
        question_state from;
        question_input input;
        question_state to;
        bool ask, use_answer;
    };
    // clang-format off
    const row table[] = {
        {none,    question_input::settled,        waiting, true,  false},
        {none,    question_input::answer,         none,    false, false},
        {none,    question_input::earlier_answer, none,    false, false},
        {none,    question_input::timed_out,      none,    false, false},
        {waiting, question_input::settled,        waiting, true,  false},
        {waiting, question_input::answer,         none,    false, true},
        {waiting, question_input::earlier_answer, waiting, false, false},
        {waiting, question_input::timed_out,      none,    false, false},
    };
    // clang-format on
    for (const row& r : table) {
        const question_step step = question_transition(r.from, r.input);
        const auto where = testing::Message() << static_cast<int>(r.from) << " x " << static_cast<int>(r.input);
        EXPECT_EQ(step.next, r.to) << where;
        EXPECT_EQ(step.ask, r.ask) << where;
        EXPECT_EQ(step.use_answer, r.use_answer) << where;
    }
}

// A slow link: the first answer comes after its question was given up and a second was asked; it is
// not taken for the second's, which is believed when it comes. A terminal that answers twice is
// believed once.
TEST(CursorQuestion, LateAnswersAreToldFromTheLatest) {
    cursor_question q;
    ASSERT_TRUE(q.settled(microseconds{0}));
    EXPECT_TRUE(q.waiting(microseconds{199999}));
    EXPECT_FALSE(q.waiting(cursor_question::patience));  // given up, never spinning past it
    ASSERT_TRUE(q.settled(microseconds{300000}));
    EXPECT_EQ(q.deadline(), microseconds{300000} + cursor_question::patience);
    EXPECT_FALSE(q.answered());  // the first question's, late
    EXPECT_TRUE(q.waiting(microseconds{300001}));
    EXPECT_TRUE(q.answered());
    EXPECT_FALSE(q.waiting(microseconds{300002}));
    EXPECT_FALSE(q.answered());  // the same answer again
    EXPECT_FALSE(q.answered());
}

TEST(ContinueRule, TransitionTable) {
    constexpr continue_state running = continue_state::running;
    constexpr continue_state due = continue_state::own_continue_due;
    struct row {
        continue_state from;
        continue_input input;
        continue_state to;
        bool take_back;
    };
    // clang-format off
    const row table[] = {
        {running, continue_input::own_stop_returned, due,     false},
        {running, continue_input::continue_noted,    running, true},   // a stop from outside
        {due,     continue_input::own_stop_returned, due,     false},
        {due,     continue_input::continue_noted,    running, false},  // our own: taken back already
    };
    // clang-format on
    for (const row& r : table) {
        const continue_step step = continue_transition(r.from, r.input);
        EXPECT_EQ(step.next, r.to) << static_cast<int>(r.from) << " x " << static_cast<int>(r.input);
        EXPECT_EQ(step.take_back, r.take_back) << static_cast<int>(r.from) << " x " << static_cast<int>(r.input);
    }
}

}  // namespace
}  // namespace platform::terminal
