// The whole program on a real pseudo-terminal, as a user at a terminal emulator sees it.
#include <gtest/gtest.h>
#include <csignal>

#include "pty_checks.h"

namespace {

using testing_pc::launch_options;
using testing_pc::pty_terminal;
using namespace std::chrono_literals;

using testing_pc::entry_column;
using testing_pc::first_entry_row;
using testing_pc::highlighted_row;
using testing_pc::last_entry_row;
using testing_pc::same_colour;
using testing_pc::title;
using testing_pc::title_column;
using testing_pc::title_row;

bool wait_for_highlight(pty_terminal& term, int row) {
    return term.wait_until([&] { return highlighted_row(term) == row; });
}

// A viewer that has painted its opening screen over a terminal full of X.
struct viewer : testing_pc::running_viewer {
    explicit viewer(launch_options options = {}) : running_viewer(std::move(options), 'X') {}
    // ... and the opening topic highlighted.
    bool opened() { return running_viewer::opened() && wait_for_highlight(term, 16); }
};

using testing_pc::expect_handed_back;

TEST(TerminalPty, OpeningScreenIsPaintedOverWhatWasThere) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    EXPECT_EQ(term.text(16, entry_column, 15), "Program Author ");
    EXPECT_EQ(term.text(23, 1, 4), "\u2191-Up");
    EXPECT_EQ(term.text(23, 6, 6), "\u2193-Down");
    EXPECT_EQ(term.text(23, 69, 10), "ESC-Cancel");
    // Cells the viewer never writes keep what the terminal showed.
    EXPECT_EQ(term.text(0, 0, 80), std::string(80, 'X'));
    EXPECT_EQ(term.text(24, 0, 80), std::string(80, 'X'));
    for (int column : {0, 1, 17, 79}) EXPECT_EQ(term.glyph(10, column), U'X') << "column " << column;
    EXPECT_FALSE(term.cursor_visible());
    EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_MOVE);
    EXPECT_FALSE(term.settings().c_lflag & (ECHO | ICANON | ISIG));
}

TEST(TerminalPty, LargerTerminalShowsTheScreenTopLeft) {
    viewer v({.columns = 100, .rows = 30});
    ASSERT_TRUE(v.opened());
    EXPECT_EQ(v.term.text(23, 69, 10), "ESC-Cancel");
    EXPECT_EQ(v.term.text(10, 80, 20), std::string(20, 'X'));
    EXPECT_EQ(v.term.text(25, 0, 100), std::string(100, 'X'));
    EXPECT_EQ(v.term.text(29, 0, 100), std::string(100, 'X'));
}

TEST(TerminalPty, ArrowKeysMoveTheHighlightAndWrapRound) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    term.send("\x1b[B");  // CSI form
    ASSERT_TRUE(wait_for_highlight(term, 17));
    term.send("\x1bOA");  // SS3 form
    ASSERT_TRUE(wait_for_highlight(term, 16));
    term.press(VTERM_KEY_UP);  // whatever the terminal sends in the mode the viewer set
    ASSERT_TRUE(wait_for_highlight(term, 15));
    // Keys sent together are all taken, in order: 12 -> 1 -> 18 -> 1.
    std::string keys;
    for (int i = 0; i < 11; ++i) keys += "\x1b[A";
    term.send(keys);
    ASSERT_TRUE(wait_for_highlight(term, first_entry_row));
    term.send("\x1b[A");
    ASSERT_TRUE(wait_for_highlight(term, last_entry_row));
    EXPECT_EQ(term.text(last_entry_row, entry_column, 10), "Mouse Help");
    term.send("\x1b[B");
    ASSERT_TRUE(wait_for_highlight(term, first_entry_row));
}

TEST(TerminalPty, CtrlCIsAKeyNotAnInterrupt) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.send("\x03\x1b[B");
    ASSERT_TRUE(wait_for_highlight(v.term, 17));
    EXPECT_FALSE(v.term.wait_for_exit(200ms).has_value());
}

