#include "platform/terminal/terminal_profile.h"

#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/terminal/presenter.h"
#include "platform/terminal/terminfo_entry.h"
#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

namespace common {
constexpr std::string_view cursor_hidden = "\x1b[?25l";
constexpr std::string_view cursor_shown = "\x1b[?25h";
}  // namespace common

namespace scan = host::scan;

struct terminfo_key {
    terminfo::string capability;
    std::uint8_t scan;
    std::string_view xterm;  // what xterm sends in application mode, for the built-in profile
};
// clang-format off
constexpr std::array<terminfo_key, 22> terminfo_keys = {{
    {terminfo::string::kcuu1, scan::up, "\x1bOA"},       {terminfo::string::kcud1, scan::down, "\x1bOB"},      {terminfo::string::kcub1, scan::left, "\x1bOD"},
    {terminfo::string::kcuf1, scan::right, "\x1bOC"},    {terminfo::string::khome, scan::home, "\x1bOH"},      {terminfo::string::kend, scan::end, "\x1bOF"},
    {terminfo::string::kpp, scan::page_up, "\x1b[5~"},   {terminfo::string::knp, scan::page_down, "\x1b[6~"},  {terminfo::string::kich1, scan::insert, "\x1b[2~"},
    {terminfo::string::kdch1, scan::del, "\x1b[3~"},     {terminfo::string::kf1, scan::f1, "\x1bOP"},          {terminfo::string::kf2, scan::f1 + 1, "\x1bOQ"},
    {terminfo::string::kf3, scan::f1 + 2, "\x1bOR"},     {terminfo::string::kf4, scan::f1 + 3, "\x1bOS"},      {terminfo::string::kf5, scan::f1 + 4, "\x1b[15~"},
    {terminfo::string::kf6, scan::f1 + 5, "\x1b[17~"},   {terminfo::string::kf7, scan::f1 + 6, "\x1b[18~"},    {terminfo::string::kf8, scan::f1 + 7, "\x1b[19~"},
    {terminfo::string::kf9, scan::f1 + 8, "\x1b[20~"},   {terminfo::string::kf10, scan::f1 + 9, "\x1b[21~"},   {terminfo::string::kf11, scan::f11, "\x1b[23~"},
    {terminfo::string::kf12, scan::f12, "\x1b[24~"},
}};
// clang-format on

// Terms that are known not to report the mouse when their entry does not say so either.
constexpr std::array<std::string_view, 2> terms_without_mouse = {"dumb", "linux"};

// The first word of a terminal name (before '-' or '.') that makes it one of the xterm dialect's.
constexpr std::array<std::string_view, 13> dialect_families = {"kitty", "alacritty", "foot",    "ghostty", "wezterm",
                                                               "st",    "rxvt",      "konsole", "vte",     "gnome",
                                                               "tmux",  "screen",    "xterm"};

// Raw mode leaves the tty's output processing as the user had it, so what a line feed does on the
// way out is read from there: the presenter may then go down a row without a carriage return.
terminal_caps::line_feed_output line_feed_of(int fd) {
    using output = terminal_caps::line_feed_output;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return output::unknown;
    const tcflag_t flags = settings.c_oflag;
    if ((flags & OPOST) == 0) return output::as_is;
    if ((flags & OCRNL) != 0) return output::unknown;  // its carriage returns would come out as line feeds
    if ((flags & ONLCR) != 0) return output::with_carriage_return;
    if ((flags & ONLRET) == 0) return output::as_is;
    return output::unknown;
}

std::string_view term_name() {
    const char* term = std::getenv("TERM");
    return term == nullptr ? std::string_view() : std::string_view(term);
}

bool term_reports_mouse(std::string_view term) {
    return !term.empty() &&
           std::find(terms_without_mouse.begin(), terms_without_mouse.end(), term) == terms_without_mouse.end();
}

// The common forms, for the built-in profile and where an entry's own cannot be used.
constexpr std::string_view csi_cursor_to = "\x1b[%i%p1%d;%p2%dH";
constexpr std::string_view csi_cursor_forward = "\x1b[%p1%dC";

// A parameterised capability, parsed once here; empty when terminfo lacks it, or when it asks for
// anything but the numbers it is given (a string there would be read from a number).
capability_template parameterised(terminfo::string capability, int parameters) {
    const std::optional<std::string> value = terminfo::text(capability);
    if (!value) return {};
    return capability_template::of(*value, parameters);
}

// A capability sent as it stands; none when it asks for parameters, which it is never given.
std::optional<std::string> plain(terminfo::string capability) {
    std::optional<std::string> value = terminfo::text(capability);
    if (value && capability_template::asks_for_parameters(*value)) return std::nullopt;
    return value;
}

