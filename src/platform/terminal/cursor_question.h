// Asking the terminal where the cursor is, once a window's resizes have settled: a terminal whose
// window changed height may have moved what it shows, and the answer says by how much. Pure: told
// what happened, it says whether to ask, whether an answer is the one waited for, and how long the
// wait may last. Questions are asked once per settled size; answers come in the order asked, so one
// that comes after its question was given up (a slow link) is told from the answer to the next.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform::terminal {

enum class question_state : std::uint8_t {
    none,     // no question waits for its answer
    waiting,  // asked, and neither answered nor given up yet
};

enum class question_input : std::uint8_t {
    settled,         // the resizes have settled: the repaint is due
    answer,          // the answer to the latest question
    earlier_answer,  // an answer to a question asked before it (or to none)
    timed_out,       // the latest question's time is over
};

struct question_step {
    question_state next;
    bool ask;         // send the question now
    bool use_answer;  // the answer tells where the cursor is now
};

// The whole rule. A new settled size asks anew even while an older question waits: that one's answer
// would tell where the cursor was before the last resizes.
constexpr question_step question_transition(question_state state, question_input input) {
    switch (input) {
        case question_input::settled: return {question_state::waiting, true, false};
        case question_input::answer: return {question_state::none, false, state == question_state::waiting};
        case question_input::earlier_answer: return {state, false, false};
        case question_input::timed_out: return {question_state::none, false, false};
    }
    return {state, false, false};
}

class cursor_question {
public:
    using microseconds = std::chrono::microseconds;
    // How long a terminal is given to answer; one that never does costs this once a settled size.
    static constexpr microseconds patience{200000};

    // The resizes have settled at `now`: true when the question is to be sent.
    bool settled(microseconds now) {
        const question_step step = apply(question_input::settled);
        if (step.ask) {
            ++asked_;
            deadline_ = now + patience;
        }
        return step.ask;
    }
    // An answer came: true when it is the one waited for.
    bool answered() {
        if (answered_ < asked_) ++answered_;
        return apply(answered_ == asked_ ? question_input::answer : question_input::earlier_answer).use_answer;
    }
    // Whether the answer is still waited for at `now` (once its time is over, it is given up).
    bool waiting(microseconds now) {
        if (state_ == question_state::waiting && now >= deadline_) apply(question_input::timed_out);
        return state_ == question_state::waiting;
    }
    microseconds deadline() const { return deadline_; }

private:
    question_step apply(question_input input) {
        const question_step step = question_transition(state_, input);
        state_ = step.next;
        return step;
    }

    question_state state_ = question_state::none;
    std::uint32_t asked_ = 0;
    std::uint32_t answered_ = 0;  // never more than asked_: a terminal that answers twice is not believed
    microseconds deadline_{};
};

}  // namespace platform::terminal
