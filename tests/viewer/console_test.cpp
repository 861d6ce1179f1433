// The settings file, screen output and the keyboard.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "screen_dump.h"
#include "scripted_pc.h"
#include "temp_dir.h"

using console::display_settings;
using testing_pc::scripted_pc;

namespace {

// The console layer on a scripted PC, version and video checks passed.
struct console_rig {
    explicit console_rig(std::uint8_t mode = 3) {
        pc.video_mode = mode;
        env.check_dos_version();
        env.check_video_mode();
    }
    scripted_pc pc;
    platform::runtime rt{pc};
    console::environment env{rt};
    console::dos_files files{pc, env};
    console::settings_reader reader{files};
    console::screen screen{pc, env, reader.settings()};
};

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

}  // namespace

class Settings : public ::testing::Test {
protected:
    testing_pc::temp_dir dir;
    console_rig rig;
    const display_settings& read() {
        rig.reader.read_settings();
        return rig.reader.settings();
    }
};

TEST_F(Settings, WithoutAFileTheDefaultsHold) {
    const display_settings& s = read();
    EXPECT_EQ(console::color_attribute(rig.screen.normal_colour()), 0x20);
    EXPECT_EQ(console::color_attribute(rig.screen.highlight_colour()), 0x70);
    EXPECT_EQ(s.mouse.pointer_mask, 2);
    EXPECT_EQ(s.mouse.mouse_enabled, 1);
    EXPECT_EQ(s.mouse.swap_buttons, 0);
    EXPECT_EQ(s.mouse.horizontal_ratio, 8);
    EXPECT_EQ(s.mouse.vertical_ratio, 16);
}

TEST_F(Settings, AWholeFileIsTakenFieldByFieldLittleEndian) {
    dir.write("QL_CONFG.DEF", bytes({15, 1, 4, 0x34, 0x12, 2, 9, 0x10, 0x00, 0x00, 0x01}) + std::string(52, 'x') +
                                  std::string(100, 'y'));
    const display_settings& s = read();
    EXPECT_EQ(console::color_attribute(rig.screen.normal_colour()), 0x1F);
    EXPECT_EQ(console::color_attribute(rig.screen.highlight_colour()), 0x4F);
    EXPECT_EQ(s.mouse.pointer_mask, 0x1234);
    EXPECT_EQ(s.mouse.mouse_enabled, 2);
    EXPECT_EQ(s.mouse.swap_buttons, 9);
    EXPECT_EQ(s.mouse.horizontal_ratio, 0x10);
    EXPECT_EQ(s.mouse.vertical_ratio, 0x100);
    // One read per field, exactly its size, in file order: only the first 63 bytes are asked for.
    std::vector<long> counts;
    for (const auto* c : rig.pc.calls_named("dos_read")) counts.push_back(c->args[1]);
    EXPECT_EQ(counts, (std::vector<long>{3, 2, 1, 1, 2, 2, 52}));
    EXPECT_EQ(rig.pc.calls_named("dos_open").front()->args[0], 0x82);
    EXPECT_EQ(rig.pc.count("dos_close"), 1u);
}

TEST_F(Settings, ALowerCaseFileFromADosDiskIsReadToo) {
    dir.write("ql_confg.def", bytes({15, 1, 4}));
    read();
    EXPECT_EQ(console::color_attribute(rig.screen.normal_colour()), 0x1F);
    EXPECT_EQ(console::color_attribute(rig.screen.highlight_colour()), 0x4F);
}

TEST_F(Settings, AShortFileFillsWhatItHoldsAndLeavesTheRest) {
    dir.write("QL_CONFG.DEF", bytes({15, 1, 4, 0x41}));
    const display_settings& s = read();
    EXPECT_EQ(s.colours.foreground, 15);
    EXPECT_EQ(s.colours.background, 1);
    EXPECT_EQ(s.colours.highlight_background, 4);
    EXPECT_EQ(s.mouse.pointer_mask, 0x0041) << "low byte from the file, high byte kept";
    EXPECT_EQ(s.mouse.mouse_enabled, 1);
    EXPECT_EQ(s.mouse.horizontal_ratio, 8);
    EXPECT_EQ(s.mouse.vertical_ratio, 16);
}

