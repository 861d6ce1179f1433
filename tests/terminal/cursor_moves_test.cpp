// The move planner: the shortest of the moves a terminal offers, from a known or unknown place.
#include "platform/terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "presenter_oracle.h"
#include "xterm_caps.h"

namespace platform::terminal {
namespace {

using oracle::visible;

void none(terminal_caps&) {}
void no_hpa(terminal_caps& c) { c.column_address = nullptr; }
void lf_as_is(terminal_caps& c) { c.line_feed = terminal_caps::line_feed_output::as_is; }
void lf_with_cr(terminal_caps& c) { c.line_feed = terminal_caps::line_feed_output::with_carriage_return; }
void cup_only(terminal_caps& c) {
    c = terminal_caps{};
    c.move_cursor = testing_pc::xterm_256color_caps().move_cursor;
}

TEST(CursorMoves, ShortestMoveForEachCase) {
    // clang-format off
    const struct { const char* name; void (*caps)(terminal_caps&); int from_row, from_column, row, column; const char* bytes; } table[] = {
        {"already there",                 none,       3, 10,  3, 10, ""},
        {"from nowhere: cup",             none,      -1, -1,  3, 10, "\x1b[4;11H"},
        {"one right: cuf1",               none,       3, 10,  3, 11, "\x1b[C"},
        {"two right: cuf",                none,       3, 10,  3, 12, "\x1b[2C"},
        {"far right: cuf",                none,       3, 10,  3, 30, "\x1b[20C"},
        {"left: hpa",                     none,       3, 30,  3,  2, "\x1b[3G"},
        {"left without hpa: CR, cuf",     no_hpa,     3, 30,  3,  2, "\r\x1b[2C"},
        {"column unknown: hpa",           none,       3, -1,  3,  5, "\x1b[6G"},
        {"to column 0: CR",               none,       3, 30,  3,  0, "\r"},
        {"next row: CR LF, cuf",          none,      12, 10, 13,  2, "\r\n\x1b[2C"},
        {"two rows down to column 0",     none,       5, 10,  7,  0, "\r\n\n"},
        {"straight down: vpa",            none,       5, 40,  6, 40, "\x1b[7d"},
        {"up: vpa",                       none,       9,  4,  2,  4, "\x1b[3d"},
        {"LF keeps the column",           lf_as_is,   5, 39,  6, 39, "\n"},
        {"LF returns the carriage",       lf_with_cr, 12, 10, 13,  2, "\n\x1b[2C"},
        {"row unknown: cup",              none,      -1, 10,  4, 10, "\x1b[5;11H"},
        {"cup alone",                     cup_only,   3, 10,  3, 30, "\x1b[4;31H"},
        {"no cup: the CSI form",          [](terminal_caps& c) { c = terminal_caps{}; }, 3, 10, 4, 0, "\x1b[5H"},
        {"no LF onto the last row",       none,      22,  0, 24,  0, "\x1b[25d"},
        {"LF to the row above it",        none,      22,  0, 23,  0, "\r\n"},
    };
    // clang-format on
    for (const auto& row : table) {
        terminal_caps caps = testing_pc::xterm_256color_caps();
        row.caps(caps);
        cursor_moves moves(caps);
        moves.set_terminal_rows(25);
        std::string out;
        moves.append(row.from_row, row.from_column, row.row, row.column, out);
        EXPECT_EQ(visible(out), visible(row.bytes)) << row.name;
        EXPECT_EQ(moves.cost(row.from_row, row.from_column, row.row, row.column), static_cast<int>(out.size()))
            << row.name;
    }
}

TEST(CursorMoves, CostIsTheLengthOfTheMoveForEveryPairOfColumns) {
    for (void (*change)(terminal_caps&) : {none, no_hpa, cup_only}) {
        terminal_caps caps = testing_pc::xterm_256color_caps();
        change(caps);
        const cursor_moves moves(caps);
        for (int from = -1; from < 80; ++from)
            for (int to = 0; to < 80; ++to) {
                std::string out;
                moves.append(7, from, 7, to, out);
                ASSERT_EQ(moves.cost(7, from, 7, to), static_cast<int>(out.size())) << from << " -> " << to;
            }
    }
}

// Between rows too, and asked twice (the second answer comes from what the first worked out).
TEST(CursorMoves, CostIsTheLengthOfTheMoveBetweenRows) {
    for (void (*change)(terminal_caps&) : {none, no_hpa, lf_as_is, lf_with_cr, cup_only}) {
        terminal_caps caps = testing_pc::xterm_256color_caps();
        change(caps);
        cursor_moves moves(caps);
        moves.set_terminal_rows(25);
        for (int pass = 0; pass < 2; ++pass)
            for (const int from_row : {-1, 0, 3, 22})
                for (const int row : {0, 4, 5, 23, 24})
                    for (const int from : {-1, 0, 5, 79})
                        for (const int to : {0, 1, 5, 40, 79}) {
                            std::string out;
                            moves.append(from_row, from, row, to, out);
                            ASSERT_EQ(moves.cost(from_row, from, row, to), static_cast<int>(out.size()))
                                << from_row << ',' << from << " -> " << row << ',' << to;
                        }
    }
}

TEST(CursorMoves, NoLineFeedWhileTheTerminalsHeightIsNotKnown) {
    const cursor_moves moves(testing_pc::xterm_256color_caps());
    std::string out;
    moves.append(12, 10, 13, 0, out);
    EXPECT_EQ(visible(out), visible("\x1b[14d\r"));
}

TEST(CursorMoves, TheTerminalsOwnFormsAreFilledIn) {
    terminal_caps caps;
    caps.move_cursor = capability_template::of("\x1b=%p1%' '%+%c%p2%' '%+%c", 2);  // the VT52 dialect's
    caps.column_address = capability_template::of("\x1b[%i%p1%d`", 1);             // longer: not taken
    const cursor_moves moves(caps);
    std::string out;
    moves.append(-1, -1, 7, 9, out);
    moves.append(7, 9, 7, 70, out);
    moves.append(7, 70, 7, 70, out);
    EXPECT_EQ(visible(out), visible("\x1b=')\x1b='f"));
}

}  // namespace
}  // namespace platform::terminal
