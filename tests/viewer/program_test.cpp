// The whole viewer driven from its entry on the scripted PC: key and mouse scripts in, screen, call
// log and exit status out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/program.h"
#include "screen_dump.h"
#include "scripted_pc.h"
#include "temp_dir.h"
#include "viewer_screens.h"

using testing_pc::scripted_pc;

namespace {

constexpr std::uint8_t up = 72, down = 80;
constexpr std::uint16_t before_pattern = 0x0758;  // 'X', grey on black: what the screen held before

// The working area of a topic's page drawn alone on a fresh machine, as text and backgrounds.
std::string page_alone(int topic) {
    scripted_pc pc;
    testing_pc::draw_page_alone(pc, topic);
    return testing_pc::text_dump(pc.video, 0xB800, 4, 21, 19, 78) +
           testing_pc::background_dump(pc.video, 0xB800, 4, 21, 19, 78);
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override { pc.video.preset(0xB800, before_pattern); }

    void run() {
        program.emplace(pc);
        testing_pc::run_to_exit([&] { program->run(); });
        expect_no_store_under_the_pointer();
    }
    // Every redraw in the main loop is made with the pointer hidden. Set-up paints the fixed screen
    // and the opening page under the pointer it has just shown, before the loop's first poll.
    void expect_no_store_under_the_pointer() const {
        const std::size_t loop = index_of_first("bios_keystroke_waiting");
        for (const std::size_t i : pc.stores_while_pointer_shown)
            EXPECT_LT(i, loop) << pc.calls[i].name << " with the pointer shown, call " << i;
    }
    int selected() const { return program->viewer().selected_topic(); }
    std::string working_area() const {
        return testing_pc::text_dump(pc.video, 0xB800, 4, 21, 19, 78) +
               testing_pc::background_dump(pc.video, 0xB800, 4, 21, 19, 78);
    }
    // The row of the one highlighted list entry, or -1 when there is not exactly one.
    int highlighted_row() const {
        int found = -1;
        for (int row = 4; row <= 21; ++row) {
            const std::string bar = testing_pc::background_dump(pc.video, 0xB800, row, row, 2, 16);
            if (bar == std::string(15, '7') + "\n") {
                if (found != -1) return -1;
                found = row;
            } else if (bar != std::string(15, '2') + "\n") {
                return -1;
            }
        }
        return found;
    }
    std::size_t index_of_first(std::string_view name, std::size_t from = 0) const {
        for (std::size_t i = from; i < pc.calls.size(); ++i)
            if (pc.calls[i].name == name) return i;
        return pc.calls.size();
    }
    std::size_t pages_drawn() const { return pc.count("bios_scroll_up"); }
    void write_settings(std::initializer_list<int> bytes) {
        std::string file;
        for (int b : bytes) file += static_cast<char>(b);
        dir.write("QL_CONFG.DEF", file);
    }

    testing_pc::temp_dir dir;
    scripted_pc pc;
    std::optional<control::program> program;
};

}  // namespace

TEST_F(Viewer, OpensOnTheProgramAuthorOverWhatTheScreenHeld) {
    run();
    EXPECT_EQ(pc.exit_status, 0);
    EXPECT_EQ(selected(), 13);
    EXPECT_EQ(highlighted_row(), 16);
    EXPECT_EQ(working_area(), page_alone(13));

    // Everything but the working area, which is checked above ('~' there).
    std::string screen = testing_pc::text_dump(pc.video, 0xB800);
    std::string colours = testing_pc::background_dump(pc.video, 0xB800);
    for (int row = 4; row <= 21; ++row)
        for (int column = 19; column <= 78; ++column) {
            screen[static_cast<std::size_t>(row * 81 + column)] = '~';
            colours[static_cast<std::size_t>(row * 81 + column)] = '~';
        }
    const std::string X80 = std::string(80, 'X');
    const std::string area = std::string(60, '~');
    const auto row = [&](const std::string& list, const std::string& rest = "X") {
        return "XX" + list + "X " + area + rest + "\n";
    };
    const std::string expected_text =
        X80 + "\n" + X80 + "\n" + X80 + "\n" +
        "XXXXXXXXXXXXXXXXXX XXXXXXXXXXXXXXQuillory Ledgers Extended HELPXXXXXXXXXXXXXXXXX\n" + row("Add Product    ") +
        row("Delete Product ") + row("Modify Product ") + row("Select Product ") + row("Add/Modify User") +
        row("Delete User    ") + row("Find User      ") + row("List Users     ") + row("Add/Mod Expense") +
        row("Delete Expense ") + row("Find Expense   ") + row("Files/BBSes    ") + row("Program Author ") +
        row("Colors         ") + row("Main Display   ") + row("File_ID.DIZ    ") + row("Program Setup  ") +
        row("Mouse Help     ") + X80 + "\n" +
        "X↑-UpX↓-DownXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXESC-CancelX\n" + X80 + "\n";
    EXPECT_EQ(screen, expected_text);

    const std::string O80 = std::string(80, '0');
    std::string expected_colours = O80 + "\n" + O80 + "\n" + O80 + "\n" + std::string(18, '0') + "7" +
                                   std::string(14, '0') + std::string(30, '7') + std::string(17, '0') + "\n";
    for (int r = 4; r <= 21; ++r) expected_colours += "00" + std::string(15, r == 16 ? '7' : '2') + "07" + area + "0\n";
    expected_colours += O80 + "\n" + "0" + std::string(4, '2') + "0" + std::string(6, '2') + std::string(57, '0') +
                        std::string(10, '2') + "0\n" + O80 + "\n";
    EXPECT_EQ(colours, expected_colours);
}

