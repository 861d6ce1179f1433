// Windows of other sizes, in a real pseudo-terminal: 80x24 is enough, and a window too small shows a
// note on its last row and waits, ignoring everything but Escape, until it is large enough again.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// The cells of the window's first `rows` rows that show neither what `opening` showed there, nor a
// blank, nor the terminal's `fill` from before: copies of the screen left beside it.
using cells = std::vector<std::u32string>;
cells glyphs(const pty_terminal& term, int rows) {
    cells out(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 80; ++column) out[static_cast<std::size_t>(row)] += term.glyph(row, column);
    return out;
}
int stray_cells(const pty_terminal& term, const cells& opening, int rows, char32_t fill) {
    int stray = 0;
    const cells now = glyphs(term, rows);
    for (std::size_t row = 0; row < now.size(); ++row)
        for (std::size_t column = 0; column < 80; ++column) {
            const char32_t c = now[row][column];
            const bool was = row < opening.size() && opening[row][column] == c;
            if (c != U' ' && c != fill && !was) ++stray;
        }
    return stray;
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
// left in the rows above it. Each height in turn, shrinking from 30 rows; also where the terminal never
// says where its cursor went, and the viewer cannot tell what moved.
TEST(WindowSizePty, AShrinkThatStillFitsLeavesNoCopyAboveTheScreen) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answers the cursor question" : "never answers");
        launch_options options{.columns = 80, .rows = 30};
        options.answers_cursor_question = answers;
        testing_pc::running_viewer v(options, '.');
        pty_terminal& term = v.term;
        ASSERT_TRUE(v.opened());
        const cells opening = glyphs(term, 25);
        for (const int rows : {29, 26, 24}) {
            SCOPED_TRACE(rows);
            term.resize(80, rows);
            ASSERT_TRUE(term.wait_until([&] {
                return whole_screen(term, program_author_row) && term.text(4, 2, 11) == "Add Product" &&
                       term.text(21, 2, 10) == "Mouse Help" && !anywhere(term, "Product", 3, 80) &&
                       stray_cells(term, opening, rows, U'.') == 0;
            })) << stray_cells(term, opening, rows, U'.')
                << " stray cells; row 0: " << term.text(0, 0, 80) << "\nrow 3: " << term.text(3, 0, 80)
                << "\nrow 4: " << term.text(4, 0, 80);
        }
        testing_pc::expect_escape_ends_quietly(term);
    }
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

// ---- The cursor question after a resize

namespace {

// CPU time the program has used so far, in ms (its own /proc entry: it is still running).
long cpu_ms(pid_t pid) {
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr) return -1;
    char buffer[1024] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const std::string stat(buffer, n);
    std::size_t at = stat.rfind(')');  // the name may hold spaces; the fields after it do not
    long user = 0, system = 0;
    for (int field = 3; field <= 15 && at != std::string::npos; ++field) {
        at = stat.find(' ', at + 1);
        if (field == 14) user = std::strtol(stat.c_str() + at + 1, nullptr, 10);
        if (field == 15) system = std::strtol(stat.c_str() + at + 1, nullptr, 10);
    }
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

}  // namespace

// A terminal that never answers (or answers late, as over a slow SSH link) costs the viewer its wait,
// not its CPU: the wait for the answer sleeps. Five resizes, each given time to settle and to time out.
TEST(WindowSizePty, ATerminalThatNeverAnswersTheCursorQuestionCostsNoCpu) {
    launch_options options{.columns = 80, .rows = 30};
    options.answers_cursor_question = false;
    testing_pc::running_viewer v(options);
    pty_terminal& term = v.term;
    ASSERT_TRUE(v.opened());
    const long before = cpu_ms(term.pid());
    for (int i = 0; i < 5; ++i) {
        term.resize(80, i % 2 == 0 ? 25 : 30);
        term.wait_until([] { return false; }, 450ms);  // apart enough to ask each time
    }
    const long spent = cpu_ms(term.pid()) - before;
    // A spin in the wait costs the whole 200 ms of each; sleeping through it costs a repaint's worth.
    EXPECT_LT(spent, 150) << spent << " ms of CPU for 5 resizes";
    EXPECT_GE(term.cursor_questions(), 5u) << "each resize, alone, asks";
    EXPECT_TRUE(term.wait_until([&] { return whole_screen(term, program_author_row); }));
    testing_pc::expect_escape_ends_quietly(term);
}

// A storm of resizes asks once it has settled, not once a resize: a window dragged for a moment asks
// a question or two, however many sizes it passed through.
TEST(WindowSizePty, AStormOfResizesAsksWhereTheCursorIsOnceItSettles) {
    testing_pc::running_viewer v(launch_options{.columns = 80, .rows = 30});
    pty_terminal& term = v.term;
    ASSERT_TRUE(v.opened());
    const std::size_t asked = term.cursor_questions();
    const auto storm_start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        term.resize(80, 25 + i % 6);
        for (int ms = 0; ms < 10; ++ms) {  // read as a terminal does, answering at once
            std::this_thread::sleep_for(1ms);
            term.drain();
        }
    }
    term.resize(80, 26);
    const auto storm_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - storm_start).count();
    ASSERT_TRUE(term.wait_until([&] { return whole_screen(term, program_author_row); }));
    term.wait_until([] { return false; }, 300ms);
    EXPECT_LE(term.cursor_questions() - asked, 4u)
        << "for 21 resizes in " << storm_ms << " ms (it settles after 100 ms at the latest)";
    testing_pc::expect_escape_ends_quietly(term);
}
