// The topic list, the hit test, page drawing and the two pictures.
#include <gtest/gtest.h>

#include "help/hit_test.h"
#include "help/page_drawing.h"
#include "help/topic_list.h"
#include "screen_dump.h"
#include "scripted_pc.h"

using testing_pc::scripted_pc;

namespace {

// The help units on a scripted PC with the default colours.
struct help_rig {
    help_rig() {
        env.check_dos_version();
        env.check_video_mode();
        topics.build_tables();
    }
    std::string text(int first, int last, int left, int right) const {
        return testing_pc::text_dump(pc.video, 0xB800, first, last, left, right);
    }
    std::string backgrounds(int first, int last, int left, int right) const {
        return testing_pc::background_dump(pc.video, 0xB800, first, last, left, right);
    }
    std::string working_area_text() const { return text(4, 21, 19, 78); }
    std::string working_area_backgrounds() const { return backgrounds(4, 21, 19, 78); }
    // Runs a step that should end the program; gives the failure it raised.
    template <typename Step>
    std::string failure_of(Step step) {
        if (testing_pc::run_to_exit(step) != 0) return "";
        return std::string(rt.failure_name());
    }

    scripted_pc pc;
    platform::runtime rt{pc};
    console::environment env{rt};
    console::display_settings settings;
    console::screen screen{pc, env, settings};
    help::topic_list topics{rt, screen};
};

// `rows` lines of the same text.
std::string repeated(const std::string& line, int rows) {
    std::string out;
    for (int r = 0; r < rows; ++r) out += line + "\n";
    return out;
}

}  // namespace

TEST(TopicList, TheTablesHoldEighteenNamesOfFifteenCharacters) {
    help_rig rig;
    EXPECT_EQ(rig.topics.count(), 18);
    EXPECT_EQ(rig.topics.entry(1), "Add Product    ");
    EXPECT_EQ(rig.topics.entry(5), "Add/Modify User");
    EXPECT_EQ(rig.topics.entry(9), "Add/Mod Expense");
    EXPECT_EQ(rig.topics.entry(18), "Mouse Help     ");
    for (int n = 1; n <= 18; ++n) {
        EXPECT_EQ(rig.topics.row(n), n + 3);
        EXPECT_EQ(rig.topics.column(n), 2);
    }
}

TEST(TopicList, DrawingItHighlightsOnlyTheSelectedEntryAcrossAllItsCells) {
    help_rig rig;
    rig.topics.draw_topic_list(13);
    EXPECT_EQ(rig.text(4, 21, 2, 16),
              "Add Product    \nDelete Product \nModify Product \nSelect Product \nAdd/Modify User\n"
              "Delete User    \nFind User      \nList Users     \nAdd/Mod Expense\nDelete Expense \n"
              "Find Expense   \nFiles/BBSes    \nProgram Author \nColors         \nMain Display   \n"
              "File_ID.DIZ    \nProgram Setup  \nMouse Help     \n");
    for (int row = 4; row <= 21; ++row)
        EXPECT_EQ(rig.backgrounds(row, row, 2, 16), std::string(15, row == 16 ? '7' : '2') + "\n") << row;
    EXPECT_EQ(rig.pc.video.written(0xB800)[16 * 80 + 17], 0) << "nothing past the entry";
}

TEST(TopicList, MarkingTurnsTheWholeBarBackToNormal) {
    help_rig rig;
    rig.topics.draw_topic_list(13);
    rig.topics.mark_topic(false, 13);
    EXPECT_EQ(rig.backgrounds(16, 16, 2, 16), std::string(15, '2') + "\n");
    rig.topics.mark_topic(true, 1);
    EXPECT_EQ(rig.backgrounds(4, 4, 2, 16), std::string(15, '7') + "\n");
}