// The pointer check in run() is not idle: set-up's painting, made under the shown pointer, is seen.
TEST_F(Viewer, StoresUnderTheShownPointerAreSeen) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(3, 4, 1);
    pc.type_extended(down);
    run();
    ASSERT_FALSE(pc.stores_while_pointer_shown.empty());
    EXPECT_LT(pc.stores_while_pointer_shown.back(), index_of_first("bios_keystroke_waiting"));
    EXPECT_EQ(pages_drawn(), 3u);
}

// Rows of a few text pages with highlighted words, as the whole program draws them: the working
// area's 60 columns (19..78) as text, and as colours, '.' for the normal colour and '#' for the
// highlight, both of the settings.
struct golden_row {
    int topic, row;
    std::string_view text, colours;
};

// clang-format off
const golden_row golden_rows[] = {
    //        column 19 ...                                             ... column 78
    {13,  4, "                                                            ",
             "............................................................"},
    {13,  5, "                    Quillory Software                       ",
             "...................####################....................."},
    {13,  6, "                    PO Box 55, Anytown                      ",
             "...................####################....................."},
    {13,  7, "                    BBS (555) 555-0100                      ",
             "...................####################....................."},
    { 3,  7, " cursor on the product and press F3 and you can then change ",
             ".................................##........................."},
    {16, 14, " the F10 key and this creates the 'file_id.diz' file in the ",
             ".....###..........................#############............."},
    {10,  5, "    The Delete Expense  option removes any expense that you ",
             "........##############......................................"},
    { 5, 20, "    The Modify User option changes an entry that is already ",
             "........###########........................................."},
    { 6, 10, " point, press ESC instead, and the user is kept.            ",
             "..............###..........................................."},
    {14,  7, " the F7 key on the main screen to call up the miscellaneous ",
             ".....##....................................................."},
};
// clang-format on

TEST(WholeViewer, TextPagesShowTheirHighlightedWordsInPlaceAndInTheirColours) {
    struct scheme {
        std::string settings;  // the settings file's colour bytes; none: the defaults
        std::string normal, highlight;
    };
    for (const scheme& colours : {scheme{"", "20", "70"}, scheme{"\x0f\x01\x04", "1F", "4F"}}) {
        for (const golden_row& want : golden_rows) {
            SCOPED_TRACE("topic " + std::to_string(want.topic) + ", row " + std::to_string(want.row) +
                         ", normal colour " + colours.normal);
            ASSERT_EQ(want.text.size(), 60u);
            ASSERT_EQ(want.colours.size(), 60u);
            testing_pc::temp_dir dir;
            if (!colours.settings.empty()) dir.write("QL_CONFG.DEF", colours.settings);
            scripted_pc machine;
            for (int t = 13; t < want.topic; ++t) machine.type_extended(down);
            for (int t = 13; t > want.topic; --t) machine.type_extended(up);
            control::program p(machine);
            testing_pc::run_to_exit([&] { p.run(); });
            ASSERT_EQ(p.viewer().selected_topic(), want.topic);
            EXPECT_EQ(testing_pc::text_dump(machine.video, 0xB800, want.row, want.row, 19, 78),
                      std::string(want.text) + "\n");
            const std::string attributes =
                testing_pc::attribute_dump(machine.video, 0xB800, want.row, want.row, 19, 78);
            std::string seen;
            for (std::size_t i = 0; i + 1 < attributes.size(); i += 2) {
                const std::string cell = attributes.substr(i, 2);
                seen += cell == colours.normal ? '.' : cell == colours.highlight ? '#' : '?';
            }
            EXPECT_EQ(seen, want.colours);
        }
    }
}

