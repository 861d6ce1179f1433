// What the terminal can do, read once from terminfo and the locale by the terminal profile, and what
// the presenter chooses its output from. A field left empty means the terminal lacks that capability,
// and the presenter then does without it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/capability_template.h"

namespace platform::terminal {

struct terminal_caps {
    int colors = 256;  // terminfo "colors"; below 8 means no colours: the monochrome rules apply
    bool utf8 = true;  // the locale's character set is UTF-8

    // Cursor movement. Parameterised strings come parsed, filled with 0-based arguments by whoever
    // sends them; an empty template means the terminal has no such capability.
    capability_template move_cursor;     // "cup" (row, column); empty: CSI row;column H
    capability_template column_address;  // "hpa" (column)
    capability_template row_address;     // "vpa" (row)
    capability_template cursor_forward;  // "cuf" (count)
    std::string cursor_right;            // "cuf1"
    std::string carriage_return;         // "cr"
    std::string cursor_down;             // "cud1"

    // What the tty's output processing (OPOST, ONLCR) makes of a line feed, which is what cud1 is
    // on most terminals: the back-end knows it from the settings it gave the tty. While it is not
    // known, a line feed is only sent after a carriage return, where both come to the same.
    enum class line_feed_output : std::uint8_t { unknown, with_carriage_return, as_is };
    line_feed_output line_feed = line_feed_output::unknown;

    // Erasing and repeating.
    bool back_color_erase = false;    // "bce": erased cells take the pen's background
    capability_template erase_chars;  // "ech" (count)
    std::string clear_to_eol;         // "el"
    capability_template repeat_char;  // "rep" (character, count)

    // Line drawing, used when the locale is not UTF-8.
    std::string acs_chars;  // "acsc"
    std::string enter_acs;  // "smacs"
    std::string exit_acs;   // "rmacs"
};

// Decided once, here: a terminal with at least eight colours shows the colour adapter (mode 3,
// B800h), any other the monochrome one (mode 7, B000h).
inline bool shows_colour(const terminal_caps& caps) { return caps.colors >= 8; }

}  // namespace platform::terminal
