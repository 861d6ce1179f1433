// The terminal profile read from terminfo on a real pseudo-terminal, the built-in profile for
// terminals the host has no entry for, and the built-in sequences run through a real emulator.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostile_terminfo.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_profile.h"
#include "temp_dir.h"
#include "viewer_screens.h"
#include "xterm_caps.h"

using platform::terminal::names_utf8;
using platform::terminal::refusal_message;
using platform::terminal::speaks_xterm_dialect;
using platform::terminal::terminal_profile;
using platform::terminal::xterm_dialect_profile;

namespace {

// A pseudo-terminal of the given size, and TERM set for the probe.
class probed_terminal {
public:
    probed_terminal(const char* term, int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty failed";
        if (term != nullptr) setenv("TERM", term, 1);
        else unsetenv("TERM");
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    ~probed_terminal() {
        close(master_);
        close(slave_);
    }
    probed_terminal(const probed_terminal&) = delete;
    probed_terminal& operator=(const probed_terminal&) = delete;
    terminal_profile probe() const { return terminal_profile::probe(slave_, slave_); }
    int slave() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

std::string key_string_for(const terminal_profile& profile, std::uint8_t scan) {
    for (const auto& key : profile.keys)
        if (key.key.extended && key.key.code == scan) return key.sequence;
    return "(none)";
}

// A folder for TERMINFO holding one entry, qlhelp-nocup, of a terminal that cannot address the cursor.
const std::string& entry_without_cursor_addressing() {
    static const std::string folder = [] {
        char name[] = "/tmp/qlhelp-terminfo-XXXXXX";
        if (mkdtemp(name) == nullptr) return std::string("/nonexistent");
        const std::string source = std::string(name) + "/nocup.src";
        if (FILE* f = std::fopen(source.c_str(), "w")) {
            std::fputs("qlhelp-nocup|a terminal without cursor addressing,\n\tcols#80, lines#24, cr=\\r, cud1=\\n,\n",
                       f);
            std::fclose(f);
        }
        const std::string command = "tic -o " + std::string(name) + " " + source + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "tic failed";
        return std::string(name);
    }();
    return folder;
}

}  // namespace

TEST(TerminalProfile, ReadsEveryCapabilityFromTerminfo) {
    probed_terminal terminal("xterm-256color");
    const terminal_profile profile = terminal.probe();
    ASSERT_TRUE(profile.usable());
    const auto& caps = profile.caps;
    EXPECT_EQ(caps.colors, 256);
    EXPECT_TRUE(caps.utf8);
    EXPECT_EQ(profile.text_mode(), 3);
    ASSERT_TRUE(caps.move_cursor && caps.column_address && caps.row_address && caps.cursor_forward &&
                caps.erase_chars && caps.repeat_char);
    // Arguments count from 0 and go in the order the presenter passes them.
    EXPECT_EQ(caps.move_cursor(4, 9), "\x1b[5;10H");
    EXPECT_EQ(caps.column_address(9), "\x1b[10G");
    EXPECT_EQ(caps.row_address(4), "\x1b[5d");
    EXPECT_EQ(caps.cursor_forward(3), "\x1b[3C");
    EXPECT_EQ(caps.cursor_right, "\x1b[C");
    EXPECT_EQ(caps.carriage_return, "\r");
    EXPECT_EQ(caps.cursor_down, "\n");
    EXPECT_TRUE(caps.back_color_erase);
    EXPECT_EQ(caps.erase_chars(7), "\x1b[7X");
    EXPECT_EQ(caps.clear_to_eol, "\x1b[K");
    EXPECT_EQ(caps.repeat_char('x', 5), "x\x1b[4b");
    EXPECT_NE(caps.acs_chars.find("qq"), std::string::npos);
    EXPECT_EQ(caps.enter_acs, "\x1b(0");
    EXPECT_EQ(caps.exit_acs, "\x1b(B");
    EXPECT_TRUE(profile.reports_mouse);
    EXPECT_EQ(key_string_for(profile, 72), "\x1bOA");
    EXPECT_EQ(key_string_for(profile, 59), "\x1bOP");
    EXPECT_EQ(profile.keypad_on, "\x1b[?1h\x1b=");
    EXPECT_EQ(profile.park_cursor, "\x1b[24;1H\n") << "under the key labels, on a new line";
}

TEST(TerminalProfile, ACapabilityTheEntryLacksStaysEmpty) {
    probed_terminal terminal("vt100");
    const terminal_profile profile = terminal.probe();
    ASSERT_TRUE(profile.usable());
    const auto& caps = profile.caps;
    EXPECT_LT(caps.colors, 8);
    EXPECT_EQ(profile.text_mode(), 7) << "no colours: the monochrome adapter";
    EXPECT_FALSE(caps.column_address);
    EXPECT_FALSE(caps.row_address);
    EXPECT_FALSE(caps.erase_chars);
    EXPECT_FALSE(caps.repeat_char);
    EXPECT_FALSE(caps.back_color_erase);
    EXPECT_EQ(caps.move_cursor(0, 0), "\x1b[1;1H") << "padding is stripped";
}

TEST(TerminalProfile, CapabilitiesThatAskForStringsAreNotUsed) {
    const testing_pc::temp_dir folder;
    ASSERT_TRUE(testing_pc::compile_hostile_terminfo(folder.path() / "terminfo")) << "tic failed";
    setenv("TERMINFO", (folder.path() / "terminfo").c_str(), 1);
    probed_terminal terminal(testing_pc::hostile_terminfo_name);
    const terminal_profile profile = terminal.probe();
    unsetenv("TERMINFO");
    ASSERT_TRUE(profile.usable());
    const auto& caps = profile.caps;
    EXPECT_EQ(caps.colors, 256) << "the rest of the entry is read as ever";
    EXPECT_EQ(key_string_for(profile, 72), "\x1bOA");
    EXPECT_FALSE(caps.move_cursor) << "the presenter's common form stands in";
    EXPECT_FALSE(caps.column_address);
    EXPECT_FALSE(caps.row_address);
    EXPECT_FALSE(caps.cursor_forward);
    EXPECT_FALSE(caps.erase_chars);
    EXPECT_FALSE(caps.repeat_char);
    for (const std::string* plain :
         {&caps.cursor_right, &caps.carriage_return, &caps.cursor_down, &caps.clear_to_eol, &caps.enter_acs,
          &caps.exit_acs, &profile.enable_acs, &profile.keypad_on, &profile.keypad_off})
        EXPECT_EQ(*plain, "");
    EXPECT_EQ(profile.cursor_off, "\x1b[?25l");
    EXPECT_EQ(profile.cursor_on, "\x1b[?25h");
    EXPECT_EQ(profile.park_cursor, "\x1b[24;1H\n");
}

TEST(TerminalProfile, ColoursDecideTheTextMode) {
    struct row {
        const char* term;
        int colors;
        int mode;
    };
    for (const row& r : {row{"xterm", 8, 3}, row{"xterm-mono", 0, 7}, row{"xterm-256color", 256, 3}}) {
        probed_terminal terminal(r.term);
        const terminal_profile profile = terminal.probe();
        ASSERT_TRUE(profile.usable()) << r.term;
        EXPECT_EQ(std::max(profile.caps.colors, 0), r.colors) << r.term;
        EXPECT_EQ(profile.text_mode(), r.mode) << r.term;
    }
}

TEST(TerminalProfile, RefusesWhatTheViewerCannotRunOnAndSaysWhy) {
    using platform::terminal::refusal;
    struct row {
        const char* term;
        refusal why;
        const char* said;  // in the message
    };
    const row rows[] = {
        {"dumb", refusal::dumb, "the terminal \"dumb\" cannot place text"},
        {"no-such-terminal", refusal::unknown,
         "qlhelp: the terminal \"no-such-terminal\" is unknown here; install its terminfo entry (package "
         "ncurses-term) or run with TERM=xterm-256color"},
        {nullptr, refusal::no_term, "TERM is not set"},
        {"", refusal::no_term, "TERM is not set"},
        {"qlhelp-nocup", refusal::no_addressing, "\"qlhelp-nocup\" cannot move the cursor"},
    };
    for (const row& r : rows) {
        probed_terminal terminal(r.term);
        setenv("TERMINFO", entry_without_cursor_addressing().c_str(), 1);
        const terminal_profile profile = terminal.probe();
        unsetenv("TERMINFO");
        EXPECT_EQ(profile.refused, r.why) << (r.term ? r.term : "unset");
        const std::string message = refusal_message(profile.refused, profile.term);
        EXPECT_NE(message.find(r.said), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line, ended by the caller";
    }
    EXPECT_EQ(terminal_profile::probe(-1, 1).refused, refusal::output_not_a_terminal) << "nothing can be shown";
    probed_terminal terminal("xterm");
    EXPECT_EQ(terminal_profile::probe(-1, terminal.slave()).refused, refusal::input_not_a_terminal);
    EXPECT_EQ(refusal_message(refusal::output_not_a_terminal, "xterm")
                  .rfind("qlhelp: standard output is not a "
                         "terminal",
                         0),
              0u);
    // A window too small is no refusal: the viewer waits for it.
    probed_terminal small("xterm", 40, 12);
    EXPECT_TRUE(small.probe().usable());
    EXPECT_EQ(refusal_message(refusal::none, "xterm"), "");
}

TEST(TerminalProfile, TheNameInARefusalCarriesNoControlSequence) {
    const std::string message = platform::terminal::refusal_message(platform::terminal::refusal::unknown,
                                                                    "evil\x1b]0;owned\x07\n" + std::string(100, 'x'));
    for (const char c : message) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<int>(c);
    EXPECT_NE(message.find("\"evil?]0;owned??xxx"), std::string::npos) << message;
    EXPECT_LT(message.size(), 200u) << "a long name is cut";
}

TEST(TerminalProfile, AnUnknownTerminalOfTheXtermDialectGetsTheBuiltInProfile) {
    probed_terminal terminal("xterm-qlhelp-unknown");
    const terminal_profile profile = terminal.probe();
    ASSERT_TRUE(profile.usable());
    EXPECT_EQ(profile.caps.colors, 16);
    EXPECT_TRUE(profile.reports_mouse);
    EXPECT_TRUE(profile.caps.back_color_erase) << "an xterm by its name";
    EXPECT_TRUE(profile.caps.repeat_char);
    EXPECT_TRUE(profile.caps.erase_chars);
    EXPECT_TRUE(profile.caps.row_address);
    EXPECT_EQ(key_string_for(profile, 80), "\x1bOB");
    EXPECT_EQ(key_string_for(profile, 134), "\x1b[24~");
}

TEST(TerminalProfile, FamiliesOfTheXtermDialect) {
    for (const char* name : {"xterm",
                             "xterm-kitty",
                             "xterm-ghostty",
                             "xterm-direct",
                             "kitty",
                             "alacritty",
                             "foot",
                             "foot-extra",
                             "ghostty",
                             "wezterm",
                             "st",
                             "st-256color",
                             "rxvt",
                             "rxvt-unicode-256color",
                             "konsole",
                             "konsole-direct",
                             "vte",
                             "vte-256color",
                             "gnome",
                             "gnome-256color",
                             "tmux",
                             "tmux-256color",
                             "screen",
                             "screen.xterm-256color",
                             "screen-256color-bce",
                             "putty-256color"})
        EXPECT_TRUE(speaks_xterm_dialect(name)) << name;
    for (const char* name : {"", "dumb", "linux", "vt100", "vt220", "ansi", "cons25", "sun", "stterm-x", "footx",
                             "tmuxx", "screenish", "256color", "no-such-terminal"})
        EXPECT_FALSE(speaks_xterm_dialect(name)) << name;
}

TEST(TerminalProfile, LocaleNamesThatMeanUtf8) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "de_DE.utf8@euro", "sv_SE.Utf-8"})
        EXPECT_TRUE(names_utf8(name)) << name;
    for (const char* name : {"", "C", "POSIX", "en_US", "en_US.ISO-8859-1", "ja_JP.eucJP", "en_US@utf8", "C.UTF-16"})
        EXPECT_FALSE(names_utf8(name)) << name;
}

