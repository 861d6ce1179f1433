// The capabilities xterm-256color's terminfo entry gives, expanded as the terminal profile would
// expand them: what the tests and benchmarks take as a full-featured terminal.
#pragma once

#include <string>

#include "platform/terminal/terminal_caps.h"

namespace testing_pc {

inline std::string csi_number(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

inline platform::terminal::terminal_caps xterm_256color_caps() {
    platform::terminal::terminal_caps caps;
    caps.colors = 256;
    caps.utf8 = true;
    caps.move_cursor = [](int row, int column) {
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    caps.column_address = [](int column) { return csi_number(column + 1, 'G'); };
    caps.row_address = [](int row) { return csi_number(row + 1, 'd'); };
    caps.cursor_forward = [](int count) { return csi_number(count, 'C'); };
    caps.cursor_right = "\x1b[C";
    caps.carriage_return = "\r";
    caps.cursor_down = "\n";
    caps.back_color_erase = true;
    caps.erase_chars = [](int count) { return csi_number(count, 'X'); };
    caps.clear_to_eol = "\x1b[K";
    // rep=%p1%c\E[%p2%{1}%-%db: the character once, then the count of repeats after it.
    caps.repeat_char = [](char character, int count) { return character + csi_number(count - 1, 'b'); };
    caps.acs_chars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enter_acs = "\x1b(0";
    caps.exit_acs = "\x1b(B";
    return caps;
}

}  // namespace testing_pc
