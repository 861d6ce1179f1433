// The end sequence, named failures, the timed pause and the emulated BIOS video services.
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "scripted_pc.h"
#include "screen_dump.h"

using platform::runtime;
using testing_pc::program_exit;
using testing_pc::scripted_pc;

namespace {

int run_to_exit(scripted_pc& pc, const std::function<void()>& body) {
    try {
        body();
    } catch (const program_exit& e) {
        return e.status;
    }
    ADD_FAILURE() << "the program did not end";
    (void)pc;
    return -1;
}

}  // namespace

TEST(EndSequence, WithoutAPauseTouchesNoHandler) {
    scripted_pc pc;
    runtime rt(pc);
    EXPECT_EQ(run_to_exit(pc, [&] { rt.end_sequence(); }), 0);
    EXPECT_FALSE(pc.called("get_vector"));
    EXPECT_FALSE(pc.called("set_vector"));
}

TEST(EndSequence, AfterAPausePutsTheSavedTickHandlerBack) {
    scripted_pc pc;
    runtime rt(pc);
    const platform::far_pointer before = pc.vector(platform::timer_tick_interrupt);
    rt.timed_pause(200);
    EXPECT_EQ(pc.vector(platform::timer_tick_interrupt), platform::tick_counter_handler);
    EXPECT_EQ(run_to_exit(pc, [&] { rt.end_sequence(); }), 0);
    EXPECT_EQ(pc.vector(platform::timer_tick_interrupt), before);
    ASSERT_EQ(pc.calls.back().name, "exit_program");
}

TEST(EndSequence, AFailureIsRecordedAndEndsWithStatusZero) {
    scripted_pc pc;
    runtime rt(pc);
    EXPECT_EQ(run_to_exit(pc, [&] { rt.raise(platform::failure::illegal_graphic_mode); }), 0);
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

TEST(BiosVideo, BlankingAWindowCoversItsEdgesAndNothingElse) {
    platform::host::video_memory video(3);
    video.scroll_up(0, 0x20, 4, 19, 21, 78);
    const std::string rows = testing_pc::background_dump(video, 0xB800, 3, 22, 17, 79);
    for (int r = 0; r < 20; ++r) {
        const std::string line = rows.substr(static_cast<std::size_t>(r) * 64, 63);
        const bool inside = r >= 1 && r <= 18;
        EXPECT_EQ(line, inside ? "00" + std::string(60, '2') + "0" : std::string(63, '0')) << "row " << r + 3;
    }
}

TEST(BiosVideo, ScrollingMovesRowsUpAndBlanksTheRowsThatComeIn) {
    platform::host::video_memory video(3);
    for (int row = 0; row < 3; ++row) video.poke16(0xB800, static_cast<std::uint16_t>(row * 160), 0x0741 + row);
    video.scroll_up(1, 0x10, 0, 0, 2, 0);
    EXPECT_EQ(testing_pc::text_dump(video, 0xB800, 0, 2, 0, 0), "B\nC\n \n");
    EXPECT_EQ(video.peek16(0xB800, 320), 0x1020);
}

TEST(BiosVideo, WriteCharAttrWritesFromTheCursorWhichStays) {
    platform::host::video_memory video(7);
    video.set_cursor(0, 2, 78);
    video.write_char_attr('x', 0, 0x07, 3);
    EXPECT_EQ(testing_pc::text_dump(video, 0xB000, 2, 2, 77, 79), " xx\n");
    EXPECT_EQ(testing_pc::text_dump(video, 0xB000, 3, 3, 0, 1), "x \n") << "the BIOS goes on through memory";
    EXPECT_EQ(video.cursor(0).row, 2);
    EXPECT_EQ(video.cursor(0).column, 78);
    EXPECT_EQ(video.peek16(0xB800, 2 * 160 + 78 * 2), 0) << "mode 7 writes the monochrome memory";
}

TEST(BiosVideo, PageZeroIsTheStartOfTheSegmentKeptOnce) {
    platform::host::video_memory video(3);
    // The last cell of page 0, the first word past it, and the last word of the segment.
    video.poke16(0xB800, 3998, 0x1F41);
    video.poke16(0xB800, 4000, 0x2E42);
    video.poke16(0xB800, 0x7FFE, 0x4F43);
    EXPECT_EQ(video.screen(0xB800)[1999], 0x1F41);
    EXPECT_EQ(video.written(0xB800)[1999], 1);
    EXPECT_EQ(video.peek16(0xB800, 4000), 0x2E42);
    EXPECT_EQ(video.peek16(0xB800, 0x7FFE), 0x4F43);
    // A scroll reads the words it moves from the same store the screen shows.
    video.scroll_up(1, 0x07, 23, 79, 24, 79);
    EXPECT_EQ(video.screen(0xB800)[23 * 80 + 79], 0x1F41);
    EXPECT_EQ(video.peek16(0xB800, 23 * 160 + 158), 0x1F41);
    video.preset(0xB000, 0x0758);
    EXPECT_EQ(video.peek16(0xB000, 0), 0x0758) << "what the screen held before is memory too";
    EXPECT_EQ(video.written(0xB000)[0], 0);
}

TEST(BiosVideo, EachModeWritesOneSegment) {
    struct row {
        std::uint8_t mode;
        std::uint16_t segment;
    };
    for (const row& r : {row{2, 0xB800}, row{3, 0xB800}, row{7, 0xB000}, row{10, 0xA000}}) {
        EXPECT_EQ(platform::host::segment_of_mode(r.mode), r.segment) << int{r.mode};
        EXPECT_EQ(platform::host::video_memory(r.mode).bios_segment(), r.segment) << int{r.mode};
    }
}