// The built-in sequences do in a real emulator what their names say.
TEST(TerminalProfile, BuiltInSequencesWorkInARealTerminal) {
    const terminal_profile profile = xterm_dialect_profile(true);
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const auto feed = [&](const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); };
    const auto cursor = [&] {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos;
    };
    feed(profile.caps.move_cursor(24, 79));
    EXPECT_EQ(cursor().row, 24);
    EXPECT_EQ(cursor().col, 79);
    feed(profile.caps.move_cursor(3, 10) + profile.caps.cursor_forward(5) + profile.caps.cursor_right);
    EXPECT_EQ(cursor().col, 16);
    feed(profile.caps.carriage_return);
    EXPECT_EQ(cursor().col, 0);
    feed("abc" + profile.caps.move_cursor(3, 1) + profile.caps.clear_to_eol);
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{3, 0}, &cell);
    EXPECT_EQ(cell.chars[0], U'a');
    vterm_screen_get_cell(screen, VTermPos{3, 1}, &cell);
    EXPECT_EQ(cell.chars[0], 0u) << "erased to the end of the row";
    feed(profile.caps.row_address(9) + profile.caps.column_address(20));
    EXPECT_EQ(cursor().row, 9);
    EXPECT_EQ(cursor().col, 20);
    feed(profile.caps.cursor_down);
    EXPECT_EQ(cursor().row, 10);
    // "q" then three more, and two of them erased again.
    feed(profile.caps.move_cursor(5, 0) + profile.caps.repeat_char('q', 4) + profile.caps.move_cursor(5, 1) +
         profile.caps.erase_chars(2));
    EXPECT_EQ(cursor().col, 1) << "an erase leaves the cursor where it was";
    std::u32string row5;
    for (int column = 0; column < 5; ++column) {
        vterm_screen_get_cell(screen, VTermPos{5, column}, &cell);
        row5 += cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    }
    EXPECT_EQ(row5, U"q  q ");
    feed(profile.park_cursor);
    EXPECT_EQ(cursor().row, 24);
    EXPECT_EQ(cursor().col, 0);
    vterm_free(vt);
}