TEST(TerminalPty, LeftClickSelectsAnEntry) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    // Press and release in one write: the press is still seen.
    term.send("\x1b[<0;6;9M\x1b[<0;6;9m");  // column 5, row 8: "Add/Modify User"
    ASSERT_TRUE(wait_for_highlight(term, 8));
    term.click(5, 10);  // through the emulator, in the protocol the viewer asked for
    ASSERT_TRUE(wait_for_highlight(term, 5));
    term.click(23, 8);  // "-Down"
    ASSERT_TRUE(wait_for_highlight(term, 6));
    term.click(23, 72);  // "ESC-Cancel"
    const auto end = term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

TEST(TerminalPty, PointerFollowsTheMouseWithoutChangingTheScreen) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    const char32_t under = term.glyph(10, 40);
    term.mouse_move(10, 40);
    ASSERT_TRUE(term.wait_until([&] { return term.glyph(10, 40) == U'\u263B'; }));
    term.mouse_move(12, 50);
    ASSERT_TRUE(term.wait_until([&] { return term.glyph(12, 50) == U'\u263B'; }));
    EXPECT_EQ(term.glyph(10, 40), under);
}

// A settings file that turns the mouse off leaves the terminal's own mouse alone (its selection
// keeps working), and the viewer takes no click; the same file with the mouse on, swapped buttons:
// the right button selects.
TEST(TerminalPty, SettingsFileDecidesWhetherTheTerminalReportsTheMouse) {
    const std::string colours("\x00\x02\x07\x02\x00", 5);
    viewer off({.settings = colours + std::string("\x00\x00", 2)});
    ASSERT_TRUE(off.opened());
    EXPECT_EQ(off.term.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    off.term.send("\x1b[<0;6;5M\x1b[<0;6;5m");  // a left click on "Add Product", had it come
    off.term.send("\x1b[B");
    ASSERT_TRUE(wait_for_highlight(off.term, 17));
    off.term.send("\x1b");
    ASSERT_TRUE(off.term.wait_for_exit().has_value());
    expect_handed_back(off.term, off.before);

    viewer swapped({.settings = colours + std::string("\x01\x01", 2)});
    ASSERT_TRUE(swapped.opened());
    EXPECT_EQ(swapped.term.mouse_mode(), VTERM_PROP_MOUSE_MOVE);
    swapped.term.send("\x1b[<0;6;5M\x1b[<0;6;5m");  // left: nothing
    swapped.term.send("\x1b[<2;6;7M\x1b[<2;6;7m");  // right, on "Modify Product"
    ASSERT_TRUE(wait_for_highlight(swapped.term, 6));
}

TEST(TerminalPty, EscapeEndsWithStatusZeroAndHandsTheTerminalBack) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    EXPECT_EQ(v.term.cursor().row, 24);
    EXPECT_EQ(v.term.cursor().col, 0);
    EXPECT_EQ(v.term.text(title_row, title_column, 30), title) << "the last screen stays";
    expect_handed_back(v.term, v.before);
}

TEST(TerminalPty, IdleViewerTakesNoCpu) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.mouse_move(10, 40);
    // Idle for a while: a polling loop would burn this whole second.
    EXPECT_FALSE(v.term.wait_for_exit(1000ms).has_value());
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    const double cpu_seconds = static_cast<double>(end->usage.ru_utime.tv_sec + end->usage.ru_stime.tv_sec) +
                               static_cast<double>(end->usage.ru_utime.tv_usec + end->usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu_seconds, 0.5);
}

struct refused_case {
    const char* name;
    launch_options options;
    const char* said;  // the start of the one line on standard error
};

class TerminalPtyRefused : public testing::TestWithParam<refused_case> {};

// A terminal that cannot host the viewer: one line on standard error (the terminal here), status 1,
// nothing else written and the terminal's settings untouched.
TEST_P(TerminalPtyRefused, SaysWhyAndEndsWithStatusOne) {
    viewer v(GetParam().options);
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(1));
    const std::string& out = v.term.output();
    EXPECT_EQ(out.rfind(GetParam().said, 0), 0u) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    EXPECT_EQ(v.term.pipe_output(), "");
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalPtyRefused,
    testing::Values(refused_case{"output_pipe", {.output_to_pipe = true}, "qlhelp: standard output is not a terminal"},
                    refused_case{"input_null", {.input_from_null = true}, "qlhelp: standard input is not a terminal"},
                    refused_case{"dumb", {.term = "dumb"}, "qlhelp: the terminal \"dumb\" cannot"},
                    refused_case{"unknown",
                                 {.term = "no-such-terminal"},
                                 "qlhelp: the terminal \"no-such-terminal\" is unknown here; install its terminfo "
                                 "entry (package ncurses-term) or run with TERM=xterm-256color"},
                    refused_case{"no_term", {.term = ""}, "qlhelp: TERM is not set"}),
    [](const testing::TestParamInfo<refused_case>& info) { return info.param.name; });