// The last row the viewer writes (the key labels), then a line feed: on a terminal of 25 rows or
// more it only moves to row 24; on one of 24 it scrolls the screen up by one. The feed is written
// after the terminal's own settings are back, whose output processing adds the carriage return
// where it would; the move has already put the cursor in column 0 either way.
std::string park_after(std::string move_to_labels) { return move_to_labels + '\n'; }

terminal_profile from_terminfo(bool utf8, std::string_view term) {
    terminal_profile profile;
    terminal_caps& caps = profile.caps;
    caps.colors = std::max(0, terminfo::colours());
    caps.utf8 = utf8;
    // A cup that cannot be used leaves the common form, which the presenter falls back on.
    caps.move_cursor = parameterised(terminfo::string::cup, 2);
    caps.column_address = parameterised(terminfo::string::hpa, 1);
    caps.row_address = parameterised(terminfo::string::vpa, 1);
    caps.cursor_forward = parameterised(terminfo::string::cuf, 1);
    caps.cursor_right = plain(terminfo::string::cuf1).value_or("");
    caps.carriage_return = plain(terminfo::string::cr).value_or("");
    caps.cursor_down = plain(terminfo::string::cud1).value_or("");
    caps.back_color_erase = terminfo::back_colour_erase();
    caps.erase_chars = parameterised(terminfo::string::ech, 1);
    caps.clear_to_eol = plain(terminfo::string::el).value_or("");
    caps.repeat_char = parameterised(terminfo::string::rep, 2);
    caps.acs_chars = terminfo::text(terminfo::string::acsc).value_or("");
    caps.enter_acs = plain(terminfo::string::smacs).value_or("");
    caps.exit_acs = plain(terminfo::string::rmacs).value_or("");

    for (const terminfo_key& key : terminfo_keys)
        if (std::optional<std::string> sequence = terminfo::text(key.capability))
            profile.keys.push_back({std::move(*sequence), pc_key{true, key.scan}});
    profile.reports_mouse = terminfo::text(terminfo::string::kmous).has_value() || term_reports_mouse(term);
    const int entry_columns = terminfo::columns_of_entry();
    const int entry_lines = terminfo::lines_of_entry();
    if (entry_columns > 0 && entry_lines > 0) {
        profile.assumed_columns = entry_columns;
        profile.assumed_rows = entry_lines;
    }
    profile.enable_acs = plain(terminfo::string::enacs).value_or("");
    profile.keypad_on = plain(terminfo::string::smkx).value_or("");
    profile.keypad_off = plain(terminfo::string::rmkx).value_or("");
    profile.cursor_off = plain(terminfo::string::civis).value_or(std::string(common::cursor_hidden));
    profile.cursor_on = plain(terminfo::string::cnorm).value_or(std::string(common::cursor_shown));
    const capability_template& cup = caps.move_cursor ? caps.move_cursor : capability_template::of(csi_cursor_to, 2);
    profile.park_cursor = park_after(cup(screen_rows - 2, 0));
    return profile;
}

}  // namespace

namespace {

std::string_view family_of(std::string_view term) { return term.substr(0, term.find_first_of("-.")); }

// Families whose members all repeat the last character (REP); rxvt, konsole and screen, and names
// known only by their -256color suffix, may not.
constexpr std::array<std::string_view, 10> repeating_families = {"kitty", "alacritty", "foot",  "ghostty", "wezterm",
                                                                 "st",    "vte",       "gnome", "tmux",    "xterm"};

}  // namespace

bool speaks_xterm_dialect(std::string_view term) {
    const std::string_view first = family_of(term);
    if (first.starts_with("xterm")) return true;
    if (std::find(dialect_families.begin(), dialect_families.end(), first) != dialect_families.end()) return true;
    return term.ends_with("-256color");
}