// Erasing with the background and repeating are used where every member of the family has them.
TEST(TerminalProfile, TheBuiltInProfileErasesAndRepeatsWhereTheFamilyDoes) {
    // clang-format off
    const struct { const char* term; bool erases; bool repeats; } table[] = {
        {"xterm-kitty", true, true},    {"xterm-unknown", true, true}, {"tmux-256color", true, true},
        {"foot-extra", true, true},     {"st-256color", true, true},   {"alacritty", true, true},
        {"rxvt-unicode", true, false},  {"konsole-16color", true, false},
        {"putty-256color", true, false},
        {"screen", false, false},       {"screen.xterm-256color", false, false},
        {"screen-256color-bce", true, false},
    };
    // clang-format on
    for (const auto& row : table) {
        const terminal_profile profile = xterm_dialect_profile(true, row.term);
        EXPECT_EQ(profile.caps.back_color_erase, row.erases) << row.term;
        EXPECT_TRUE(profile.caps.erase_chars) << row.term;
        EXPECT_EQ(static_cast<bool>(profile.caps.repeat_char), row.repeats) << row.term;
    }
}

// Where terminfo lacks the entry of an xterm, the viewer's screens cost about what they cost with it.
TEST(TerminalProfile, TheBuiltInProfileSendsAboutWhatTerminfoDoes) {
    using platform::terminal::presenter;
    using platform::terminal::terminal_caps;
    const std::vector<testing_pc::screen_frame> frames = testing_pc::viewer_frames(18);
    const auto bytes = [&](terminal_caps caps) {
        caps.line_feed = terminal_caps::line_feed_output::with_carriage_return;  // a pty's own setting
        presenter p(caps);
        p.set_terminal_size(80, 25);
        std::size_t total = 0;
        for (const testing_pc::screen_frame& frame : frames) {
            std::string out;
            p.render(frame.cells, frame.written, {}, out);
            total += out.size();
        }
        return static_cast<double>(total);
    };
    const double terminfo = bytes(testing_pc::xterm_256color_caps());
    const double built_in = bytes(xterm_dialect_profile(true, "xterm-unknown").caps);
    EXPECT_LE(built_in, 1.05 * terminfo) << built_in << " B against " << terminfo << " B";
}
