// The capabilities xterm-256color's terminfo entry gives, parsed as the terminal profile would
// parse them: what the tests and benchmarks take as a full-featured terminal.
#pragma once

#include <string>

#include "platform/terminal/terminal_caps.h"

namespace testing_pc {

inline platform::terminal::terminal_caps xterm_256color_caps() {
    using platform::terminal::capability_template;
    platform::terminal::terminal_caps caps;
    caps.colors = 256;
    caps.utf8 = true;
    caps.move_cursor = capability_template::of("\x1b[%i%p1%d;%p2%dH", 2);
    caps.column_address = capability_template::of("\x1b[%i%p1%dG", 1);
    caps.row_address = capability_template::of("\x1b[%i%p1%dd", 1);
    caps.cursor_forward = capability_template::of("\x1b[%p1%dC", 1);
    caps.cursor_right = "\x1b[C";
    // Single characters assigned as such: GCC 12 at -O3 warns of an overlap in a one-byte string copy.
    caps.carriage_return = '\r';
    caps.cursor_down = '\n';
    caps.back_color_erase = true;
    caps.erase_chars = capability_template::of("\x1b[%p1%dX", 1);
    caps.clear_to_eol = "\x1b[K";
    // The character once, then the count of repeats after it.
    caps.repeat_char = capability_template::of("%p1%c\x1b[%p2%{1}%-%db", 2);
    caps.acs_chars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enter_acs = "\x1b(0";
    caps.exit_acs = "\x1b(B";
    return caps;
}

}  // namespace testing_pc