// A change of selection unmarks the old entry, then clears the working area and draws the new page,
// then marks the new entry: nothing of one step is stored before the step ahead of it is done.
TEST_F(Viewer, AChangeOfSelectionUnmarksThenDrawsThePageThenMarks) {
    pc.type_extended(down);  // 13 -> 14, by key
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(3, 5, 1);  // 14 -> 2, by a click
    run();
    ASSERT_EQ(selected(), 2);
    // Each store after set-up, as the part of the screen it is in.
    std::vector<std::string> steps;
    for (std::size_t i = index_of_first("bios_keystroke_waiting"); i < pc.calls.size(); ++i) {
        const testing_pc::call& c = pc.calls[i];
        std::string step;
        if (c.name == "bios_scroll_up") {
            step = "page";
        } else if (c.name == "poke16") {
            const long row = c.args[1] / 160, column = c.args[1] % 160 / 2, attribute = c.args[2] >> 8;
            if (column >= 19 && column <= 78 && row >= 4 && row <= 21) step = "page";
            else if (column >= 2 && column <= 16)
                step = "entry row " + std::to_string(row) + (attribute == 0x70 ? " marked" : " unmarked");
            else step = "elsewhere";
        } else if (c.name == "bios_write_char_attr") {
            step = "elsewhere";
        } else {
            continue;
        }
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"entry row 16 unmarked", "page", "entry row 17 marked",
                                               "entry row 17 unmarked", "page", "entry row 5 marked"}));
}

// The key handler as a table: from a topic, a key, to a topic, at both ends of the list in both
// directions and in its middle. The start is reached by Downs from the opening topic, 13.
struct key_step {
    int from;
    bool extended;
    std::uint8_t key;
    int to;
};

void PrintTo(const key_step& k, std::ostream* out) {
    *out << k.from << (k.extended ? " ext " : " char ") << int{k.key} << " -> " << k.to;
}

class KeyHandler : public Viewer, public testing::WithParamInterface<key_step> {};

TEST_P(KeyHandler, MovesTheSelectionAsTheTableSays) {
    const key_step k = GetParam();
    const int downs = (k.from - 13 + 18) % 18;
    for (int i = 0; i < downs; ++i) pc.type_extended(down);
    if (k.extended) {
        pc.type_extended(k.key);
    } else {
        pc.type(std::string(1, static_cast<char>(k.key)));
    }
    run();
    EXPECT_EQ(selected(), k.to);
    EXPECT_EQ(highlighted_row(), k.to + 3);
    EXPECT_EQ(working_area(), page_alone(k.to));
    EXPECT_EQ(pages_drawn(), 1u + static_cast<unsigned>(downs) + (k.to != k.from ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyHandler,
                         testing::Values(key_step{1, true, up, 18}, key_step{18, true, down, 1},
                                         key_step{2, true, up, 1}, key_step{1, true, down, 2},
                                         key_step{18, true, up, 17}, key_step{17, true, down, 18},
                                         key_step{13, true, up, 12}, key_step{13, true, down, 14},
                                         key_step{1, false, 'H', 1}, key_step{18, true, 75, 18}));

TEST_F(Viewer, UpAndDownWrapRoundAtBothEndsInOneRun) {
    for (int i = 0; i < 5; ++i) pc.type_extended(down);  // 13 -> 18
    pc.type_extended(down);                              // 18 -> 1
    pc.type_extended(up);                                // 1 -> 18
    run();
    EXPECT_EQ(selected(), 18);
    EXPECT_EQ(highlighted_row(), 21);
    EXPECT_EQ(working_area(), page_alone(18));
    EXPECT_EQ(pages_drawn(), 8u);
}

TEST_F(Viewer, KeysOtherThanUpDownAndEscapeChangeNothing) {
    pc.type("HPhp\r\x03 a");
    for (std::uint8_t scan : {59, 73, 81, 27, 71, 75, 77}) pc.type_extended(scan);  // F1 PgUp PgDn ext-27 ...
    run();
    EXPECT_EQ(selected(), 13);
    EXPECT_EQ(pages_drawn(), 1u);
    // Nothing was stored into video memory after the opening page.
    const std::size_t first_key = index_of_first("dos_char_input");
    EXPECT_EQ(pc.video_stores_since(first_key), 0u);
    EXPECT_EQ(pc.count("dos_char_input"), 8u + 14u + 1u);
}

TEST_F(Viewer, AKeyAndAMouseChangeInOnePassTakeTheKeyFirst) {
    pc.script_mouse(0, 0, 0);       // where set-up finds the pointer
    pc.script_mouse_cell(5, 5, 1);  // a press on "Delete Product"
    pc.type_extended(down);
    run();
    EXPECT_EQ(selected(), 2);
    const std::size_t key = index_of_first("dos_char_input");
    const std::size_t first_poll = index_of_first("mouse_read_state", index_of_first("bios_keystroke_waiting"));
    EXPECT_LT(key, first_poll) << "the key pass makes no mouse query";
    EXPECT_EQ(pages_drawn(), 3u);
}

TEST_F(Viewer, PressAndReleaseOnAnEntrySelectItOnce) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(9, 6, 1);
    pc.script_mouse_cell(9, 6, 0);
    run();
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(pages_drawn(), 2u);
    EXPECT_EQ(pc.count("wait_for_tick"), 4u);
    EXPECT_EQ(highlighted_row(), 6);
    EXPECT_EQ(working_area(), page_alone(3));
}

TEST_F(Viewer, HoldingTheLeftButtonDownTheListSelectsEachEntryPassedPacedByThePause) {
    pc.script_mouse(0, 0, 0);
    for (int row = 4; row <= 8; ++row) pc.script_mouse_cell(3, row, 1);
    run();
    EXPECT_EQ(selected(), 5);
    EXPECT_EQ(pages_drawn(), 1u + 5u);
    EXPECT_EQ(pc.count("wait_for_tick"), 5u * 4u);
    EXPECT_GE(pc.now_us, 5u * 165000u);
}

TEST_F(Viewer, MovingAlongOneEntryDrawsItsPageOncePerCell) {
    pc.script_mouse(0, 0, 0);
    for (int column = 2; column <= 5; ++column) pc.script_mouse_cell(column, 10, 1);
    pc.script_mouse(5 * 8 + 7, 10 * 8 + 7, 1);  // within the same cell: no change
    run();
    EXPECT_EQ(selected(), 7);
    EXPECT_EQ(pages_drawn(), 1u + 4u);
}

TEST_F(Viewer, HoldingTheButtonAcrossTheUpLabelMovesUpOncePerCell) {
    pc.script_mouse(0, 0, 0);
    for (int column = 1; column <= 4; ++column) pc.script_mouse_cell(column, 23, 1);
    pc.script_mouse_cell(5, 23, 1);  // the gap between the labels
    run();
    EXPECT_EQ(selected(), 9);
}

TEST_F(Viewer, TheDownLabelActsAsTheDownKey) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(8, 23, 1);
    run();
    EXPECT_EQ(selected(), 14);
}

