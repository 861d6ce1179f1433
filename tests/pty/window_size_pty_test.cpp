// Windows of other sizes, in a real pseudo-terminal: 80x24 is enough, and a window too small shows a
// note on its last row and waits, ignoring everything but Escape, until it is large enough again.
#include <gtest/gtest.h>

#include <string>

#include "pty_checks.h"

namespace {

using testing_pc::launch_options;
using testing_pc::pty_terminal;
using testing_pc::title;
using testing_pc::title_column;
using testing_pc::title_row;
using namespace std::chrono_literals;

constexpr int program_author_row = 16;  // topic 13, selected at the start

// Whether any row of the screen shows `text`.
bool anywhere(const pty_terminal& term, const std::string& text, int rows, int columns) {
    for (int row = 0; row < rows; ++row)
        if (term.text(row, 0, columns).find(text) != std::string::npos) return true;
    return false;
}

bool whole_screen(const pty_terminal& term, int selected_row) {
    return term.text(title_row, title_column, 30) == title && term.text(23, 69, 10) == "ESC-Cancel" &&
           testing_pc::highlighted_row(term) == selected_row;
}

TEST(WindowSizePty, EightyByTwentyFourIsEnough) {
    testing_pc::running_viewer v(launch_options{.columns = 80, .rows = 24});
    ASSERT_TRUE(v.opened());
    EXPECT_TRUE(whole_screen(v.term, program_author_row));
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    // The screen went up one line for the prompt, which starts the row under the labels.
    EXPECT_EQ(v.term.text(22, 69, 10), "ESC-Cancel");
    EXPECT_EQ(v.term.text(title_row - 1, title_column, 30), title);
    EXPECT_EQ(v.term.cursor().row, 23);
    EXPECT_EQ(v.term.cursor().col, 0);
    testing_pc::expect_handed_back(v.term, v.before);
}

TEST(WindowSizePty, TooSmallAtTheStartWaitsForIt) {
    testing_pc::running_viewer v(launch_options{.columns = 70, .rows = 20});
    pty_terminal& term = v.term;
    const std::string note = "qlhelp needs 80x24, this is 70x20: enlarge it, or press Escape";
    ASSERT_TRUE(term.wait_for_text(19, 0, note));
    EXPECT_FALSE(anywhere(term, "Quillory", 20, 70)) << "nothing of the screen in a window too small";
    term.send("\x1b[B\x1b[B q\r");  // keys that would change the selection
    term.click(10, 10);             // and a click on a topic
    EXPECT_FALSE(term.wait_for_exit(200ms).has_value());

    term.resize(80, 22);  // still too small: the note says so
    ASSERT_TRUE(term.wait_until([&] { return term.text(21, 0, 80).find("80x22") != std::string::npos; }));

    term.resize(80, 25);
    ASSERT_TRUE(term.wait_until([&] { return whole_screen(term, program_author_row); }))
        << "the opening screen, as if nothing had been pressed";
    EXPECT_FALSE(anywhere(term, "80x24", 25, 80)) << "the note is gone";
    testing_pc::expect_escape_ends_quietly(term);
}

TEST(WindowSizePty, ShrinkAndGrowKeepTheSelection) {
    testing_pc::running_viewer v;
    pty_terminal& term = v.term;
    ASSERT_TRUE(v.opened());
    term.send("\x1b[B");
    ASSERT_TRUE(term.wait_until([&] { return testing_pc::highlighted_row(term) == program_author_row + 1; }));

    term.resize(60, 20);
    ASSERT_TRUE(term.wait_until([&] { return term.text(19, 0, 60).find("60x20") != std::string::npos; }));
    term.send("\x1b[B\x1b[B");  // ignored while the note shows
    term.click(19, 5);
    EXPECT_FALSE(term.wait_for_exit(200ms).has_value());

    term.resize(80, 25);
    ASSERT_TRUE(term.wait_until([&] { return whole_screen(term, program_author_row + 1); }));
    EXPECT_FALSE(anywhere(term, "80x24", 25, 80)) << "the note is gone";
    // Keys count again.
    term.send("\x1b[A");
    ASSERT_TRUE(term.wait_until([&] { return testing_pc::highlighted_row(term) == program_author_row; }));
    testing_pc::expect_escape_ends_quietly(term);
}

// A window that loses rows but stays large enough: the terminal pushes the top rows out to keep the
// cursor's row in view, and the viewer puts its screen back where it was, with no copy of its own text
// left in the rows above it. Each height in turn, shrinking from 30 rows.
TEST(WindowSizePty, AShrinkThatStillFitsLeavesNoCopyAboveTheScreen) {
    testing_pc::running_viewer v(launch_options{.columns = 80, .rows = 30}, '.');
    pty_terminal& term = v.term;
    ASSERT_TRUE(v.opened());
    for (const int rows : {29, 26, 24}) {
        SCOPED_TRACE(rows);
        term.resize(80, rows);
        ASSERT_TRUE(term.wait_until([&] {
            return whole_screen(term, program_author_row) && term.text(4, 2, 11) == "Add Product" &&
                   term.text(21, 2, 10) == "Mouse Help" && !anywhere(term, "Product", 3, 80);
        })) << "row 0: "
            << term.text(0, 0, 80) << "\nrow 3: " << term.text(3, 0, 80) << "\nrow 4: " << term.text(4, 0, 80);
    }
    testing_pc::expect_escape_ends_quietly(term);
}

TEST(WindowSizePty, EscapeDuringTheNoteEndsQuietly) {
    for (const int columns : {100, 30, 1}) {
        SCOPED_TRACE(columns);
        testing_pc::running_viewer v(launch_options{.columns = columns, .rows = 10});
        pty_terminal& term = v.term;
        ASSERT_TRUE(term.wait_until([&] { return term.glyph(9, 0) != U' ' && term.glyph(9, 0) != 0; }));
        if (columns == 100) {
            EXPECT_EQ(term.text(9, 0, 100).find("qlhelp needs a window of at least 80x24; this one is 100x10. "
                                                "Enlarge it, or press Escape to leave."),
                      0u);
        }
        testing_pc::expect_escape_ends_quietly(term);
        EXPECT_FALSE(anywhere(term, "80x24", 10, columns));
        EXPECT_EQ(term.output().find('\n'), term.output().rfind('\n')) << "one line feed: the prompt's, at the end";
        EXPECT_TRUE(testing_pc::same_settings(term.settings(), v.before));
        EXPECT_TRUE(term.cursor_visible());
        EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    }
}

}  // namespace
