// Alt keys in a real pseudo-terminal: a terminal sends Alt+h as ESC h, which the viewer reads and
// ignores like any other key; only an Escape of its own ends it.
#include <gtest/gtest.h>

#include <string>

#include "pty_checks.h"

namespace {

using testing_pc::pty_terminal;
using namespace std::chrono_literals;

// Whether list entry `row` is the one in the highlight colour.
bool highlighted(const pty_terminal& term, int row) { return testing_pc::highlighted_row(term) == row; }

TEST(AltKeyPty, AltKeysAreIgnoredAndEscapeStillEnds) {
    pty_terminal term;
    term.fill_before('X');
    term.start();
    ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
    ASSERT_TRUE(term.wait_until([&] { return highlighted(term, 16); }));

    // Alt+h, Alt+Shift+Q, Alt+1, Alt+Enter, Alt+Ctrl+C, Alt+é: each one write, as a terminal sends it.
    for (const std::string keys : {"\x1bh", "\x1bQ",
                                   "\x1b"
                                   "1",
                                   "\x1b\r", "\x1b\x03", "\x1b\xc3\xa9"}) {
        term.send(keys);
        ASSERT_FALSE(term.wait_for_exit(100ms).has_value()) << "ended by ESC " << keys.substr(1);
    }
    // Still reading keys, in order.
    term.send("\x1bx\x1b[B");
    ASSERT_TRUE(term.wait_until([&] { return highlighted(term, 17); }));

    testing_pc::expect_escape_ends_quietly(term);
}

// On the PC, Ctrl and Alt with a cursor key make keys of their own, which the viewer ignores;
// Shift with one is the key itself.
TEST(AltKeyPty, CursorKeysWithCtrlOrAltDoNothing) {
    pty_terminal term;
    term.start();
    ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
    ASSERT_TRUE(term.wait_until([&] { return highlighted(term, 16); }));

    // Ctrl+Up, Ctrl+Down, Alt+Up, Alt+Down as xterm sends them; rxvt's Ctrl+Up and Alt+Down; the
    // old SS3 form of Ctrl+Down; Alt+PgDn and Ctrl+End.
    for (const std::string keys : {"\x1b[1;5A", "\x1b[1;5B", "\x1b[1;3A", "\x1b[1;3B", "\x1bOa", "\x1b\x1b[B",
                                   "\x1bO5B", "\x1b[6;3~", "\x1b[1;5F"}) {
        term.send(keys);
        ASSERT_FALSE(term.wait_for_exit(100ms).has_value()) << "ended by ESC " << keys.substr(1);
        EXPECT_TRUE(highlighted(term, 16)) << "moved by ESC " << keys.substr(1);
    }
    term.send("\x1b[1;2B");  // Shift+Down
    EXPECT_TRUE(term.wait_until([&] { return highlighted(term, 17); }));

    term.send("\x1b");
    const auto end = term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

}  // namespace