TEST_F(Settings, FilesThatGiveNothingLeaveTheDefaults) {
    for (auto [content, mode] : {std::pair<std::string, unsigned>{"", 0644}, {bytes({15, 1, 4, 5, 0, 0}), 0444}}) {
        console_rig fresh;
        dir.write("QL_CONFG.DEF", content, mode);
        fresh.reader.read_settings();
        const display_settings& s = fresh.reader.settings();
        EXPECT_EQ(s.colours.foreground, 0) << content.size();
        EXPECT_EQ(s.colours.background, 2);
        EXPECT_EQ(s.colours.highlight_background, 7);
        EXPECT_EQ(s.mouse.pointer_mask, 2);
        EXPECT_EQ(s.mouse.mouse_enabled, 1);
    }
}

TEST_F(Settings, MouseEnabledIsTakenAsItStands) {
    for (int enabled : {0, 1, 2}) {
        console_rig fresh;
        dir.write("QL_CONFG.DEF", bytes({0, 2, 7, 2, 0, enabled}));
        fresh.reader.read_settings();
        EXPECT_EQ(fresh.reader.settings().mouse.mouse_enabled, enabled);
    }
}

class Screen : public ::testing::Test {
protected:
    console_rig rig;
    console::screen& screen = rig.screen;
    std::string text(int first, int last, int left = 0, int right = 79) {
        return testing_pc::text_dump(rig.pc.video, 0xB800, first, last, left, right);
    }
    std::string attrs(int first, int last, int left = 0, int right = 79) {
        return testing_pc::attribute_dump(rig.pc.video, 0xB800, first, last, left, right);
    }
};

TEST_F(Screen, CellsCarryTheSettingsColoursAndLandAtRowTimes160PlusColumnTimes2) {
    screen.write_char('A', 5, 2);
    screen.write_char_highlight('B', 6, 2);
    EXPECT_EQ(rig.pc.video.peek16(0xB800, 2 * 160 + 10), 0x2041);
    EXPECT_EQ(rig.pc.video.peek16(0xB800, 2 * 160 + 12), 0x7042);
    EXPECT_EQ(rig.pc.calls_named("poke16").front()->args, (std::vector<long>{0xB800, 330, 0x2041}));
}

TEST_F(Screen, TextsRunOnPastTheLastColumnAndEmptyTextsWriteNothing) {
    const std::size_t before = rig.pc.calls.size();
    screen.write_text("", 10, 10);
    EXPECT_EQ(rig.pc.video_stores_since(before), 0u);
    screen.write_text_highlight("twelve chars", 75, 3);
    EXPECT_EQ(text(3, 4, 75, 79) + text(4, 4, 0, 6), "twelv\n     \ne chars\n");
    EXPECT_EQ(attrs(4, 4, 0, 7),
              "70707070707070"
              "00\n");
}

TEST_F(Screen, BlinkIsNeverAddedOnTheDirectPathButABrightBackgroundSetsBitSeven) {
    console_rig bright;
    testing_pc::temp_dir dir;
    dir.write("QL_CONFG.DEF", bytes({14, 9, 12}));
    bright.reader.read_settings();
    bright.screen.write_char('x', 0, 0);
    bright.screen.write_char_highlight('y', 1, 0);
    EXPECT_EQ(bright.pc.video.peek16(0xB800, 0), 0x9E78);
    EXPECT_EQ(bright.pc.video.peek16(0xB800, 2), 0xCE79);
}

TEST_F(Screen, ClearingTheWorkingAreaBlanksExactlyItsCells) {
    rig.pc.video.preset(0xB800, 0x0758);  // 'X' on black everywhere
    screen.clear_working_area();
    EXPECT_EQ(rig.pc.calls_named("bios_scroll_up").back()->args, (std::vector<long>{0, 0x20, 4, 19, 21, 78}));
    for (int row = 3; row <= 22; ++row) {
        const bool inside_rows = row >= 4 && row <= 21;
        const std::string line = text(row, row, 18, 79);
        EXPECT_EQ(line, inside_rows ? "X" + std::string(60, ' ') + "X\n" : std::string(62, 'X') + "\n") << row;
    }
}