struct other_terminal_case {
    const char* name;
    launch_options options;
};

class TerminalPtyOtherTerminals : public testing::TestWithParam<other_terminal_case> {};

TEST_P(TerminalPtyOtherTerminals, OpensAndEnds) {
    viewer v(GetParam().options);
    ASSERT_TRUE(v.term.wait_for_text(title_row, title_column, title));
    ASSERT_TRUE(v.term.wait_for_text(23, 69, "ESC-Cancel"));
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPtyOtherTerminals,
                         testing::Values(other_terminal_case{"ascii_locale", {.locale = "C"}},
                                         other_terminal_case{"eight_colours", {.term = "xterm"}},
                                         other_terminal_case{"vt100", {.term = "vt100"}},
                                         other_terminal_case{"monochrome_xterm", {.term = "xterm-mono"}}),
                         [](const testing::TestParamInfo<other_terminal_case>& info) { return info.param.name; });

TEST(TerminalPty, AsciiLocaleSendsOnlyAscii) {
    viewer v({.locale = "C"});
    ASSERT_TRUE(v.opened());
    for (const char c : v.term.output()) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(TerminalPty, MonochromeTerminalHighlightsInReverse) {
    viewer v({.term = "xterm-mono"});
    ASSERT_TRUE(v.term.wait_for_text(16, entry_column, "Program Author"));
    EXPECT_TRUE(v.term.cell(16, entry_column).attrs.reverse);
    EXPECT_FALSE(v.term.cell(15, entry_column).attrs.reverse);
}

TEST(TerminalPty, ResizeRepaintsEveryWrittenCell) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.show_before("\x1b[4;34H??????????");  // the terminal lost part of the title
    v.term.resize(80, 30);
    ASSERT_TRUE(v.term.wait_for_text(title_row, title_column, title));
    EXPECT_EQ(v.term.glyph(0, 0), U'X');
    // A change of width rewraps a terminal's rows: the rows the screen covers are cleared first.
    v.term.resize(90, 30);
    ASSERT_TRUE(v.term.wait_until([&] { return v.term.glyph(0, 0) == U' '; }));
    EXPECT_EQ(v.term.text(title_row, title_column, 30), title);
}

TEST(TerminalPty, StopAndContinueHandTheTerminalBackAndTakeItAgain) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    term.signal(SIGTSTP);
    ASSERT_TRUE(term.wait_for_stop());
    EXPECT_TRUE(testing_pc::same_settings(term.settings(), v.before));
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_NONE);

    term.show_before("\x1b[4;34H??????????");  // the shell wrote over the screen meanwhile
    term.signal(SIGCONT);
    ASSERT_TRUE(term.wait_for_text(title_row, title_column, title));
    EXPECT_FALSE(term.cursor_visible());
    EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_MOVE);
    EXPECT_FALSE(term.settings().c_lflag & ECHO);
    term.send("\x1b[B");
    ASSERT_TRUE(wait_for_highlight(term, 17));
}

struct signal_case {
    const char* name;
    int number;
};

class TerminalPtyEndingSignal : public testing::TestWithParam<signal_case> {};

TEST_P(TerminalPtyEndingSignal, EndsWithZeroAndHandsBack) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.signal(GetParam().number);
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    expect_handed_back(v.term, v.before);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalPtyEndingSignal,
                         testing::Values(signal_case{"TERM", SIGTERM}, signal_case{"HUP", SIGHUP},
                                         signal_case{"INT", SIGINT}, signal_case{"QUIT", SIGQUIT}),
                         [](const testing::TestParamInfo<signal_case>& info) { return info.param.name; });

TEST(TerminalPty, CrashStaysACrashButHandsTheTerminalBack) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.signal(SIGSEGV);
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->killed_by(SIGSEGV));
    expect_handed_back(v.term, v.before);
}

TEST(TerminalPty, ClosedTerminalEndsQuietly) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.hang_up();
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

}  // namespace