TEST(TopicList, ATopicOutsideTheListIsARangeFailureButShowingItOnlyClears) {
    for (int topic : {0, 19, -1}) {
        help_rig draw, mark, show;
        EXPECT_EQ(draw.failure_of([&] { draw.topics.draw_topic_list(topic); }), "range_error") << topic;
        EXPECT_EQ(mark.failure_of([&] { mark.topics.mark_topic(true, topic); }), "range_error") << topic;
        show.pc.video.preset(0xB800, 0x0758);
        EXPECT_EQ(show.failure_of([&] { show.topics.show_topic(topic); }), "") << topic;
        EXPECT_EQ(show.working_area_text(), repeated(std::string(60, ' '), 18)) << topic;
        EXPECT_EQ(show.working_area_backgrounds(), repeated(std::string(60, '2'), 18)) << topic;
    }
}

TEST(HitTest, RegionsAtEveryEdge) {
    struct row {
        int row, column;
        help::hit_code code;
    };
    // clang-format off
    const row cases[] = {
        {23, 0, 0}, {23, 1, 700}, {23, 4, 700}, {23, 5, 0}, {23, 6, 800}, {23, 11, 800}, {23, 12, 0},
        {23, 68, 0}, {23, 69, 900}, {23, 78, 900}, {23, 79, 0},
        {3, 2, 0}, {4, 2, 1}, {4, 1, 0}, {4, 16, 1}, {4, 17, 0}, {21, 2, 18}, {21, 16, 18}, {21, 17, 0},
        {16, 9, 13}, {22, 2, 0}, {24, 5, 0}, {0, 0, 0}, {10, 18, 0}, {10, 40, 0},
    };
    // clang-format on
    for (const row& c : cases) {
        scripted_pc pc;
        platform::runtime rt(pc);
        help::mouse_hit_tester tester(rt);
        const help::mouse_state state{static_cast<std::int16_t>(c.column), static_cast<std::int16_t>(c.row), 1};
        EXPECT_EQ(tester.mouse_hit_test(c.row, c.column, state), c.code) << c.row << "," << c.column;
        EXPECT_EQ(pc.count("wait_for_tick"), 4u) << "a left press always pauses 0.2 s";
        EXPECT_EQ(tester.previous_mouse_state(), state);
    }
}

TEST(HitTest, OnlyTheLeftButtonAloneIsLookedAtOrPaused) {
    for (std::int16_t buttons : {0, 2, 3, 4, 5, 7, -1}) {
        scripted_pc pc;
        platform::runtime rt(pc);
        help::mouse_hit_tester tester(rt);
        const help::mouse_state state{1, 23, buttons};
        EXPECT_EQ(tester.mouse_hit_test(23, 1, state), help::hit_none) << buttons;
        EXPECT_FALSE(pc.called("wait_for_tick")) << buttons;
        EXPECT_EQ(tester.previous_mouse_state(), state) << "recorded on every call";
    }
}

TEST(Pictures, MainDisplay) {
    help_rig rig;
    rig.topics.show_topic(15);
    EXPECT_EQ(rig.working_area_text(),
              "                                                            \n"
              "                                                            \n"
              "                     Quillory Ledgers                       \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "                       Working Area                         \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "                                                            \n"
              "               Function Key Definition Area                 \n"
              "                                                            \n"
              "                                                            \n");
    EXPECT_EQ(rig.working_area_backgrounds(),
              "222222222222222222222222222222222222222222222222222222222222\n"
              "277777777777777777777777777777777777777777777777777777777772\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "277777777777777777777777777777777777777777777777777777777772\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "277777777777777777777777777777777777777777777777777777777772\n"
              "272222222222222222222222222222222222222222222222222222222272\n"
              "277777777777777777777777777777777777777777777777777777777772\n"
              "222222222222222222222222222222222222222222222222222222222222\n");
    EXPECT_EQ(rig.pc.video.cursor(0).column, 21);
    EXPECT_EQ(rig.pc.video.cursor(0).row, 20);
}

