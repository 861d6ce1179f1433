// The web back-end on the host, over a stand-in page: what it hands the page, when it waits, and what
// it makes of the page's numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "control/program.h"
#include "platform/host/video_memory.h"
#include "platform/web/web_pc.h"
#include "scripted_pc.h"
#include "stand_in_page.h"

using platform::web::web_pc;
using testing_page::page_exited;
using testing_page::page_in_use;
using testing_page::stand_in_page;

namespace {

constexpr std::uint8_t down = 80;

// Runs a body that should end the run through the page; the status it ended with, or -1.
template <typename Body>
int exit_status(Body&& body) {
    return testing_pc::run_to_exit<page_exited>(body);
}

}  // namespace

TEST(WebPc, AnswersAsAColourPcWithDos5AndAMouseDriver) {
    stand_in_page page;
    page_in_use using_it(page);
    web_pc pc(nullptr, 0);
    EXPECT_EQ(pc.dos_version(), 0x0005);
    const platform::video_state mode = pc.bios_video_mode();
    EXPECT_EQ(mode.mode, 3);
    EXPECT_EQ(mode.columns, 80);
    EXPECT_EQ(mode.page, 0);
    EXPECT_EQ(pc.mouse_reset(), 0xFFFF);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(pc.get_vector(static_cast<std::uint8_t>(i)), 0u) << i;
    EXPECT_NE(pc.tick_counter_address(), 0u);
}

// The page clamps what it reports, but the module trusts none of it: a cell off the screen is the
// nearest one on it, for the reading and for the pointer drawn into the frame.
TEST(WebPc, MouseCellsOffTheScreenAreTakenAsTheNearestOnIt) {
    struct row {
        int column, row;
        int taken_column, taken_row;
    };
    for (const row& r : {row{79, 24, 79, 24}, row{80, 25, 79, 24}, row{-1, -1, 0, 0}, row{200, 3, 79, 3},
                         row{5, 1000, 5, 24}, row{INT_MIN, INT_MAX, 0, 24}, row{INT_MAX, INT_MIN, 79, 0}}) {
        stand_in_page page;
        page_in_use using_it(page);
        web_pc pc(nullptr, 0);
        pc.mouse_reset();
        pc.mouse_show();
        page.mouse(0, r.column, r.row, 1);
        const platform::mouse_reading reading = pc.mouse_read_state();
        EXPECT_EQ(reading.x, r.taken_column * 8) << r.column << "," << r.row;
        EXPECT_EQ(reading.y, r.taken_row * 8) << r.column << "," << r.row;
        EXPECT_EQ(reading.buttons, 1);
        EXPECT_EQ(exit_status([&] { pc.exit_program(0); }), 0);
        ASSERT_EQ(page.presents.size(), 1u);
        // A blank screen: only the pointer's cell, the driver's default masks over a zero word.
        const testing_page::frame& shown = page.presents.back();
        const std::size_t at = static_cast<std::size_t>(r.taken_row * 80 + r.taken_column);
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], i == at ? 0x7700 : 0) << i;
        // What is read out to a screen reader has no pointer in it.
        EXPECT_EQ(page.written.back(), testing_page::frame{});
    }
}

TEST(WebPc, KeysComeAsTheBytesDosGives) {
    stand_in_page page;
    page_in_use using_it(page);
    web_pc pc(nullptr, 0);
    page.key(0, false, 'a');
    page.key(0, true, down);
    page.key(0, false, 27);
    EXPECT_TRUE(pc.bios_keystroke_waiting());
    std::vector<int> bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(pc.dos_char_input());
    EXPECT_EQ(bytes, (std::vector<int>{'a', 0, down, 27}));
    EXPECT_TRUE(page.waits.empty());
}