terminal_profile xterm_dialect_profile(bool utf8, std::string_view term) {
    terminal_profile profile;
    profile.reports_mouse = true;
    terminal_caps& caps = profile.caps;
    caps.colors = 16;
    caps.utf8 = utf8;
    caps.move_cursor = capability_template::of(csi_cursor_to, 2);
    caps.column_address = capability_template::of("\x1b[%i%p1%dG", 1);
    caps.row_address = capability_template::of("\x1b[%i%p1%dd", 1);
    caps.cursor_forward = capability_template::of(csi_cursor_forward, 1);
    caps.cursor_right = "\x1b[C";
    // Assigned as characters: GCC 12 at -O3 takes a one-byte string copy for an overlapping one.
    caps.carriage_return = '\r';
    caps.cursor_down = '\n';
    caps.clear_to_eol = "\x1b[K";
    caps.erase_chars = capability_template::of("\x1b[%p1%dX", 1);
    // GNU screen erases with the current background only where it is told to (its -bce entries).
    const std::string_view family = family_of(term);
    caps.back_color_erase = family != "screen" || term.ends_with("-bce");
    if (family.starts_with("xterm") ||
        std::find(repeating_families.begin(), repeating_families.end(), family) != repeating_families.end())
        caps.repeat_char = capability_template::of("%p1%c\x1b[%p2%{1}%-%db", 2);
    caps.acs_chars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enter_acs = "\x1b(0";
    caps.exit_acs = "\x1b(B";
    for (const terminfo_key& key : terminfo_keys)
        profile.keys.push_back({std::string(key.xterm), pc_key{true, key.scan}});
    profile.keypad_on = "\x1b[?1h\x1b=";
    profile.keypad_off = "\x1b[?1l\x1b>";
    profile.cursor_off = std::string(common::cursor_hidden);
    profile.cursor_on = std::string(common::cursor_shown);
    profile.park_cursor = park_after(caps.move_cursor(screen_rows - 2, 0));
    return profile;
}

bool names_utf8(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string codeset;
    for (const char c : locale.substr(dot + 1, locale.find('@', dot) - dot - 1))
        if (c != '-' && c != '_') codeset.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return codeset == "utf8";
}

// Read from the names alone: loading the locale itself costs start-up time and memory, and tells
// nothing more about the terminal.
bool locale_is_utf8() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* locale = std::getenv(variable);
        if (locale != nullptr && *locale != '\0') return names_utf8(locale);
    }
    return false;
}

namespace {

terminal_profile refused_for(refusal why, std::string_view term) {
    terminal_profile profile;
    profile.refused = why;
    profile.term = std::string(term);
    return profile;
}

}  // namespace

terminal_profile terminal_profile::probe(int in_fd, int out_fd) {
    const std::string_view term = term_name();
    if (!tty::is_terminal(out_fd)) return refused_for(refusal::output_not_a_terminal, term);
    if (!tty::is_terminal(in_fd)) return refused_for(refusal::input_not_a_terminal, term);
    if (term.empty()) return refused_for(refusal::no_term, term);
    if (term == "dumb") return refused_for(refusal::dumb, term);
    terminal_profile profile;
    switch (terminfo::load(out_fd)) {
        case terminfo::entry::not_found:
            // Common over SSH: the host lacks the entry of the terminal the user sits at.
            if (!speaks_xterm_dialect(term)) return refused_for(refusal::unknown, term);
            profile = xterm_dialect_profile(locale_is_utf8(), term);
            break;
        case terminfo::entry::hardcopy: return refused_for(refusal::no_addressing, term);
        case terminfo::entry::found: {
            if (!terminfo::text(terminfo::string::cup)) return refused_for(refusal::no_addressing, term);
            profile = from_terminfo(locale_is_utf8(), term);
            break;
        }
    }
    profile.term = std::string(term);
    profile.caps.line_feed = line_feed_of(out_fd);
    return profile;
}

std::string refusal_message(refusal why, std::string_view term) {
    std::string shown;
    for (const char c : term.substr(0, 64)) shown.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
    if (term.size() > 64) shown += "...";
    const std::string quoted = "\"" + shown + "\"";
    switch (why) {
        case refusal::none:
        case refusal::no_raw_mode: return {};
        case refusal::output_not_a_terminal:
            return "qlhelp: standard output is not a terminal; run it in a terminal window, without a pipe or "
                   "redirection (qlhelp --text writes the help as plain text)";
        case refusal::input_not_a_terminal:
            return "qlhelp: standard input is not a terminal; run it in a terminal window without redirecting its "
                   "input (over SSH: ssh -t)";
        case refusal::no_term:
            return "qlhelp: TERM is not set; set it to your terminal's name, for example TERM=xterm-256color";
        case refusal::dumb:
            return "qlhelp: the terminal \"dumb\" cannot place text on the screen; run it in a terminal emulator, "
                   "or with TERM=xterm-256color if yours is one (qlhelp --text writes the help as plain text)";
        case refusal::unknown:
            return "qlhelp: the terminal " + quoted +
                   " is unknown here; install its terminfo entry (package ncurses-term) or run with "
                   "TERM=xterm-256color";
        case refusal::no_addressing:
            return "qlhelp: the terminal " + quoted +
                   " cannot move the cursor; run it in a terminal emulator, with TERM set to its name";
    }
    return {};
}

}  // namespace platform::terminal