TEST_F(Viewer, RightAndBothButtonsDoNothingUnlessTheButtonsAreSwapped) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(3, 4, 2);
    pc.script_mouse_cell(3, 5, 3);
    pc.script_mouse_cell(3, 6, 4);
    run();
    EXPECT_EQ(selected(), 13);
    EXPECT_EQ(pages_drawn(), 1u);
    EXPECT_FALSE(pc.called("wait_for_tick"));
}

TEST_F(Viewer, WithSwappedButtonsTheRightButtonSelectsAndTheLeftDoesNothing) {
    write_settings({0, 2, 7, 2, 0, 1, 1});
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(3, 4, 1);
    pc.script_mouse_cell(3, 5, 2);
    run();
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(pages_drawn(), 2u);
}

TEST_F(Viewer, AClickOnTheSelectedEntryDrawsItsPageAgain) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(2, 16, 1);
    run();
    EXPECT_EQ(selected(), 13);
    EXPECT_EQ(pages_drawn(), 2u);
    EXPECT_EQ(working_area(), page_alone(13));
    EXPECT_EQ(highlighted_row(), 16);
}

TEST_F(Viewer, AClickOnEscCancelEndsWithThePointerHidden) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(70, 23, 1);
    pc.script_mouse_cell(3, 4, 1);  // never reached
    run();
    EXPECT_EQ(pc.exit_status, 0);
    EXPECT_FALSE(pc.scripts_ran_out);
    EXPECT_FALSE(pc.pointer_visible());
    EXPECT_EQ(selected(), 13);
    EXPECT_EQ(pc.calls.back().name, "exit_program");
}

