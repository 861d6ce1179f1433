// The presenter against a real terminal emulator: the bytes render() writes are fed into libvterm and
// every cell's character and colours are read back.
#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/cp437.h"
#include "presenter_oracle.h"
#include "xterm_caps.h"

namespace platform::terminal {
namespace {

using namespace oracle;

// ---------------------------------------------------------------------------------------------
// Characters and colours.

TEST(Presenter, FullScreenOfEveryCharacterAndAttributeComesBack) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    const written_array written = all_written();
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

TEST(Presenter, GlyphsOfTheControlCodesAndTheBlanks) {
    presenter p(utf8_caps());
    terminal t(true);
    cell_array cells{};
    written_array written{};
    // clang-format off
    const struct { int code; char32_t shown; } table[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x10, U'►'}, {0x18, U'↑'},
        {0x1B, U'←'}, {0x1F, U'▼'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0xB0, U'░'}, {0xC9, U'╔'}, {0xCD, U'═'},
        {0xDB, U'█'}, {0xE0, U'α'}, {0xE3, U'π'}, {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, U' '},
    };
    // clang-format on
    int column = 0;
    for (const auto& entry : table) {
        cells[at(3, column)] = word(entry.code, 0x07);
        written[at(3, column)] = 1;
        ++column;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    column = 0;
    for (const auto& entry : table) {
        EXPECT_EQ(seen_look(t, 3, column).character, entry.shown) << "code " << entry.code;
        ++column;
    }
}

// A row of cells, one per table entry in its attribute, and the bytes that showed them.
struct attribute_row {
    cell_array cells{};
    written_array written{};
    std::string out;
};

// Renders the character in each table entry's attribute along the row and feeds the bytes to the terminal.
template <typename Table>
attribute_row render_attribute_row(const terminal_caps& caps, terminal& t, const Table& table, int row = 0,
                                   char character = 'X') {
    presenter p(caps);
    attribute_row shown;
    int column = 0;
    for (const auto& entry : table) {
        shown.cells[at(row, column)] = word(character, entry.attr);
        shown.written[at(row, column)] = 1;
        ++column;
    }
    p.render(shown.cells, shown.written, text_pointer{}, shown.out);
    t.feed(shown.out);
    return shown;
}

TEST(Presenter, ColoursFollowTheAnsiOrderWithBrightAsNinetyAndHundred) {
    // clang-format off
    const struct { int attr; int fg; int bg; } table[] = {
        {0x07, 7, 0}, {0x1F, 15, 4}, {0x4E, 11, 1}, {0x30, 0, 6}, {0x25, 5, 2}, {0x6A, 10, 3},
        {0x09, 12, 0}, {0x0C, 9, 0}, {0x08, 8, 0},
        // Bit 7: a bright background, never blink.
        {0x87, 7, 8}, {0xF0, 0, 15}, {0x9E, 11, 12}, {0xC1, 4, 9},
    };
    // clang-format on
    terminal t(true);
    const std::string out = render_attribute_row(utf8_caps(16), t, table).out;
    EXPECT_EQ(out.find("\x1b[5"), std::string::npos) << "no blink";
    int column = 0;
    for (const auto& entry : table) {
        const VTermScreenCell c = t.cell(0, column++);
        EXPECT_EQ(colour_index(c.fg, true), entry.fg) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(colour_index(c.bg, false), entry.bg) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(c.attrs.bold, 0u);
        EXPECT_EQ(c.attrs.blink, 0u);
    }
}

TEST(Presenter, EightColoursShowABrightForegroundAsBoldAndABrightBackgroundAsItsColour) {
    // clang-format off
    const struct { int attr; int fg; bool bold; int bg; } table[] = {
        {0x07, 7, false, 0}, {0x0F, 7, true, 0}, {0x1E, 3, true, 4}, {0x9F, 7, true, 4},
        {0x70, 0, false, 7}, {0xF8, 0, true, 7}, {0x4A, 2, true, 1},
    };
    // clang-format on
    terminal t(true);
    const std::string out = render_attribute_row(utf8_caps(8), t, table).out;
    EXPECT_EQ(out.find("\x1b[0;9"), std::string::npos) << "no aixterm colours on 8 colours";
    int column = 0;
    for (const auto& entry : table) {
        const VTermScreenCell c = t.cell(0, column++);
        EXPECT_EQ(colour_index(c.fg, true), entry.fg) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(c.attrs.bold != 0, entry.bold) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(colour_index(c.bg, false), entry.bg) << "attr " << std::hex << entry.attr;
    }
}

TEST(Presenter, MonochromeFollowsTheMonochromeAdapter) {
    // clang-format off
    const struct { int attr; bool reverse; bool underline; bool bold; bool blank; } table[] = {
        //  attr   reverse underline bold   blank
        {0x07, false, false, false, false},
        {0x0F, false, false, true,  false},
        {0x70, true,  false, false, false},
        {0xF0, true,  false, false, false},
        {0x78, true,  false, true,  false},
        {0x00, false, false, false, true },
        {0x08, false, false, false, true },
        {0x80, false, false, false, true },
        {0x88, false, false, false, true },
        {0x01, false, true,  false, false},
        {0x09, false, true,  true,  false},
        {0x71, false, true,  false, false},
        {0x02, false, false, false, false},
        {0x17, false, false, false, false},
        {0x1A, false, false, true,  false},
    };
    // clang-format on
    const terminal_caps caps = utf8_caps(2);
    terminal t(true);
    t.prefill();
    const attribute_row shown = render_attribute_row(caps, t, table, 5, 'M');
    EXPECT_TRUE(screen_matches(t, shown.cells, shown.written, caps));
    int column = 0;
    for (const auto& entry : table) {
        const look l = seen_look(t, 5, column++);
        SCOPED_TRACE(testing::Message() << "attr " << std::hex << entry.attr);
        EXPECT_EQ(l.reverse, entry.reverse);
        EXPECT_EQ(l.underline, entry.underline);
        EXPECT_EQ(l.bold, entry.bold);
        EXPECT_EQ(l.character, entry.blank ? U' ' : U'M');
        EXPECT_EQ(l.fg, -1) << "no colours";
        EXPECT_EQ(l.bg, -1) << "no colours";
    }
}

// ---------------------------------------------------------------------------------------------
// Only the difference.

TEST(Presenter, SecondRenderWithNoChangeWritesNothing) {
    presenter p(utf8_caps());
    const cell_array cells = varied_cells();
    const written_array written = all_written();
    std::string out;
    p.render(cells, written, pointer_at(40, 12), out);
    EXPECT_FALSE(out.empty());
    out.clear();
    p.render(cells, written, pointer_at(40, 12), out);
    EXPECT_EQ(out, "");
}

TEST(Presenter, OneCellChangeWritesAFewBytes) {
    for (const terminal_caps& caps : {utf8_caps(), utf8_caps(8), utf8_caps(2), latin_caps_with_acs()}) {
        for (const auto& [row, column] : {std::pair{0, 0}, std::pair{24, 79}, std::pair{12, 40}, std::pair{7, 79}}) {
            SCOPED_TRACE(testing::Message()
                         << "colors " << caps.colors << " utf8 " << caps.utf8 << " cell " << row << "," << column);
            presenter p(caps);
            terminal t(caps.utf8);
            t.autowrap_off();
            cell_array cells = varied_cells();
            const written_array written = all_written();
            std::string out;
            p.render(cells, written, text_pointer{}, out);
            t.feed(out);
            for (const std::uint16_t w : {word(0xC9, 0x1F), word('A', 0x1F), word(0x82, 0xCE)}) {
                cells[at(row, column)] = w;
                out.clear();
                p.render(cells, written, text_pointer{}, out);
                EXPECT_LT(out.size(), 32u);
                t.feed(out);
                EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
            }
        }
    }
}

TEST(Presenter, SgrOnlyWhereTheColourChanges) {
    presenter p(utf8_caps());
    cell_array cells{};
    for (auto& c : cells) c = word('x', 0x1F);
    std::string out;
    p.render(cells, all_written(), text_pointer{}, out);
    const scanned s = scan(out);
    EXPECT_EQ(s.csi_sgr, 1);
    EXPECT_EQ(s.csi_position, 25) << "one move a row";
    EXPECT_EQ(s.text.size(), static_cast<std::size_t>(screen_cells));
}

TEST(Presenter, EachRenderStartsWithAFullSgr) {
    presenter p(utf8_caps());
    cell_array cells{};
    for (auto& c : cells) c = word('x', 0x1F);
    std::string out;
    p.render(cells, all_written(), text_pointer{}, out);
    cells[at(3, 3)] = word('y', 0x1F);
    out.clear();
    p.render(cells, all_written(), text_pointer{}, out);
    EXPECT_EQ(out, "\x1b[4;4H\x1b[0;97;44my");
}

TEST(Presenter, SmallGapsOnARowAreCrossedCheaply) {
    const terminal_caps caps = testing_pc::xterm_256color_caps();
    presenter p(caps);
    terminal t(true);
    cell_array cells{};
    for (auto& c : cells) c = word('.', 0x07);
    const written_array written = all_written();
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);

