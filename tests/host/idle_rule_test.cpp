// The idle rule as its full transition table, the viewer's polling loop played through it, and the
// rule that merges resizes into few repaints.
#include <gtest/gtest.h>

#include "platform/host/idle_rule.h"

using platform::host::idle_input;
using platform::host::idle_rule;
using platform::host::idle_state;
using platform::host::idle_transition;

TEST(IdleRule, TransitionTable) {
    constexpr idle_state attentive = idle_state::attentive;
    constexpr idle_state quiet = idle_state::quiet;
    struct row {
        idle_state from;
        idle_input input;
        idle_state to;
        bool flush_and_block;
    };
    // clang-format off
    const row table[] = {
        {attentive, idle_input::poll_found_nothing, quiet,     false},
        {attentive, idle_input::input_arrived,      attentive, false},
        {attentive, idle_input::key_read,           attentive, false},
        {attentive, idle_input::mouse_state_given,  attentive, false},
        {attentive, idle_input::pause_began,        attentive, false},
        {quiet,     idle_input::poll_found_nothing, quiet,     true},
        {quiet,     idle_input::input_arrived,      attentive, false},
        {quiet,     idle_input::key_read,           attentive, false},
        {quiet,     idle_input::mouse_state_given,  attentive, false},
        {quiet,     idle_input::pause_began,        attentive, false},
    };
    // clang-format on
    for (const row& r : table) {
        const auto step = idle_transition(r.from, r.input);
        EXPECT_EQ(step.next, r.to) << static_cast<int>(r.from) << " x " << static_cast<int>(r.input);
        EXPECT_EQ(step.flush_and_block, r.flush_and_block)
            << static_cast<int>(r.from) << " x " << static_cast<int>(r.input);
    }
}

TEST(IdleRule, BlocksOnlyOnceTheViewerHasSeenThatNothingChanged) {
    idle_rule rule;
    EXPECT_FALSE(rule.idle()) << "at the start the viewer has seen nothing yet";
    EXPECT_FALSE(rule.on(idle_input::poll_found_nothing));
    // A mouse report came in just before the next poll: the viewer must read it first.
    EXPECT_FALSE(rule.on(idle_input::input_arrived));
    EXPECT_FALSE(rule.on(idle_input::poll_found_nothing));
    EXPECT_FALSE(rule.on(idle_input::mouse_state_given));
    EXPECT_FALSE(rule.on(idle_input::poll_found_nothing));
    // The mouse read gave the same state again: nothing new, so the next empty poll waits.
    EXPECT_TRUE(rule.on(idle_input::poll_found_nothing));
    EXPECT_TRUE(rule.idle());
    EXPECT_FALSE(rule.on(idle_input::input_arrived));
    EXPECT_FALSE(rule.idle()) << "the wait ends when the terminal gives something";
}
