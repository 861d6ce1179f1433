// Checks that pty tests share: the terminal handed back as it was, and Escape ending the viewer.
#pragma once

#include <gtest/gtest.h>

#include <termios.h>

#include "pty_harness.h"

namespace testing_pc {

// Everything the terminal had before is back: settings, cursor, mouse reporting, keypad mode, autowrap.
inline void expect_handed_back(pty_terminal& term, const termios& before) {
    EXPECT_TRUE(same_settings(term.settings(), before)) << "terminal settings left changed";
    EXPECT_TRUE(term.cursor_visible()) << "cursor left hidden";
    EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_NONE) << "mouse reporting left on";
    EXPECT_EQ(term.bytes_for(VTERM_KEY_UP), "\x1b[A") << "cursor keys left in application mode";
    const std::string& out = term.output();
    const std::size_t sgr_on = out.rfind("\x1b[?1006h");
    EXPECT_TRUE(sgr_on == std::string::npos || out.rfind("\x1b[?1006l") > sgr_on) << "SGR mouse reports left on";
    // Autowrap is back: text past the last column goes on the next row.
    term.show_before("\x1b[2;80Hab");
    EXPECT_EQ(term.glyph(2, 0), U'b') << "autowrap left off";
}

// Escape, then the end with status 0.
inline void expect_escape_ends_quietly(pty_terminal& term) {
    term.send("\x1b");
    const auto end = term.wait_for_exit();
    ASSERT_TRUE(end.has_value()) << "Escape did not end the viewer";
    EXPECT_TRUE(end->exited_with(0));
}

}  // namespace testing_pc
