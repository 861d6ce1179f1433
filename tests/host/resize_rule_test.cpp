// The resize rule, in virtual time: when a resize repaints the screen.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/host/resize_rule.h"

using platform::host::resize_rule;
using us = std::chrono::microseconds;

TEST(ResizeRule, OneResizeRepaintsOnceItHasSettled) {
    resize_rule rule;
    EXPECT_FALSE(rule.pending());
    EXPECT_FALSE(rule.deadline().has_value());
    rule.resized(us(1000));
    EXPECT_FALSE(rule.due(us(1000 + 19999)));
    EXPECT_TRUE(rule.due(us(1000 + 20000)));
    EXPECT_EQ(rule.deadline(), us(21000));
    rule.repainted();
    EXPECT_FALSE(rule.pending());
    EXPECT_FALSE(rule.due(us(1000000)));
}

TEST(ResizeRule, AStormCostsARepaintATenthOfASecondAtMost) {
    resize_rule rule;
    int repaints = 0;
    // A resize every millisecond for two seconds; the back-end repaints whenever one is due.
    for (int ms = 0; ms < 2000; ++ms) {
        rule.resized(us(ms * 1000));
        if (rule.due(us(ms * 1000))) {
            rule.repainted();
            ++repaints;
        }
    }
    EXPECT_GE(repaints, 15) << "a window being dragged still follows";
    EXPECT_LE(repaints, 20);
    ASSERT_TRUE(rule.pending());
    EXPECT_LE(*rule.deadline(), us(2000000 + 20000)) << "the last one settles soon after the storm";
}