    cells[at(3, 10)] = word('a', 0x07);
    cells[at(3, 12)] = word('b', 0x07);
    cells[at(3, 30)] = word('c', 0x07);
    cells[at(3, 32)] = word(0xC4, 0x07);
    cells[at(3, 34)] = word(0xC4, 0x07);
    out.clear();
    p.render(cells, written, text_pointer{}, out);
    // One move, then the one-cell gaps re-sent as they are, the long one skipped with CSI C.
    EXPECT_EQ(out, "\x1b[4;11H\x1b[0;37;40ma.b\x1b[17Cc.\u2500.\u2500");
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
}

// ---------------------------------------------------------------------------------------------
// The judge itself: libvterm takes every form the presenter may use as xterm does.

TEST(PresenterOracle, TheEmulatorTakesEveryForm) {
    terminal t(true);
    t.autowrap_off();
    const auto row_text = [&t](int row, int from, int to) {
        std::u32string text;
        for (int column = from; column < to; ++column) text += seen_look(t, row, column).character;
        return text;
    };
    // clang-format off
    t.feed("\x1b[1;1Habcdefghij"        // cup
           "\x1b[1;3H\x1b[3X"             // ech: three cells blank, the cursor stays
           "X"                           // ... so this lands on the first of them
           "\x1b[2;1H-\x1b[4b"            // rep: the character and four more
           "\x1b[2C+\x1b[C+"               // cuf, cuf1
           "\x1b[3;1H\u2500\x1b[2b"        // rep of a multi-byte character
           "\x1b[8G#\x1b[5d@"              // hpa, then vpa keeps the column
           "\r\n\n*"                       // CR, LF, LF
           "\x1b[1;6H\x1b[K");             // el
    // clang-format on
    EXPECT_EQ(row_text(0, 0, 10), U"abX       ");
    EXPECT_EQ(row_text(1, 0, 10), U"-----  + +");
    EXPECT_EQ(row_text(2, 0, 8), U"\u2500\u2500\u2500    #");
    EXPECT_EQ(row_text(4, 0, 10), U"        @ ");
    EXPECT_EQ(row_text(6, 0, 1), U"*");

    // With autowrap on, a repeat that stops just short of the last column leaves the next character
    // to wrap, as if the last column had been written: the presenter moves before writing there.
    terminal wrapping(true);
    wrapping.feed("\x1b[1;71Hx\x1b[8by");
    EXPECT_EQ(seen_look(wrapping, 0, 79).character, U' ');
    EXPECT_EQ(seen_look(wrapping, 1, 0).character, U'y');
}

// ---------------------------------------------------------------------------------------------
// The forms: each where it is the cheapest, and never where the terminal lacks it.

// Cells [column, column + count) of a row set to one word, or left unwritten.
struct span {
    int row;
    int column;
    int count;
    std::uint16_t w;
};
constexpr std::uint16_t unwritten = 0xFFFF;

struct form_case {
    const char* name;
    std::function<void(terminal_caps&)> caps;  // changes to xterm-256color's
    int told_columns;
    std::vector<span> before;  // on a screen of grey dots, all written
    std::vector<span> after;
    std::vector<std::string> wanted;     // in the bytes of the second render
    std::vector<std::string> forbidden;  // never in them
};

void no_change(terminal_caps&) {}

const form_case form_cases[] = {
    {"cup for the first move", no_change, 0, {}, {{3, 10, 1, word('a', 0x07)}}, {"\x1b[4;11H"}, {}},
    {"cuf over unchanged cells",
     no_change,
     0,
     {},
     {{3, 10, 1, word('a', 0x07)}, {3, 30, 1, word('b', 0x07)}},
     {"a\x1b[19Cb"},
     {}},
    {"cuf1 over a cell in another colour",
     no_change,
     0,
     {{3, 11, 1, word('.', 0x1F)}},
     {{3, 10, 1, word('a', 0x07)}, {3, 12, 1, word('b', 0x07)}},
     {"a\x1b[Cb"},
     {}},
    {"CR LF and cuf to the next row",
     no_change,
     0,
     {},
     {{12, 10, 1, word('a', 0x07)}, {13, 2, 1, word('b', 0x07)}},
     {"a\r\n\x1b[2Cb"},
     {}},
    {"CR and two LFs to the start of a row",
     no_change,
     0,
     {},
     {{5, 10, 1, word('a', 0x07)}, {7, 0, 1, word('b', 0x07)}},
     {"a\r\n\nb"},
     {}},
    {"vpa straight down",
     no_change,
     0,
     {},
     {{5, 39, 1, word('a', 0x07)}, {6, 40, 1, word('b', 0x07)}},
     {"a\x1b[7db"},
     {}},
    {"hpa without cuf",
     [](terminal_caps& c) {
         c.cursor_forward = nullptr;
         c.cursor_right.clear();
     },
     0,
     {},
     {{3, 10, 1, word('a', 0x07)}, {3, 30, 1, word('b', 0x07)}},
     {"a\x1b[31Gb"},
     {"C"}},
    {"LF alone where the tty sends it as CR LF",
     [](terminal_caps& c) { c.line_feed = terminal_caps::line_feed_output::with_carriage_return; },
     0,
     {},
     {{12, 10, 1, word('a', 0x07)}, {13, 2, 1, word('b', 0x07)}},
     {"a\n\x1b[2Cb"},
     {"\r"}},
    {"LF alone straight down where the tty sends it as it is",
     [](terminal_caps& c) { c.line_feed = terminal_caps::line_feed_output::as_is; },
     0,
     {},
     {{5, 39, 1, word('a', 0x07)}, {6, 40, 1, word('b', 0x07)}},
     {"a\nb"},
     {"\r"}},
    {"a cud1 other than LF straight down",
     [](terminal_caps& c) { c.cursor_down = "\x1b[B"; },
     0,
     {},
     {{5, 39, 1, word('a', 0x07)}, {6, 40, 1, word('b', 0x07)}},
     {"a\x1b[Bb"},
     {}},
    {"cup alone without relative moves",
     [](terminal_caps& c) {
         c.cursor_forward = nullptr;
         c.cursor_right.clear();
         c.column_address = nullptr;
         c.row_address = nullptr;
         c.carriage_return.clear();
         c.cursor_down.clear();
     },
     0,
     {},
     {{3, 10, 1, word('a', 0x07)}, {3, 30, 1, word('b', 0x07)}, {4, 0, 1, word('c', 0x07)}},
     {"a\x1b[4;31Hb\x1b[5;1Hc"},
     {"\r", "\n"}},
    {"ech for a blank run",
     no_change,
     0,
     {},
     {{3, 10, 30, word(' ', 0x17)}, {3, 60, 1, word('z', 0x07)}},
     {"\x1b[0;37;44m\x1b[30X\x1b[50C\x1b[40mz"},
     {}},
    {"rep instead of ech without bce",
     [](terminal_caps& c) { c.back_color_erase = false; },
     0,
     {},
     {{3, 10, 30, word(' ', 0x17)}, {3, 60, 1, word('z', 0x07)}},
     {" \x1b[29b"},
     {"X"}},
    {"spaces without bce and rep",
     [](terminal_caps& c) {
         c.back_color_erase = false;
         c.repeat_char = nullptr;
     },
     0,
     {},
     {{3, 10, 30, word(' ', 0x17)}},
     {std::string(30, ' ')},
     {"X", "b"}},
    {"no ech into an underlined monochrome blank",
     [](terminal_caps& c) { c.colors = 2; },
     0,
     {},
     {{3, 10, 30, word(' ', 0x01)}},
     {"\x1b[0;4m \x1b[29b"},
     {"X"}},
    {"ech into a plain monochrome blank",
     [](terminal_caps& c) { c.colors = 2; },
     0,
     {{3, 0, 80, word('x', 0x07)}},
     {{3, 10, 30, word(0, 0x00)}},
     {"\x1b[0m\x1b[30X"},
     {}},
    {"el for blanks to the edge of an 80-column terminal",
     no_change,
     80,
     {},
     {{3, 10, 70, word(' ', 0x07)}},
     {"\x1b[K"},
     {"X"}},
    {"no el when the width is not known", no_change, 0, {}, {{3, 10, 70, word(' ', 0x07)}}, {"\x1b[70X"}, {"K"}},
    {"no el on a wider terminal", no_change, 100, {}, {{3, 10, 70, word(' ', 0x07)}}, {"\x1b[70X"}, {"K"}},
    {"no el over a cell never written",
     no_change,
     80,
     {{3, 79, 1, unwritten}},
     {{3, 10, 69, word(' ', 0x07)}},
     {"\x1b[69X"},
     {"K"}},
    {"rep for a run of a letter", no_change, 0, {}, {{3, 10, 20, word('x', 0x07)}}, {"x\x1b[19b"}, {}},
    {"no rep for a glyph of several bytes",
     no_change,
     0,
     {},
     {{3, 10, 20, word(0xC4, 0x07)}},
     {[] {
         std::string run;
         for (int i = 0; i < 20; ++i) run += "\u2500";
         return run;
     }()},
     {"b"}},
    {"no rep in the line-drawing set",
     [](terminal_caps& c) { c.utf8 = false; },
     0,
     {},
     {{3, 10, 20, word(0xC4, 0x07)}},
     {"\x1b(0" + std::string(20, 'q') + "\x1b(B"},
     {"b"}},
    {"no rep without rep",
     [](terminal_caps& c) { c.repeat_char = nullptr; },
     0,
     {},
     {{3, 10, 20, word('x', 0x07)}},
     {std::string(20, 'x')},
     {"b"}},
    {"no rep in a form that does not start with the character",
     [](terminal_caps& c) { c.repeat_char = capability_template::of("\x1b[%p2%d~%p1%c", 2); },
     0,
     {},
     {{3, 10, 20, word('x', 0x07)}},
     {std::string(20, 'x')},
     {"~"}},
    {"SGR changes only what changes",
     no_change,
     0,
     {},
     {{3, 10, 1, word('a', 0x17)},
      {3, 11, 1, word('b', 0x1F)},
      {3, 12, 1, word('c', 0x4F)},
      {3, 13, 1, word('d', 0x07)}},
     {"\x1b[4;11H\x1b[0;37;44ma\x1b[97mb\x1b[41mc\x1b[37;40md"},
     {}},
    {"8 colours: bold on as a change, off with a reset",
     [](terminal_caps& c) { c.colors = 8; },
     0,
     {},
     {{3, 10, 1, word('a', 0x07)},
      {3, 11, 1, word('b', 0x0F)},
      {3, 12, 1, word('c', 0x1F)},
      {3, 13, 1, word('d', 0x17)}},
     {"a\x1b[1mb\x1b[44mc\x1b[0;37;44md"},
     {}},
    {"monochrome: attributes on as changes, off with a reset",
     [](terminal_caps& c) { c.colors = 2; },
     0,
     {},
     {{3, 10, 1, word('a', 0x07)},
      {3, 11, 1, word('b', 0x01)},
      {3, 12, 1, word('c', 0x09)},
      {3, 13, 1, word('d', 0x07)}},
     {"a\x1b[4mb\x1b[1mc\x1b[0md"},
     {}},
};

class PresenterForm : public ::testing::TestWithParam<int> {};

TEST_P(PresenterForm, UsedWhereCheapestAndTheTerminalShowsTheScreen) {
    const form_case& test = form_cases[GetParam()];
    SCOPED_TRACE(test.name);
    terminal_caps caps = testing_pc::xterm_256color_caps();
    test.caps(caps);
    presenter p(caps);
    p.set_terminal_size(test.told_columns, screen_rows);
    terminal t(caps.utf8);
    t.autowrap_off();
    t.prefill();
    t.carriage_return_with_line_feed(caps.line_feed == terminal_caps::line_feed_output::with_carriage_return);

    cell_array cells{};
    written_array written = all_written();
    for (auto& c : cells) c = word('.', 0x07);
    const auto apply = [&](const std::vector<span>& spans) {
        for (const span& s : spans)
            for (int column = s.column; column < s.column + s.count; ++column) {
                if (s.w == unwritten) written[at(s.row, column)] = 0;
                else cells[at(s.row, column)] = s.w;
            }
    };
    apply(test.before);
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    apply(test.after);
    out.clear();
    p.render(cells, written, text_pointer{}, out);
    for (const std::string& wanted : test.wanted)
        EXPECT_NE(out.find(wanted), std::string::npos) << "wanted " << visible(wanted) << " in " << visible(out);
    for (const std::string& forbidden : test.forbidden)
        EXPECT_EQ(out.find(forbidden), std::string::npos) << "no " << visible(forbidden) << " in " << visible(out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

INSTANTIATE_TEST_SUITE_P(Forms, PresenterForm, ::testing::Range(0, static_cast<int>(std::size(form_cases))));

// A line feed on the terminal's last row scrolls it: moves down by line feed stop short of that row,
// and are not used at all while the height is not known. Rows past the last are never sent.
TEST(Presenter, LineFeedsNeverScrollAndRowsPastTheTerminalAreNotSent) {
    // clang-format off
    const struct { const char* name; int told_rows; int to_row; bool line_feed; } table[] = {
        {"above the last row",         25, 23, true},
        {"onto the last row",          25, 24, false},
        {"onto the last of 24",        24, 23, false},
        {"above the last of 24",       24, 22, true},
        {"height not known",            0, 13, false},
    };
    // clang-format on
    for (const auto& test : table) {
        SCOPED_TRACE(test.name);
        terminal_caps caps = testing_pc::xterm_256color_caps();
        caps.line_feed = terminal_caps::line_feed_output::as_is;
        presenter p(caps);
        p.set_terminal_size(80, test.told_rows);
        cell_array cells{};
        written_array written{};
        for (const int row : {test.to_row - 1, test.to_row}) {
            cells[at(row, 10)] = word('a', 0x07);
            written[at(row, 10)] = 1;
        }
        std::string out;
        p.render(cells, written, text_pointer{}, out);
        EXPECT_EQ(out.find('\n') != std::string::npos, test.line_feed) << visible(out);
    }

    terminal_caps caps = testing_pc::xterm_256color_caps();
    presenter p(caps);
    p.set_terminal_size(80, 24);
    terminal t(caps.utf8, 24, 80);
    t.autowrap_off();
    t.prefill();
    cell_array cells{};
    written_array written{};
    for (const int row : {23, 24}) {
        cells[at(row, 0)] = word(row == 23 ? 'L' : 'X', 0x07);
        written[at(row, 0)] = 1;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_EQ(seen_look(t, 23, 0).character, U'L') << visible(out);
    EXPECT_EQ(out.find('X'), std::string::npos) << visible(out);
}

TEST(Presenter, UnwrittenCellsKeepWhatTheTerminalShowed) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    written_array written{};
    // The viewer's rows 0..23, but not a block in the middle and never the last row.
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < screen_columns; ++column)
            written[at(row, column)] = (row >= 8 && row < 12 && column >= 20 && column < 30) ? 0 : 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

TEST(Presenter, CursorMovesGoThroughTerminfoWhenGiven) {
    terminal_caps caps = utf8_caps();
    // HVP, which no built-in form uses: every absolute move must be the terminal's own.
    caps.move_cursor = capability_template::of("\x1b[%i%p1%d;%p2%df", 2);
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    written_array written{};
    for (int i = 0; i < screen_cells; i += 3) written[static_cast<std::size_t>(i)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_GT(scan(out).other_escapes, 0);
    EXPECT_NE(out.find("\x1b[1;1f"), std::string::npos);
    EXPECT_EQ(scan(out).csi_position, 0);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

TEST(Presenter, InvalidateRepaintsEveryWrittenCell) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    const cell_array cells = varied_cells();
    written_array written{};
    for (int i = 0; i < screen_cells; i += 2) written[static_cast<std::size_t>(i)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    p.invalidate();
    out.clear();
    p.render(cells, written, text_pointer{}, out);
    terminal fresh(true);  // as after a resize that lost the screen
    fresh.prefill();
    fresh.feed(out);
    EXPECT_TRUE(screen_matches(fresh, cells, written, caps));
}

// ---------------------------------------------------------------------------------------------
// The pointer.

TEST(Presenter, PointerIsDrawnOverTheShadowAndTakenOffAgain) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    const cell_array cells = varied_cells();
    const written_array written = all_written();
    const cell_array before = cells;
    std::string out;

    const auto with_pointer = [&](int column, int row) {
        cell_array shown = cells;
        shown[at(row, column)] = static_cast<std::uint16_t>((shown[at(row, column)] & 0x77FF) ^ 0x7700);
        return shown;
    };

    p.render(cells, written, pointer_at(5, 10), out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, with_pointer(5, 10), written, caps, false));
    EXPECT_EQ(cells, before) << "the caller's cells are never changed";

    out.clear();
    p.render(cells, written, pointer_at(6, 10), out);
    EXPECT_LT(out.size(), 48u) << "two cells";
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, with_pointer(6, 10), written, caps, false));

    out.clear();
    p.render(cells, written, text_pointer{}, out);  // hidden
    EXPECT_LT(out.size(), 32u);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
}

TEST(Presenter, PointerUsesItsMasks) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    cell_array cells{};
    cells[at(2, 2)] = word('A', 0x9E);
    written_array written{};
    written[at(2, 2)] = 1;
    text_pointer pointer;
    pointer.visible = true;
    pointer.column = 2;
    pointer.row = 2;
    pointer.screen_mask = 0x7F00;
    pointer.cursor_mask = 0x0002;
    std::string out;
    p.render(cells, written, pointer, out);
    t.feed(out);
    cell_array shown = cells;
    shown[at(2, 2)] = word(0x02, 0x1E);
    EXPECT_TRUE(screen_matches(t, shown, written, caps, false));
}