TEST_F(Screen, FramesOfEveryStyle) {
    const char* expected[] = {
        "┌──┐\n│  │\n└──┘\n",
        "╔══╗\n║  ║\n╚══╝\n",
        "╓──╖\n║  ║\n╙──╜\n",
        "╒══╕\n│  │\n╘══╛\n",
    };
    for (int style = 0; style < 4; ++style) {
        console_rig fresh;
        fresh.screen.draw_frame(0, fresh.screen.highlight_colour(), static_cast<console::frame_style>(style), 13, 12,
                                10, 10);
        EXPECT_EQ(testing_pc::text_dump(fresh.pc.video, 0xB800, 10, 12, 10, 13), expected[style]) << style;
        EXPECT_EQ(testing_pc::attribute_dump(fresh.pc.video, 0xB800, 11, 11, 10, 13), "70000070\n");
    }
}

TEST_F(Screen, FramesDrawInTheirStepOrderAndLeaveTheCursorBelowTheTopLeftCorner) {
    screen.draw_frame(0, screen.normal_colour(), console::frame_style::single_lines, 14, 8, 10, 5);
    std::vector<std::vector<long>> steps;  // (row, column, character, count)
    const auto& calls = rig.pc.calls;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i].name == "bios_set_cursor" && calls[i + 1].name == "bios_write_char_attr")
            steps.push_back({calls[i].args[1], calls[i].args[2], calls[i + 1].args[0], calls[i + 1].args[3]});
    const std::vector<std::vector<long>> expected = {{5, 10, 218, 1}, {5, 11, 196, 3}, {5, 14, 191, 1}, {6, 14, 179, 1},
                                                     {7, 14, 179, 1}, {8, 14, 217, 1}, {6, 10, 179, 1}, {7, 10, 179, 1},
                                                     {8, 10, 192, 1}, {8, 11, 196, 3}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(rig.pc.video.cursor(0).row, 8);
    EXPECT_EQ(rig.pc.video.cursor(0).column, 11);
}

TEST_F(Screen, NarrowAndFlatFramesHaveNoRunsOrNoSides) {
    screen.draw_frame(0, screen.normal_colour(), console::frame_style::double_lines, 11, 3, 10, 0);
    EXPECT_EQ(text(0, 3, 10, 11), "╔╗\n║║\n║║\n╚╝\n");
    console_rig flat;
    flat.screen.draw_frame(0, flat.screen.normal_colour(), console::frame_style::single_lines, 15, 6, 10, 5);
    EXPECT_EQ(testing_pc::text_dump(flat.pc.video, 0xB800, 5, 6, 10, 15), "┌────┐\n└────┘\n");
}

TEST_F(Screen, AFrameOfBlanksIsAHollowRectangleInTheFrameColour) {
    const console::frame_chars blanks{32, 32, 32, 32, 32, 32, 32, 32};
    screen.draw_frame_chars(0, screen.highlight_colour(), blanks, 24, 8, 20, 5);
    EXPECT_EQ(attrs(5, 8, 20, 24), "7070707070\n7000000070\n7000000070\n7070707070\n");
    EXPECT_EQ(text(5, 8, 20, 24), "     \n     \n     \n     \n");
}

TEST(ScreenMono, ModeSevenWritesTheMonochromeMemory) {
    console_rig rig(7);
    rig.screen.write_text("mono", 0, 0);
    rig.screen.clear_working_area();
    EXPECT_EQ(testing_pc::text_dump(rig.pc.video, 0xB000, 0, 0, 0, 3), "mono\n");
    EXPECT_EQ(rig.pc.video.peek16(0xB000, 4 * 160 + 19 * 2), 0x2020);
    EXPECT_EQ(rig.pc.video.peek16(0xB800, 0), 0);
}

TEST(Keyboard, KeysArrivePairedAsExtendedAndCode) {
    struct row {
        std::string typed;
        bool extended;
        int code;
    };
    const std::string nul(1, '\0');
    for (const row& r :
         {row{"\x1b", false, 27}, row{nul + "H", true, 72}, row{nul + "P", true, 80}, row{"H", false, 72},
          row{"P", false, 80}, row{nul + ";", true, 59}, row{"\x03", false, 3}, row{"\r", false, 13}}) {
        scripted_pc pc;
        console::keyboard keys(pc);
        pc.type(r.typed);
        EXPECT_TRUE(keys.key_available());
        EXPECT_TRUE(keys.key_available()) << "asking leaves the key waiting";
        const console::key k = keys.read_key();
        EXPECT_EQ(k.extended, r.extended) << r.typed;
        EXPECT_EQ(k.code, r.code) << r.typed;
        EXPECT_EQ(pc.count("dos_char_input"), r.typed.size());
    }
}
