// The emulated video memory and the BIOS text services that work on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/host/video_memory.h"
#include "screen_dump.h"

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
