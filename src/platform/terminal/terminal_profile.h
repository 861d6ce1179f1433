// What the terminal in standard input and output can do, read once from terminfo and the locale,
// and what follows from it: whether the viewer can run there at all (and if not, why), the PC text
// mode it shows (colour or monochrome), whether the mouse can report, and the strings that take the
// terminal and hand it back. Reading it writes nothing to the terminal. The window's size is not
// part of it: a window too small is waited on, not refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/text_mode.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

// Why a terminal cannot host the viewer at all.
enum class refusal : std::uint8_t {
    none,
    output_not_a_terminal,
    input_not_a_terminal,
    no_term,        // TERM unset or empty
    dumb,           // TERM=dumb
    unknown,        // terminfo has no entry, and the name is of no xterm-dialect family
    no_addressing,  // the entry cannot move the cursor to a cell
    no_raw_mode,    // the terminal refused raw mode, which is found only once it is taken
};

struct terminal_profile {
    refusal refused = refusal::none;
    std::string term;  // TERM as it was read, for the refusal's message
    bool usable() const { return refused == refusal::none; }
    bool reports_mouse = false;  // xterm-style mouse reports can be asked for
    terminal_caps caps;
    std::vector<key_string> keys;
    // The size for a window that does not tell its own (a serial line says 0x0): terminfo's cols and
    // lines, else the size every terminal opens at.
    int assumed_columns = 80, assumed_rows = 24;
    std::string enable_acs;             // enacs
    std::string keypad_on, keypad_off;  // smkx, rmkx
    std::string cursor_off, cursor_on;  // civis, cnorm (or their common forms)
    // To the start of the row under the key labels (row 23), where the shell's prompt goes: row 24
    // where the terminal has it, else a new line that scrolls the screen up by one.
    std::string park_cursor;

    // The PC text mode this terminal shows: colour or monochrome.
    std::uint8_t text_mode() const { return shows_colour(caps) ? host::colour_text_mode : host::mono_text_mode; }

    // Reads the terminal on these descriptors, with TERM and the locale from the environment.
    static terminal_profile probe(int in_fd = 0, int out_fd = 1);
};

// The one line that says why the viewer cannot run on this terminal and what to do about it; empty
// when it can. TERM's bytes that are not printable ASCII are shown as '?', so the line cannot carry
// control sequences to the terminal it is written to.
std::string refusal_message(refusal why, std::string_view term);

// Whether a locale name (as in LANG) names the UTF-8 character set: "C.UTF-8", "en_GB.utf8@euro".
bool names_utf8(std::string_view locale);

// Whether the user's terminal speaks UTF-8, as the locale variables name its character set (the first
// set of LC_ALL, LC_CTYPE and LANG, as setlocale would take them).
bool locale_is_utf8();

// Whether a terminal name belongs to a family that speaks the xterm dialect (xterm*, *-256color,
// kitty, alacritty, foot, ghostty, wezterm, st, rxvt, konsole, vte, gnome, tmux, screen), so that
// the built-in profile may stand in when terminfo does not know the name.
bool speaks_xterm_dialect(std::string_view term);

// The built-in profile for such a terminal, by its name: cursor addressing and the relative moves,
// erasing characters with the background (not for GNU screen but its -bce names), repeating the last
// character (for the families that all do), 16 colours, SGR mouse reports and the usual xterm key
// strings.
terminal_profile xterm_dialect_profile(bool utf8, std::string_view term = "xterm");

}  // namespace platform::terminal
