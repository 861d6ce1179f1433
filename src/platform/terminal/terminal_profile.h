// What the terminal in standard input and output can do, read once from terminfo and the locale,
// and what follows from it: whether the viewer can run there at all, the PC text mode it shows
// (colour or monochrome), whether the mouse can report, and the strings that take the terminal
// and hand it back. Reading it writes nothing to the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

struct terminal_profile {
    bool usable = false;         // a terminal of at least 80x25 on both ends that can address the cursor
    bool reports_mouse = false;  // xterm-style mouse reports can be asked for
    terminal_caps caps;
    std::vector<key_string> keys;
    std::string enable_acs;             // enacs
    std::string keypad_on, keypad_off;  // smkx, rmkx
    std::string cursor_off, cursor_on;  // civis, cnorm (or their common forms)
    std::string park_cursor;            // to the start of row 24, where the shell's prompt goes

    static constexpr std::uint8_t colour_text_mode = 3;
    static constexpr std::uint8_t mono_text_mode = 7;
    // The PC text mode this terminal shows; decided here and nowhere else.
    std::uint8_t text_mode() const { return shows_colour(caps) ? colour_text_mode : mono_text_mode; }

    // Reads the terminal on these descriptors, with TERM and the locale from the environment.
    static terminal_profile probe(int in_fd = 0, int out_fd = 1);
};

// Whether a locale name (as in LANG) names the UTF-8 character set: "C.UTF-8", "en_GB.utf8@euro".
bool names_utf8(std::string_view locale);

// Whether a terminal name belongs to a family that speaks the xterm dialect (xterm*, *-256color,
// kitty, alacritty, foot, ghostty, wezterm, st, rxvt, konsole, vte, gnome, tmux, screen), so that
// the built-in profile may stand in when terminfo does not know the name.
bool speaks_xterm_dialect(std::string_view term);

// The built-in profile for such a terminal: cursor addressing and a few relative moves, 16 colours,
// SGR mouse reports and the usual xterm key strings; nothing a member of the family might lack.
terminal_profile xterm_dialect_profile(bool utf8);

}  // namespace platform::terminal