TEST(Pictures, MouseHelp) {
    help_rig rig;
    rig.topics.show_topic(18);
    EXPECT_EQ(rig.working_area_text(),
              "  ┌───────────────────────────────────────────────────────┐ \n"
              "  │                   Quillory Ledgers                    │ \n"
              "  │ ┌───────────────────────────────────────────────────┐ │ \n"
              "  │ │                          ↑ ↑  ↑ ↑                 │ │ \n"
              "  │ ├──────────────────────────┼─┼──┼─┼─────────────────┤ │ \n"
              "  │ │                  Pan Left┘ │  │ │                 │ │ \n"
              "  │ │                 Pan Right──┘  │ │                 │ │ \n"
              "  │ │                   Page Up─────┘ │                 │ │ \n"
              "  │ │                 Page Down───────┘                 │ │ \n"
              "  │ │                                                   │ │ \n"
              "  │ │Click On Item To Select                            │ │ \n"
              "  │ │                                                   │ │ \n"
              "  │ │                                             Help┐ │ │ \n"
              "  │ ├─────────────────────────────────────────────────┼─┤ │ \n"
              "  │ │                                                 ↓ │ │ \n"
              "  │ └───────────────────────────────────────────────────┘ │ \n"
              "  │          Click On Appropriate Function Key            │ \n"
              "  └───────────────────────────────────────────────────────┘ \n");
    EXPECT_EQ(rig.working_area_backgrounds(), repeated(std::string(60, '2'), 18)) << "no highlighted cell";
    EXPECT_EQ(rig.pc.video.cursor(0).column, 24);
    EXPECT_EQ(rig.pc.video.cursor(0).row, 19);
}

TEST(Pictures, WithTheHighlightEqualToTheNormalColourTheMainDisplayShowsOnlyItsLabels) {
    help_rig rig;
    rig.settings.colours.highlight_background = rig.settings.colours.background;
    rig.topics.show_topic(15);
    EXPECT_EQ(rig.working_area_backgrounds(), repeated(std::string(60, '2'), 18));
}

TEST(Pages, NoPageWritesOutsideTheWorkingAreaOrItsMargins) {
    for (int topic = 1; topic <= 18; ++topic) {
        help_rig rig;
        rig.topics.show_topic(topic);
        const auto& written = rig.pc.video.written(0xB800);
        for (int cell = 0; cell < 2000; ++cell) {
            const int row = cell / 80, column = cell % 80;
            const bool inside = row >= 4 && row <= 21 && column >= 19 && column <= 78;
            if (!inside) {
                EXPECT_EQ(written[static_cast<std::size_t>(cell)], 0) << topic << ": " << column << "," << row;
            }
        }
        // Columns 19 and 78 keep the blank of the clearing.
        EXPECT_EQ(rig.text(4, 21, 19, 19) + rig.text(4, 21, 78, 78), repeated(" ", 36)) << topic;
        EXPECT_EQ(rig.backgrounds(4, 21, 19, 19) + rig.backgrounds(4, 21, 78, 78), repeated("2", 36)) << topic;
    }
}

TEST(Pages, TheLongestPageLeavesNothingBehindOnTheShortest) {
    help_rig rig;
    rig.topics.show_topic(5);
    rig.topics.show_topic(10);
    EXPECT_EQ(rig.text(7, 21, 19, 78), repeated(std::string(60, ' '), 15));
}

TEST(Pages, FromTheMainDisplayNoHighlightRemainsButThePagesOwnWords) {
    for (int topic = 1; topic <= 17; ++topic) {
        if (topic == 15) continue;
        help_rig fresh, after;
        fresh.topics.show_topic(topic);
        after.topics.show_topic(15);
        after.topics.show_topic(topic);
        EXPECT_EQ(after.working_area_backgrounds(), fresh.working_area_backgrounds()) << topic;
        EXPECT_EQ(after.working_area_text(), fresh.working_area_text()) << topic;
    }
}