// The viewer polls without pause: the first empty poll answers at once, the second hands the screen
// to the page and waits without a time-out until the user does something.
TEST(WebPc, ASecondEmptyPollShowsTheScreenAndWaitsForTheUser) {
    stand_in_page page;
    page_in_use using_it(page);
    web_pc pc(nullptr, 0);
    pc.bios_write_char_attr('X', 0, 0x1F, 1);
    EXPECT_FALSE(pc.bios_keystroke_waiting());
    EXPECT_TRUE(page.waits.empty());
    EXPECT_TRUE(page.presents.empty());
    page.key(500, false, 'q');
    EXPECT_TRUE(pc.bios_keystroke_waiting());
    EXPECT_EQ(page.waits, std::vector<std::int32_t>{-1});
    ASSERT_EQ(page.presents.size(), 1u);
    EXPECT_EQ(page.presents[0][0], 0x1F58);
    EXPECT_EQ(page.now_ms, 500u);
    EXPECT_EQ(pc.dos_char_input(), 'q');
    // Reading the key was something new: the next empty poll answers at once again.
    EXPECT_FALSE(pc.bios_keystroke_waiting());
    EXPECT_EQ(page.waits.size(), 1u);
}

TEST(WebPc, AnUnchangedScreenIsNotHandedOverAgain) {
    for (const bool changed : {false, true}) {
        stand_in_page page;
        page_in_use using_it(page);
        web_pc pc(nullptr, 0);
        page.key(100, false, 'q');
        pc.bios_keystroke_waiting();
        pc.bios_keystroke_waiting();
        ASSERT_EQ(page.presents.size(), 1u);
        if (changed) pc.poke16(0xB800, 2, 0x0741);
        EXPECT_EQ(exit_status([&] { pc.exit_program(3); }), 3);
        EXPECT_EQ(page.presents.size(), changed ? 2u : 1u);
        if (changed) {
            EXPECT_EQ(page.presents.back()[1], 0x0741);
        }
    }
}

// Ticks fall on a fixed grid of 54.925 ms from the start of the run, across the page clock's wrap;
// input that comes meanwhile is queued and the pause still lasts to the tick.
TEST(WebPc, ThePauseEndsOnTheTimersGrid) {
    for (const std::uint32_t start : {0u, 0xFFFFFFF0u}) {
        stand_in_page page;
        page.now_ms = start;
        page_in_use using_it(page);
        web_pc pc(nullptr, 0);
        pc.wait_for_tick();
        pc.wait_for_tick();
        EXPECT_EQ(page.waits, (std::vector<std::int32_t>{55, 55})) << start;
        EXPECT_EQ(page.now_ms - start, 110u) << start;
        EXPECT_FALSE(page.presents.empty());
    }
    stand_in_page page;
    page_in_use using_it(page);
    web_pc pc(nullptr, 0);
    page.key(20, false, 'q');
    pc.wait_for_tick();
    EXPECT_EQ(page.waits, (std::vector<std::int32_t>{55, 35}));
    EXPECT_EQ(page.now_ms, 55u);
    EXPECT_TRUE(pc.bios_keystroke_waiting());
    EXPECT_EQ(pc.dos_char_input(), 'q');
}

// The whole viewer on the web back-end ends on the screen the scripted back-end has for the same keys.
TEST(WebPc, TheViewerShowsWhatTheScriptedBackEndShows) {
    testing_pc::scripted_pc scripted;
    scripted.type_extended(down);
    scripted.type_extended(down);
    scripted.type("\x1b");
    ASSERT_EQ(testing_pc::run_to_exit([&] { control::run_program(scripted); }), 0);

    stand_in_page page;
    page_in_use using_it(page);
    web_pc pc(nullptr, 0);
    page.key(100, true, down);
    page.key(200, true, down);
    page.key(300, false, 27);
    EXPECT_EQ(exit_status([&] { control::run_program(pc); }), 0);
    ASSERT_FALSE(page.presents.empty());
    EXPECT_EQ(page.presents.back(), scripted.video.screen(platform::host::colour_segment));
    EXPECT_TRUE(page.inputs.empty());
}
