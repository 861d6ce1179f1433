// The note for a window too small: its wording for each width, and where it is drawn and blanked.
#include "platform/terminal/size_note.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::terminal {
namespace {

std::string cup(int row, int column) {
    // Appended, not prefixed: GCC 12 at -O3 warns of an overlap in "literal" + std::string (-Wrestrict).
    std::string move(1, '<');
    move += std::to_string(row);
    move += ',';
    move += std::to_string(column);
    move += '>';
    return move;
}

TEST(SizeNote, TheLongestWordingThatFitsTheWidth) {
    // clang-format off
    const struct { int columns; int rows; const char* text; } table[] = {
        {100, 10, "qlhelp needs a window of at least 80x24; this one is 100x10. Enlarge it, or press Escape to leave."},
        { 79, 30, "qlhelp needs at least 80x24; this window is 79x30. Enlarge it, or press Escape."},
        { 70, 20, "qlhelp needs 80x24, this is 70x20: enlarge it, or press Escape"},
        { 40, 12, "needs 80x24, is 40x12: enlarge or Escape"},
        { 20,  5, "80x24, or Escape"},
        {  5,  1, "80x24"},
        {  0,  0, ""},
    };
    // clang-format on
    for (const auto& row : table) {
        EXPECT_EQ(host::size_note_text(row.columns, row.rows), row.text) << row.columns << "x" << row.rows;
        EXPECT_LE(host::size_note_text(row.columns, row.rows).size(), static_cast<std::size_t>(row.columns));
    }
    EXPECT_FALSE(window_fits(79, 24));
    EXPECT_FALSE(window_fits(80, 23));
    EXPECT_TRUE(window_fits(80, 24));
}

TEST(SizeNote, DrawnOnTheLastRowAndBlankedWhereverTheTerminalMayHaveKeptIt) {
    size_note note(cup);
    std::string out;
    note.show(20, 5, out);
    EXPECT_EQ(out, "\x1b[0m<4,0>80x24, or Escape");
    EXPECT_TRUE(note.showing());

    // Redrawn for a new size: the old one blanked first, where it was and on the new last row.
    out.clear();
    note.show(20, 8, out);
    EXPECT_EQ(out,
              "\x1b[0m<4,0>" + std::string(16, ' ') + "<7,0>" + std::string(16, ' ') + "\x1b[0m<7,0>80x24, or Escape");

    // Gone for good in a window with fewer rows than where it was: only the last row is blanked.
    out.clear();
    note.clear(3, out);
    EXPECT_EQ(out, "\x1b[0m<2,0>" + std::string(16, ' '));
    EXPECT_FALSE(note.showing());
    out.clear();
    note.clear(25, out);
    EXPECT_EQ(out, "") << "nothing left to blank";
}

}  // namespace
}  // namespace platform::terminal
