// The end sequence, named failures and the timed pause built on the timer tick.
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "scripted_pc.h"

using platform::runtime;
using testing_pc::run_to_exit;
using testing_pc::scripted_pc;

TEST(EndSequence, WithoutAPauseTouchesNoHandler) {
    scripted_pc pc;
    runtime rt(pc);
    EXPECT_EQ(run_to_exit([&] { rt.end_sequence(); }), 0);
    EXPECT_FALSE(pc.called("get_vector"));
    EXPECT_FALSE(pc.called("set_vector"));
}

TEST(EndSequence, AfterAPausePutsTheSavedTickHandlerBack) {
    scripted_pc pc;
    runtime rt(pc);
    const platform::far_pointer before = pc.vector(platform::timer_tick_interrupt);
    rt.timed_pause(200);
    EXPECT_EQ(pc.vector(platform::timer_tick_interrupt), scripted_pc::tick_counter);
    EXPECT_EQ(run_to_exit([&] { rt.end_sequence(); }), 0);
    EXPECT_EQ(pc.vector(platform::timer_tick_interrupt), before);
    ASSERT_EQ(pc.calls.back().name, "exit_program");
}

TEST(EndSequence, AFailureIsRecordedAndEndsWithStatusZero) {
    scripted_pc pc;
    runtime rt(pc);
    EXPECT_EQ(run_to_exit([&] { rt.raise(platform::failure::illegal_graphic_mode); }), 0);
    EXPECT_EQ(rt.failure_name(), "illegal_graphic_mode");
    EXPECT_EQ(pc.count("exit_program"), 1u);
}

TEST(TimedPause, IsOverAtTheFourthTickAfterTheCall) {
    // Wherever the call falls between two ticks, 0.2 s ends at the fourth tick: 165..220 ms later.
    for (std::uint64_t start : {0ull, 1ull, 27000ull, 54924ull, 100000ull}) {
        scripted_pc pc;
        runtime rt(pc);
        pc.now_us = start;
        rt.timed_pause(200);
        EXPECT_EQ(pc.count("wait_for_tick"), 4u) << start;
        const std::uint64_t elapsed = pc.now_us - start;
        EXPECT_GT(elapsed, 165000u - 54925u) << start;
        EXPECT_LE(elapsed, 4u * platform::tick_microseconds) << start;
    }
}

TEST(TimedPause, HooksTheTickCountingOnceForTheWholeRun) {
    scripted_pc pc;
    runtime rt(pc);
    rt.timed_pause(200);
    rt.timed_pause(200);
    EXPECT_EQ(pc.count("get_vector"), 1u);
    EXPECT_EQ(pc.count("set_vector"), 1u);
    EXPECT_TRUE(rt.tick_hooked());
    EXPECT_EQ(pc.count("wait_for_tick"), 8u);
}