TEST(Presenter, PointerIsNeverDrawnOnAnUnwrittenCell) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    written_array written{};
    for (int column = 0; column < screen_columns; ++column) written[at(0, column)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    out.clear();
    p.render(cells, written, pointer_at(40, 24), out);
    EXPECT_EQ(out, "");
    p.render(cells, written, pointer_at(80, 3), out);  // off the screen
    p.render(cells, written, pointer_at(-1, -1), out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

// ---------------------------------------------------------------------------------------------
// A locale that is not UTF-8.

TEST(Presenter, LineDrawingSetShowsTheBoxesWhenTheLocaleIsNotUtf8) {
    const terminal_caps caps = latin_caps_with_acs();
    presenter p(caps);
    terminal t(false);
    t.prefill();
    t.feed("\x1b(0");  // someone left the line-drawing set on
    cell_array cells{};
    written_array written{};
    // B3h..DAh as the single-line glyphs, read off a code chart.
    constexpr std::u32string_view boxes = U"│┤┤┤┐┐┤│┐┘┘┘┐└┴┬├─┼├├└┌┴┬├─┼┴┴┬┬└└┌┌┼┼┘┌";
    static_assert(boxes.size() == 0xDA - 0xB3 + 1);
    for (int code = 0xB3; code <= 0xDA; ++code) {
        cells[at(1, code - 0xB3)] = word(code, 0x1F);
        cells[at(2, (code - 0xB3) * 2)] = word(code, 0x1F);  // boxes between letters
        cells[at(2, (code - 0xB3) * 2 + 1)] = word('a' + (code - 0xB3) % 26, 0x1F);
    }
    cells[at(3, 0)] = word(0x82, 0x07);  // é
    cells[at(3, 1)] = word(0x81, 0x07);  // ü
    cells[at(3, 2)] = word(0xB1, 0x07);  // ▒
    cells[at(3, 3)] = word(0x18, 0x07);  // ↑
    cells[at(3, 4)] = word(0x19, 0x07);  // ↓
    cells[at(3, 5)] = word(0xCD, 0x07);  // ═ last: the render still ends in the ordinary set
    for (int row = 1; row <= 3; ++row)
        for (int column = 0; column < screen_columns; ++column) written[at(row, column)] = cells[at(row, column)] != 0;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
    for (int code = 0xB3; code <= 0xDA; ++code)
        EXPECT_EQ(seen_look(t, 1, code - 0xB3).character, boxes[static_cast<std::size_t>(code - 0xB3)]) << code;
    EXPECT_EQ(seen_look(t, 3, 0).character, U'e');
    EXPECT_EQ(seen_look(t, 3, 1).character, U'u');
    EXPECT_EQ(seen_look(t, 3, 2).character, U'#');
    EXPECT_EQ(seen_look(t, 3, 3).character, U'^');
    EXPECT_EQ(seen_look(t, 3, 4).character, U'v');
    // The render leaves the ordinary set on.
    t.feed("\x1b[0m\x1b[20;1Hq");
    EXPECT_EQ(seen_look(t, 19, 0).character, U'q');
}

TEST(Presenter, LineDrawingThroughShiftOutAsScreenDoes) {
    terminal_caps caps = latin_caps_with_acs();
    caps.acs_chars = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enter_acs = "\x0e";
    caps.exit_acs = "\x0f";
    presenter p(caps);
    terminal t(false);
    t.feed("\x1b(B\x1b)0");  // enacs, sent by the back-end at start
    cell_array cells{};
    written_array written{};
    const std::string_view row = "\xC9\xCD\xCD\xBB Title \xBA\xC8\xBC";
    for (std::size_t i = 0; i < row.size(); ++i) {
        cells[at(0, static_cast<int>(i))] = word(static_cast<unsigned char>(row[i]), 0x70);
        written[at(0, static_cast<int>(i))] = 1;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
    EXPECT_EQ(seen_look(t, 0, 0).character, U'┌');
    EXPECT_EQ(seen_look(t, 0, 5).character, U'T');
}

TEST(Presenter, AsciiStandInsWhenThereIsNoLineDrawingSet) {
    const terminal_caps caps = latin_caps_without_acs();
    presenter p(caps);
    terminal t(false);
    cell_array cells{};
    written_array written{};
    const std::string_view codes = "\xC9\xCD\xBB\xBA\xC4\xB3\xC5\xDA";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        cells[at(0, static_cast<int>(i))] = word(static_cast<unsigned char>(codes[i]), 0x07);
        written[at(0, static_cast<int>(i))] = 1;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    std::u32string seen;
    for (std::size_t i = 0; i < codes.size(); ++i) seen += seen_look(t, 0, static_cast<int>(i)).character;
    EXPECT_EQ(seen, U"+=+|-|++");
}

TEST(Presenter, AnAcscByteThatIsAControlIsNotUsed) {
    terminal_caps caps = latin_caps_with_acs();
    caps.acs_chars = "q\x01x\x9Blk";
    presenter p(caps);
    cell_array cells{};
    written_array written{};
    cells[at(0, 0)] = word(0xC4, 0x07);  // ─: acsc offers a control byte
    cells[at(0, 1)] = word(0xB3, 0x07);  // │: a C1 byte
    cells[at(0, 2)] = word(0xDA, 0x07);  // ┌: fine
    written[at(0, 0)] = written[at(0, 1)] = written[at(0, 2)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    const scanned s = scan(out);
    EXPECT_EQ(s.bare_controls, 0);
    EXPECT_EQ(s.text, "-|k");
}

// Every character code in every attribute: between the escape sequences there is nothing but text.
TEST(Presenter, NoControlCharacterFromCellContentReachesTheTerminal) {
    terminal_caps xterm_latin = testing_pc::xterm_256color_caps();
    xterm_latin.utf8 = false;
    for (const terminal_caps& caps :
         {latin_caps_with_acs(), latin_caps_without_acs(), latin_caps_with_acs(8), latin_caps_without_acs(2),
          utf8_caps(), utf8_caps(2), testing_pc::xterm_256color_caps(), xterm_latin}) {
        SCOPED_TRACE(testing::Message() << "colors " << caps.colors << " utf8 " << caps.utf8 << " acs "
                                        << !caps.enter_acs.empty() << " relative moves "
                                        << !caps.carriage_return.empty());
        presenter p(caps);
        const written_array written = all_written();
        for (int attr = 0; attr < 256; ++attr) {
            cell_array cells{};
            for (int i = 0; i < screen_cells; ++i) cells[static_cast<std::size_t>(i)] = word((i + attr) % 256, attr);
            std::string out;
            p.render(cells, written, text_pointer{}, out);
            const scanned s = scan(out, caps.carriage_return + caps.cursor_down);
            ASSERT_EQ(s.bare_controls, 0) << "attr " << attr;
            if (caps.utf8) {
                std::u32string text;
                ASSERT_TRUE(decode_utf8(s.text, text)) << "attr " << attr;
                for (const char32_t c : text)
                    ASSERT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F))
                        << "U+" << std::hex << static_cast<std::uint32_t>(c);
            } else {
                for (const char c : s.text) {
                    const auto b = static_cast<unsigned char>(c);
                    ASSERT_TRUE(b >= 0x20 && b <= 0x7E) << "byte " << static_cast<int>(b) << " attr " << attr;
                }
            }
        }
    }
}

}  // namespace
}  // namespace platform::terminal