TEST_F(Viewer, APassInWhichNothingChangedWritesNothingAndShowsNothing) {
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(3, 4, 1);
    for (int i = 0; i < 10; ++i) pc.script_mouse(3 * 8, 4 * 8, 1);
    run();
    const std::size_t after_click = index_of_first("mouse_show", index_of_first("wait_for_tick"));
    EXPECT_EQ(pc.video_stores_since(after_click + 1), 0u);
    std::size_t hides = 0, shows = 0, polls = 0;
    for (std::size_t i = after_click + 1; i < pc.calls.size(); ++i) {
        hides += pc.calls[i].name == "mouse_hide";
        shows += pc.calls[i].name == "mouse_show";
        polls += pc.calls[i].name == "mouse_read_state";
    }
    EXPECT_EQ(polls, 10u) << "one mouse query a pass";
    EXPECT_EQ(hides, 2u) << "around the final Escape, and at the end";
    EXPECT_EQ(shows, 1u);
}

TEST_F(Viewer, WithTheMouseDisabledOrNoDriverOnlyTheResetIsMade) {
    for (bool driver : {true, false}) {
        testing_pc::temp_dir here;
        scripted_pc machine;
        machine.mouse_present = driver;
        if (driver) here.write("QL_CONFG.DEF", std::string("\0\2\7\2\0\0", 6));
        machine.type_extended(down);
        control::program p(machine);
        testing_pc::run_to_exit([&] { p.run(); });
        EXPECT_EQ(machine.count("mouse_reset"), 1u) << driver;
        for (const char* call :
             {"mouse_set_ratio", "mouse_read_state", "mouse_set_text_pointer", "mouse_show", "mouse_hide"})
            EXPECT_FALSE(machine.called(call)) << call << " driver " << driver;
        EXPECT_EQ(p.viewer().selected_topic(), 14);
    }
}

TEST_F(Viewer, SetUpShowsThePointerBeforeAnythingIsPainted) {
    write_settings({0, 2, 7, 0x41, 0x07, 1, 0, 4, 0, 8, 0});
    run();
    const auto ratio = pc.calls_named("mouse_set_ratio");
    ASSERT_EQ(ratio.size(), 1u);
    EXPECT_EQ(ratio[0]->args, (std::vector<long>{4, 8}));
    EXPECT_EQ(pc.calls_named("mouse_set_text_pointer")[0]->args, (std::vector<long>{0, 0x7F00, 0x0741}));
    EXPECT_LT(index_of_first("mouse_show"), index_of_first("bios_video_mode"));
    EXPECT_LT(index_of_first("dos_open"), index_of_first("mouse_reset"));
}

TEST_F(Viewer, OnDosTwoPointZeroNothingIsReadDrawnOrSentToTheMouse) {
    pc.dos_version_answer = 0x0002;
    run();
    EXPECT_EQ(pc.exit_status, 0);
    EXPECT_EQ(program->runtime().failure_name(), "incorrect_dos_version");
    EXPECT_FALSE(pc.called("dos_open"));
    EXPECT_FALSE(pc.called("mouse_reset"));
    EXPECT_EQ(pc.video_stores_since(0), 0u);
}

TEST_F(Viewer, ARejectedVideoModeLeavesTheScreenAndThePointerShown) {
    for (std::uint8_t mode : {1, 18}) {
        scripted_pc machine;
        machine.video_mode = mode;
        control::program p(machine);
        testing_pc::run_to_exit([&] { p.run(); });
        EXPECT_EQ(machine.exit_status, 0);
        EXPECT_EQ(p.runtime().failure_name(), mode == 1 ? "illegal_graphic_mode" : "video_mode_out_of_range");
        EXPECT_TRUE(machine.called("dos_open"));
        EXPECT_TRUE(machine.pointer_visible());
        EXPECT_EQ(machine.video_stores_since(0), 0u);
    }
}

TEST_F(Viewer, InMonochromeModeTheScreenGoesToTheMonochromeMemory) {
    pc.video_mode = 7;
    run();
    EXPECT_EQ(testing_pc::text_dump(pc.video, 0xB000, 3, 3, 33, 62), "Quillory Ledgers Extended HELP\n");
    EXPECT_EQ(testing_pc::text_dump(pc.video, 0xB800, 3, 3, 33, 35), "XXX\n");
}

TEST_F(Viewer, EscapeAfterAPausePutsTheTickHandlerBack) {
    const platform::far_pointer before = pc.vector(platform::timer_tick_interrupt);
    pc.script_mouse(0, 0, 0);
    pc.script_mouse_cell(40, 10, 1);  // a press in the working area: nothing, but a pause
    run();
    EXPECT_EQ(selected(), 13);
    EXPECT_EQ(pc.count("set_vector"), 2u);
    EXPECT_EQ(pc.vector(platform::timer_tick_interrupt), before);
}

TEST_F(Viewer, EscapeWithoutAPauseTouchesNoHandler) {
    pc.type_extended(down);
    run();
    EXPECT_FALSE(pc.called("get_vector"));
    EXPECT_FALSE(pc.called("set_vector"));
}
