// The keyboard buffer: DOS bytes in order, nothing lost below its bound, a bounded flood, and an
// Escape that is never lost.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/key_queue.h"

using platform::host::key_queue;
using platform::host::pc_key;

namespace {

constexpr pc_key down{true, 80};
constexpr pc_key escape{false, 27};

std::vector<int> drain(key_queue& queue) {
    std::vector<int> bytes;
    while (!queue.empty()) bytes.push_back(queue.pop_byte());
    return bytes;
}

}  // namespace

TEST(KeyQueue, GivesDosBytesInOrder) {
    key_queue queue;
    // Ctrl-@ has character code 0, so the decoder gives it as the extended key 3, as the PC does.
    for (const pc_key& key : {pc_key{false, 'a'}, pc_key{true, 72}, pc_key{true, 3}, pc_key{false, 13}})
        ASSERT_TRUE(queue.push(key));
    // An extended key is 0 then its scan code.
    EXPECT_EQ(drain(queue), (std::vector<int>{'a', 0, 72, 0, 3, 13}));
}

TEST(KeyQueue, APastedBurstOfThousandsLosesNothing) {
    key_queue queue;
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(queue.push(pc_key{false, static_cast<std::uint8_t>('a' + i % 26)}));
    const std::vector<int> bytes = drain(queue);
    ASSERT_EQ(bytes.size(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(bytes[static_cast<std::size_t>(i)], 'a' + i % 26) << i;
}

TEST(KeyQueue, AFloodIsCutAtTheBoundButAnEscapeStillGetsIn) {
    key_queue queue;
    std::size_t taken = 0;
    for (int i = 0; i < 100000; ++i) taken += queue.push(down);
    EXPECT_EQ(taken, key_queue::capacity);
    EXPECT_TRUE(queue.push(escape)) << "an Escape is never dropped for want of room";
    EXPECT_FALSE(queue.push(down));
    EXPECT_FALSE(queue.push(escape)) << "a second one may go: the first is already on its way";
    const std::vector<int> bytes = drain(queue);
    ASSERT_EQ(bytes.size(), 2 * key_queue::capacity + 1);
    EXPECT_EQ(bytes.back(), 27) << "the Escape comes after the keys before it";
}

TEST(KeyQueue, KeepsWorkingAroundTheRing) {
    key_queue queue;
    // Half-full, then taken and refilled many times: what goes in comes out, in order.
    for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < key_queue::capacity - 1; ++i)
            ASSERT_TRUE(queue.push(pc_key{false, static_cast<std::uint8_t>('0' + i % 10)}));
        for (std::size_t i = 0; i < key_queue::capacity - 1; ++i)
            ASSERT_EQ(queue.pop_byte(), '0' + i % 10) << round << " " << i;
        ASSERT_TRUE(queue.empty());
    }
}
