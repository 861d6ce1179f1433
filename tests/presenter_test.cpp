// The presenter against a real terminal emulator: the bytes render() writes are fed into libvterm and
// every cell's character and colours are read back.
#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/terminal/cp437.h"

namespace platform::terminal {
namespace {

using cell_array = std::array<std::uint16_t, screen_cells>;
using written_array = std::array<std::uint8_t, screen_cells>;

constexpr std::uint16_t word(int character, int attribute) {
    return static_cast<std::uint16_t>((character & 0xFF) | (attribute & 0xFF) << 8);
}
constexpr std::size_t at(int row, int column) { return static_cast<std::size_t>(row * screen_columns + column); }

// ---------------------------------------------------------------------------------------------
// Terminal configurations.

// xterm's terminfo entry: acsc, smacs, rmacs.
constexpr std::string_view xterm_acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

terminal_caps utf8_caps(int colors = 256) {
    terminal_caps caps;
    caps.colors = colors;
    caps.utf8 = true;
    return caps;
}

terminal_caps latin_caps_with_acs(int colors = 256) {
    terminal_caps caps;
    caps.colors = colors;
    caps.utf8 = false;
    caps.acs_chars = std::string(xterm_acsc);
    caps.enter_acs = "\x1b(0";
    caps.exit_acs = "\x1b(B";
    return caps;
}

terminal_caps latin_caps_without_acs(int colors = 256) {
    terminal_caps caps;
    caps.colors = colors;
    caps.utf8 = false;
    return caps;
}

// ---------------------------------------------------------------------------------------------
// A libvterm screen that takes our bytes.

struct vterm_deleter {
    void operator()(VTerm* vt) const { vterm_free(vt); }
};

class terminal {
public:
    explicit terminal(bool utf8, int rows = screen_rows, int columns = screen_columns)
        : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_.get(), utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    // As the back-end runs it: writing the last cell of a row never moves on.
    void autowrap_off() { feed("\x1b[?7l"); }

    void feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }

    // What was on the screen before the program: text in its own colours, the cursor somewhere
    // and an odd pen left behind.
    void prefill() {
        std::string bytes = "\x1b[0;35;42m";
        for (int row = 0; row < screen_rows; ++row) {
            bytes += "\x1b[" + std::to_string(row + 1) + ";1H";
            for (int column = 0; column < screen_columns; ++column) bytes += prefill_char(row, column);
        }
        bytes += "\x1b[1;4;7;31;46m\x1b[12;40H";
        feed(bytes);
    }
    static char prefill_char(int row, int column) { return static_cast<char>('a' + (row * 3 + column) % 26); }

private:
    std::unique_ptr<VTerm, vterm_deleter> vt_;
    VTermScreen* screen_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// What a cell should look like, worked out here independently of the presenter.

enum class mode { colour16, colour8, mono };

mode mode_of(const terminal_caps& caps) {
    if (caps.colors < 8) return mode::mono;
    return caps.colors < 16 ? mode::colour8 : mode::colour16;
}

struct look {
    char32_t character = U' ';
    int fg = -1;  // indexed colour, -1: the terminal's default
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
};

std::string describe(const look& l) {
    std::ostringstream s;
    s << "U+" << std::hex << static_cast<std::uint32_t>(l.character) << std::dec << " fg " << l.fg << " bg "
      << l.bg << (l.bold ? " bold" : "") << (l.underline ? " underline" : "") << (l.reverse ? " reverse" : "");
    return s.str();
}

bool operator==(const look& a, const look& b) {
    return a.character == b.character && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
           a.underline == b.underline && a.reverse == b.reverse;
}

// The Unicode character the VT100 line-drawing glyph named by an acsc key shows as.
char32_t line_drawing_unicode(char name) {
    switch (name) {
        case 'j': return U'┘';
        case 'k': return U'┐';
        case 'l': return U'┌';
        case 'm': return U'└';
        case 'n': return U'┼';
        case 'q': return U'─';
        case 't': return U'├';
        case 'u': return U'┤';
        case 'v': return U'┴';
        case 'w': return U'┬';
        case 'x': return U'│';
        default: return U'?';
    }
}

char32_t expected_character(int code, const terminal_caps& caps) {
    if (caps.utf8) return cp437_unicode[static_cast<std::size_t>(code)];
    const char name = cp437_acs[static_cast<std::size_t>(code)];
    if (name != 0 && !caps.enter_acs.empty()) return line_drawing_unicode(name);
    return static_cast<unsigned char>(cp437_ascii[static_cast<std::size_t>(code)]);
}

look expected_look(std::uint16_t w, const terminal_caps& caps) {
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int code = w & 0xFF;
    const int attr = w >> 8;
    look l;
    l.character = expected_character(code, caps);
    switch (mode_of(caps)) {
        case mode::colour16:
            l.fg = ansi[attr & 7] + ((attr & 8) != 0 ? 8 : 0);
            l.bg = ansi[(attr >> 4) & 7] + ((attr & 0x80) != 0 ? 8 : 0);
            break;
        case mode::colour8:
            l.fg = ansi[attr & 7];
            l.bold = (attr & 8) != 0;
            l.bg = ansi[(attr >> 4) & 7];
            break;
        case mode::mono:
            if ((attr & 0x77) == 0) {
                l.character = U' ';
                break;
            }
            l.reverse = (attr & 0x77) == 0x70;
            l.underline = (attr & 7) == 1;
            l.bold = (attr & 8) != 0;
            break;
    }
    return l;
}

look prefill_look(int row, int column) {
    look l;
    l.character = static_cast<char32_t>(terminal::prefill_char(row, column));
    l.fg = 5;
    l.bg = 2;
    return l;
}

int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // direct colour: not expected
}

look seen_look(const terminal& t, int row, int column) {
    const VTermScreenCell c = t.cell(row, column);
    look l;
    l.character = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    l.fg = colour_index(c.fg, true);
    l.bg = colour_index(c.bg, false);
    l.bold = c.attrs.bold != 0;
    l.underline = c.attrs.underline != 0;
    l.reverse = c.attrs.reverse != 0;
    return l;
}

// Every cell of the 80x25 screen: the written ones as `shown` says, the others as the prefill left them.
::testing::AssertionResult screen_matches(const terminal& t, const cell_array& shown, const written_array& written,
                                          const terminal_caps& caps, bool prefilled = true) {
    int failures = 0;
    std::ostringstream message;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            look want;
            if (written[at(row, column)] != 0)
                want = expected_look(shown[at(row, column)], caps);
            else if (prefilled)
                want = prefill_look(row, column);
            else
                continue;
            const look got = seen_look(t, row, column);
            if (!(got == want) && ++failures <= 10)
                message << "\n  cell (" << row << "," << column << ") word " << std::hex << shown[at(row, column)]
                        << std::dec << ": want " << describe(want) << ", got " << describe(got);
        }
    }
    if (failures == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures << " cells differ:" << message.str();
}

cell_array varied_cells() {
    cell_array cells{};
    for (int i = 0; i < screen_cells; ++i)
        cells[static_cast<std::size_t>(i)] = word(i % 256, (i * 7 + i / 80 * 13) % 256);
    return cells;
}

written_array all_written() {
    written_array w;
    w.fill(1);
    return w;
}

// The pointer with the mouse driver's usual look: colours inverted, character kept.
text_pointer pointer_at(int column, int row) {
    text_pointer p;
    p.visible = true;
    p.column = column;
    p.row = row;
    p.screen_mask = 0x77FF;
    p.cursor_mask = 0x7700;
    return p;
}

// The control sequences in `bytes`: CSI ... final, ESC ( x, ESC ) x. `text` receives every other byte.
struct scanned {
    int csi_sgr = 0;       // CSI ... m
    int csi_position = 0;  // CSI ... H
    int csi_forward = 0;   // CSI ... C
    int other_escapes = 0;
    int bare_controls = 0;  // a C0 byte or DEL outside an escape sequence
    std::string text;
};

scanned scan(std::string_view bytes) {
    scanned s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
                   static_cast<unsigned char>(bytes[j]) <= 0x3F)
                ++j;
            const char final = j < bytes.size() ? bytes[j] : '\0';
            if (final == 'm')
                ++s.csi_sgr;
            else if (final == 'H')
                ++s.csi_position;
            else if (final == 'C')
                ++s.csi_forward;
            else
                ++s.other_escapes;
            i = j;
        } else if (b == 0x1B && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
            ++s.other_escapes;
            i += 2;
        } else if (b < 0x20 || b == 0x7F) {
            ++s.bare_controls;
        } else {
            s.text.push_back(bytes[i]);
        }
    }
    return s;
}

// Decodes UTF-8 text; false when it is malformed.
bool decode_utf8(std::string_view text, std::u32string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
        char32_t c = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cont & 0xC0) != 0x80) return false;
            c = c << 6 | (cont & 0x3F);
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Characters and colours.

TEST(Presenter, FullScreenOfEveryCharacterAndAttributeComesBack) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    const written_array written = all_written();
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

TEST(Presenter, GlyphsOfTheControlCodesAndTheBlanks) {
    presenter p(utf8_caps());
    terminal t(true);
    cell_array cells{};
    written_array written{};
    // clang-format off
    const struct { int code; char32_t shown; } table[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x10, U'►'}, {0x18, U'↑'},
        {0x1B, U'←'}, {0x1F, U'▼'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0xB0, U'░'}, {0xC9, U'╔'}, {0xCD, U'═'},
        {0xDB, U'█'}, {0xE0, U'α'}, {0xE3, U'π'}, {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, U' '},
    };
    // clang-format on
    int column = 0;
    for (const auto& entry : table) {
        cells[at(3, column)] = word(entry.code, 0x07);
        written[at(3, column)] = 1;
        ++column;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    column = 0;
    for (const auto& entry : table) {
        EXPECT_EQ(seen_look(t, 3, column).character, entry.shown) << "code " << entry.code;
        ++column;
    }
}

// A row of cells, one per table entry in its attribute, and the bytes that showed them.
struct attribute_row {
    cell_array cells{};
    written_array written{};
    std::string out;
};

// Renders the character in each table entry's attribute along the row and feeds the bytes to the terminal.
template <typename Table>
attribute_row render_attribute_row(const terminal_caps& caps, terminal& t, const Table& table, int row = 0,
                                   char character = 'X') {
    presenter p(caps);
    attribute_row shown;
    int column = 0;
    for (const auto& entry : table) {
        shown.cells[at(row, column)] = word(character, entry.attr);
        shown.written[at(row, column)] = 1;
        ++column;
    }
    p.render(shown.cells, shown.written, text_pointer{}, shown.out);
    t.feed(shown.out);
    return shown;
}

TEST(Presenter, ColoursFollowTheAnsiOrderWithBrightAsNinetyAndHundred) {
    // clang-format off
    const struct { int attr; int fg; int bg; } table[] = {
        {0x07, 7, 0}, {0x1F, 15, 4}, {0x4E, 11, 1}, {0x30, 0, 6}, {0x25, 5, 2}, {0x6A, 10, 3},
        {0x09, 12, 0}, {0x0C, 9, 0}, {0x08, 8, 0},
        // Bit 7: a bright background, never blink.
        {0x87, 7, 8}, {0xF0, 0, 15}, {0x9E, 11, 12}, {0xC1, 4, 9},
    };
    // clang-format on
    terminal t(true);
    const std::string out = render_attribute_row(utf8_caps(16), t, table).out;
    EXPECT_EQ(out.find("\x1b[5"), std::string::npos) << "no blink";
    int column = 0;
    for (const auto& entry : table) {
        const VTermScreenCell c = t.cell(0, column++);
        EXPECT_EQ(colour_index(c.fg, true), entry.fg) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(colour_index(c.bg, false), entry.bg) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(c.attrs.bold, 0u);
        EXPECT_EQ(c.attrs.blink, 0u);
    }
}

TEST(Presenter, EightColoursShowABrightForegroundAsBoldAndABrightBackgroundAsItsColour) {
    // clang-format off
    const struct { int attr; int fg; bool bold; int bg; } table[] = {
        {0x07, 7, false, 0}, {0x0F, 7, true, 0}, {0x1E, 3, true, 4}, {0x9F, 7, true, 4},
        {0x70, 0, false, 7}, {0xF8, 0, true, 7}, {0x4A, 2, true, 1},
    };
    // clang-format on
    terminal t(true);
    const std::string out = render_attribute_row(utf8_caps(8), t, table).out;
    EXPECT_EQ(out.find("\x1b[0;9"), std::string::npos) << "no aixterm colours on 8 colours";
    int column = 0;
    for (const auto& entry : table) {
        const VTermScreenCell c = t.cell(0, column++);
        EXPECT_EQ(colour_index(c.fg, true), entry.fg) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(c.attrs.bold != 0, entry.bold) << "attr " << std::hex << entry.attr;
        EXPECT_EQ(colour_index(c.bg, false), entry.bg) << "attr " << std::hex << entry.attr;
    }
}

TEST(Presenter, MonochromeFollowsTheMonochromeAdapter) {
    // clang-format off
    const struct { int attr; bool reverse; bool underline; bool bold; bool blank; } table[] = {
        //  attr   reverse underline bold   blank
        {0x07, false, false, false, false},
        {0x0F, false, false, true,  false},
        {0x70, true,  false, false, false},
        {0xF0, true,  false, false, false},
        {0x78, true,  false, true,  false},
        {0x00, false, false, false, true },
        {0x08, false, false, false, true },
        {0x80, false, false, false, true },
        {0x88, false, false, false, true },
        {0x01, false, true,  false, false},
        {0x09, false, true,  true,  false},
        {0x71, false, true,  false, false},
        {0x02, false, false, false, false},
        {0x17, false, false, false, false},
        {0x1A, false, false, true,  false},
    };
    // clang-format on
    const terminal_caps caps = utf8_caps(2);
    terminal t(true);
    t.prefill();
    const attribute_row shown = render_attribute_row(caps, t, table, 5, 'M');
    EXPECT_TRUE(screen_matches(t, shown.cells, shown.written, caps));
    int column = 0;
    for (const auto& entry : table) {
        const look l = seen_look(t, 5, column++);
        SCOPED_TRACE(testing::Message() << "attr " << std::hex << entry.attr);
        EXPECT_EQ(l.reverse, entry.reverse);
        EXPECT_EQ(l.underline, entry.underline);
        EXPECT_EQ(l.bold, entry.bold);
        EXPECT_EQ(l.character, entry.blank ? U' ' : U'M');
        EXPECT_EQ(l.fg, -1) << "no colours";
        EXPECT_EQ(l.bg, -1) << "no colours";
    }
}

// ---------------------------------------------------------------------------------------------
// Only the difference.

TEST(Presenter, SecondRenderWithNoChangeWritesNothing) {
    presenter p(utf8_caps());
    const cell_array cells = varied_cells();
    const written_array written = all_written();
    std::string out;
    p.render(cells, written, pointer_at(40, 12), out);
    EXPECT_FALSE(out.empty());
    out.clear();
    p.render(cells, written, pointer_at(40, 12), out);
    EXPECT_EQ(out, "");
}

TEST(Presenter, OneCellChangeWritesAFewBytes) {
    for (const terminal_caps& caps : {utf8_caps(), utf8_caps(8), utf8_caps(2), latin_caps_with_acs()}) {
        for (const auto& [row, column] : {std::pair{0, 0}, std::pair{24, 79}, std::pair{12, 40}, std::pair{7, 79}}) {
            SCOPED_TRACE(testing::Message() << "colors " << caps.colors << " utf8 " << caps.utf8 << " cell " << row
                                            << "," << column);
            presenter p(caps);
            terminal t(caps.utf8);
            t.autowrap_off();
            cell_array cells = varied_cells();
            const written_array written = all_written();
            std::string out;
            p.render(cells, written, text_pointer{}, out);
            t.feed(out);
            for (const std::uint16_t w : {word(0xC9, 0x1F), word('A', 0x1F), word(0x82, 0xCE)}) {
                cells[at(row, column)] = w;
                out.clear();
                p.render(cells, written, text_pointer{}, out);
                EXPECT_LT(out.size(), 32u);
                t.feed(out);
                EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
            }
        }
    }
}

TEST(Presenter, SgrOnlyWhereTheColourChanges) {
    presenter p(utf8_caps());
    cell_array cells{};
    for (auto& c : cells) c = word('x', 0x1F);
    std::string out;
    p.render(cells, all_written(), text_pointer{}, out);
    const scanned s = scan(out);
    EXPECT_EQ(s.csi_sgr, 1);
    EXPECT_EQ(s.csi_position, 25) << "one move a row";
    EXPECT_EQ(s.text.size(), static_cast<std::size_t>(screen_cells));
}

TEST(Presenter, EachRenderStartsWithAFullSgr) {
    presenter p(utf8_caps());
    cell_array cells{};
    for (auto& c : cells) c = word('x', 0x1F);
    std::string out;
    p.render(cells, all_written(), text_pointer{}, out);
    cells[at(3, 3)] = word('y', 0x1F);
    out.clear();
    p.render(cells, all_written(), text_pointer{}, out);
    EXPECT_EQ(out, "\x1b[4;4H\x1b[0;97;44my");
}

TEST(Presenter, SmallGapsOnARowAreCrossedCheaply) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    cell_array cells{};
    for (auto& c : cells) c = word('.', 0x07);
    const written_array written = all_written();
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);

    cells[at(3, 10)] = word('a', 0x07);
    cells[at(3, 12)] = word('b', 0x07);
    cells[at(3, 30)] = word('c', 0x07);
    cells[at(3, 32)] = word(0xC4, 0x07);
    cells[at(3, 34)] = word(0xC4, 0x07);
    out.clear();
    p.render(cells, written, text_pointer{}, out);
    // One move, then the one-cell gaps re-sent as they are, the long one skipped with CSI C.
    EXPECT_EQ(out, "\x1b[4;11H\x1b[0;37;40ma.b\x1b[17Cc.\u2500.\u2500");
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
}

TEST(Presenter, UnwrittenCellsKeepWhatTheTerminalShowed) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    written_array written{};
    // The viewer's rows 0..23, but not a block in the middle and never the last row.
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < screen_columns; ++column)
            written[at(row, column)] = (row >= 8 && row < 12 && column >= 20 && column < 30) ? 0 : 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

TEST(Presenter, CursorMovesGoThroughTerminfoWhenGiven) {
    terminal_caps caps = utf8_caps();
    int calls = 0;
    caps.move_cursor = [&calls](int row, int column) {
        ++calls;
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    written_array written{};
    for (int i = 0; i < screen_cells; i += 3) written[static_cast<std::size_t>(i)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(static_cast<int>(scan(out).csi_position), calls);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

TEST(Presenter, InvalidateRepaintsEveryWrittenCell) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    const cell_array cells = varied_cells();
    written_array written{};
    for (int i = 0; i < screen_cells; i += 2) written[static_cast<std::size_t>(i)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    p.invalidate();
    out.clear();
    p.render(cells, written, text_pointer{}, out);
    terminal fresh(true);  // as after a resize that lost the screen
    fresh.prefill();
    fresh.feed(out);
    EXPECT_TRUE(screen_matches(fresh, cells, written, caps));
}

// ---------------------------------------------------------------------------------------------
// The pointer.

TEST(Presenter, PointerIsDrawnOverTheShadowAndTakenOffAgain) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    const cell_array cells = varied_cells();
    const written_array written = all_written();
    const cell_array before = cells;
    std::string out;

    const auto with_pointer = [&](int column, int row) {
        cell_array shown = cells;
        shown[at(row, column)] = static_cast<std::uint16_t>((shown[at(row, column)] & 0x77FF) ^ 0x7700);
        return shown;
    };

    p.render(cells, written, pointer_at(5, 10), out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, with_pointer(5, 10), written, caps, false));
    EXPECT_EQ(cells, before) << "the caller's cells are never changed";

    out.clear();
    p.render(cells, written, pointer_at(6, 10), out);
    EXPECT_LT(out.size(), 48u) << "two cells";
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, with_pointer(6, 10), written, caps, false));

    out.clear();
    p.render(cells, written, text_pointer{}, out);  // hidden
    EXPECT_LT(out.size(), 32u);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
}

TEST(Presenter, PointerUsesItsMasks) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    cell_array cells{};
    cells[at(2, 2)] = word('A', 0x9E);
    written_array written{};
    written[at(2, 2)] = 1;
    text_pointer pointer;
    pointer.visible = true;
    pointer.column = 2;
    pointer.row = 2;  // defaults: screen mask 7F00h, cursor mask 0002h
    std::string out;
    p.render(cells, written, pointer, out);
    t.feed(out);
    cell_array shown = cells;
    shown[at(2, 2)] = word(0x02, 0x1E);
    EXPECT_TRUE(screen_matches(t, shown, written, caps, false));
}

TEST(Presenter, PointerIsNeverDrawnOnAnUnwrittenCell) {
    const terminal_caps caps = utf8_caps();
    presenter p(caps);
    terminal t(true);
    t.prefill();
    const cell_array cells = varied_cells();
    written_array written{};
    for (int column = 0; column < screen_columns; ++column) written[at(0, column)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    out.clear();
    p.render(cells, written, pointer_at(40, 24), out);
    EXPECT_EQ(out, "");
    p.render(cells, written, pointer_at(80, 3), out);  // off the screen
    p.render(cells, written, pointer_at(-1, -1), out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
}

// ---------------------------------------------------------------------------------------------
// A locale that is not UTF-8.

TEST(Presenter, LineDrawingSetShowsTheBoxesWhenTheLocaleIsNotUtf8) {
    const terminal_caps caps = latin_caps_with_acs();
    presenter p(caps);
    terminal t(false);
    t.prefill();
    t.feed("\x1b(0");  // someone left the line-drawing set on
    cell_array cells{};
    written_array written{};
    // B3h..DAh as the single-line glyphs, read off a code chart.
    constexpr std::u32string_view boxes = U"│┤┤┤┐┐┤│┐┘┘┘┐└┴┬├─┼├├└┌┴┬├─┼┴┴┬┬└└┌┌┼┼┘┌";
    static_assert(boxes.size() == 0xDA - 0xB3 + 1);
    for (int code = 0xB3; code <= 0xDA; ++code) {
        cells[at(1, code - 0xB3)] = word(code, 0x1F);
        cells[at(2, (code - 0xB3) * 2)] = word(code, 0x1F);  // boxes between letters
        cells[at(2, (code - 0xB3) * 2 + 1)] = word('a' + (code - 0xB3) % 26, 0x1F);
    }
    cells[at(3, 0)] = word(0x82, 0x07);  // é
    cells[at(3, 1)] = word(0x81, 0x07);  // ü
    cells[at(3, 2)] = word(0xB1, 0x07);  // ▒
    cells[at(3, 3)] = word(0x18, 0x07);  // ↑
    cells[at(3, 4)] = word(0x19, 0x07);  // ↓
    cells[at(3, 5)] = word(0xCD, 0x07);  // ═ last: the render still ends in the ordinary set
    for (int row = 1; row <= 3; ++row)
        for (int column = 0; column < screen_columns; ++column) written[at(row, column)] = cells[at(row, column)] != 0;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps));
    for (int code = 0xB3; code <= 0xDA; ++code)
        EXPECT_EQ(seen_look(t, 1, code - 0xB3).character, boxes[static_cast<std::size_t>(code - 0xB3)]) << code;
    EXPECT_EQ(seen_look(t, 3, 0).character, U'e');
    EXPECT_EQ(seen_look(t, 3, 1).character, U'u');
    EXPECT_EQ(seen_look(t, 3, 2).character, U'#');
    EXPECT_EQ(seen_look(t, 3, 3).character, U'^');
    EXPECT_EQ(seen_look(t, 3, 4).character, U'v');
    // The render leaves the ordinary set on.
    t.feed("\x1b[0m\x1b[20;1Hq");
    EXPECT_EQ(seen_look(t, 19, 0).character, U'q');
}

TEST(Presenter, LineDrawingThroughShiftOutAsScreenDoes) {
    terminal_caps caps = latin_caps_with_acs();
    caps.acs_chars = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enter_acs = "\x0e";
    caps.exit_acs = "\x0f";
    presenter p(caps);
    terminal t(false);
    t.feed("\x1b(B\x1b)0");  // enacs, sent by the back-end at start
    cell_array cells{};
    written_array written{};
    const std::string_view row = "\xC9\xCD\xCD\xBB Title \xBA\xC8\xBC";
    for (std::size_t i = 0; i < row.size(); ++i) {
        cells[at(0, static_cast<int>(i))] = word(static_cast<unsigned char>(row[i]), 0x70);
        written[at(0, static_cast<int>(i))] = 1;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    EXPECT_TRUE(screen_matches(t, cells, written, caps, false));
    EXPECT_EQ(seen_look(t, 0, 0).character, U'┌');
    EXPECT_EQ(seen_look(t, 0, 5).character, U'T');
}

TEST(Presenter, AsciiStandInsWhenThereIsNoLineDrawingSet) {
    const terminal_caps caps = latin_caps_without_acs();
    presenter p(caps);
    terminal t(false);
    cell_array cells{};
    written_array written{};
    const std::string_view codes = "\xC9\xCD\xBB\xBA\xC4\xB3\xC5\xDA";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        cells[at(0, static_cast<int>(i))] = word(static_cast<unsigned char>(codes[i]), 0x07);
        written[at(0, static_cast<int>(i))] = 1;
    }
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    t.feed(out);
    std::u32string seen;
    for (std::size_t i = 0; i < codes.size(); ++i) seen += seen_look(t, 0, static_cast<int>(i)).character;
    EXPECT_EQ(seen, U"+=+|-|++");
}

TEST(Presenter, AnAcscByteThatIsAControlIsNotUsed) {
    terminal_caps caps = latin_caps_with_acs();
    caps.acs_chars = "q\x01x\x9Blk";
    presenter p(caps);
    cell_array cells{};
    written_array written{};
    cells[at(0, 0)] = word(0xC4, 0x07);  // ─: acsc offers a control byte
    cells[at(0, 1)] = word(0xB3, 0x07);  // │: a C1 byte
    cells[at(0, 2)] = word(0xDA, 0x07);  // ┌: fine
    written[at(0, 0)] = written[at(0, 1)] = written[at(0, 2)] = 1;
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    const scanned s = scan(out);
    EXPECT_EQ(s.bare_controls, 0);
    EXPECT_EQ(s.text, "-|k");
}

// Every character code in every attribute: between the escape sequences there is nothing but text.
TEST(Presenter, NoControlCharacterFromCellContentReachesTheTerminal) {
    for (const terminal_caps& caps : {latin_caps_with_acs(), latin_caps_without_acs(), latin_caps_with_acs(8),
                                      latin_caps_without_acs(2), utf8_caps(), utf8_caps(2)}) {
        SCOPED_TRACE(testing::Message() << "colors " << caps.colors << " utf8 " << caps.utf8 << " acs "
                                        << !caps.enter_acs.empty());
        presenter p(caps);
        const written_array written = all_written();
        for (int attr = 0; attr < 256; ++attr) {
            cell_array cells{};
            for (int i = 0; i < screen_cells; ++i) cells[static_cast<std::size_t>(i)] = word((i + attr) % 256, attr);
            std::string out;
            p.render(cells, written, text_pointer{}, out);
            const scanned s = scan(out);
            ASSERT_EQ(s.bare_controls, 0) << "attr " << attr;
            if (caps.utf8) {
                std::u32string text;
                ASSERT_TRUE(decode_utf8(s.text, text)) << "attr " << attr;
                for (const char32_t c : text)
                    ASSERT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F))
                        << "U+" << std::hex << static_cast<std::uint32_t>(c);
            } else {
                for (const char c : s.text) {
                    const auto b = static_cast<unsigned char>(c);
                    ASSERT_TRUE(b >= 0x20 && b <= 0x7E) << "byte " << static_cast<int>(b) << " attr " << attr;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Many renders of random changes: after each one the terminal shows exactly the model.

class PresenterRandom : public ::testing::TestWithParam<int> {};

terminal_caps random_caps(int which) {
    switch (which) {
        case 0: return utf8_caps();
        case 1: return utf8_caps(8);
        case 2: return utf8_caps(0);
        case 3: return latin_caps_with_acs();
        default: return latin_caps_without_acs(8);
    }
}

// Parameters 0..4: the terminal kinds with autowrap on (libvterm's default); 5..9: with it off, as
// the back-end runs. The presenter may count on neither.
TEST_P(PresenterRandom, TerminalFollowsEveryRender) {
    const terminal_caps caps = random_caps(GetParam() % 5);
    presenter p(caps);
    terminal t(caps.utf8);
    if (GetParam() >= 5) t.autowrap_off();
    t.prefill();
    const bool line_drawing = !caps.exit_acs.empty();
    if (line_drawing) t.feed("\x1b(0");  // left on by someone: the first render must turn it off
    std::mt19937 random(1234u + static_cast<unsigned>(GetParam()));
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    cell_array cells{};
    written_array written{};
    text_pointer pointer = pointer_at(0, 0);
    pointer.visible = false;
    // A small palette of words so that runs and repeated colours happen.
    const std::uint16_t palette[] = {word(' ', 0x1F), word('a', 0x1F), word(0xC4, 0x1F), word(0xCD, 0x70),
                                     word(0xB3, 0x07), word(0x01, 0x0E), word(0x82, 0xCF), word(0x00, 0x00),
                                     word(0xFF, 0x88), word('Z', 0x71)};
    for (int round = 0; round < 300; ++round) {
        const int changes = pick(4) == 0 ? 400 : pick(12);
        for (int k = 0; k < changes; ++k) {
            const auto cell = static_cast<std::size_t>(pick(screen_cells));
            cells[cell] = pick(3) == 0 ? static_cast<std::uint16_t>(random()) : palette[pick(10)];
            if (pick(8) != 0) written[cell] = 1;
            if (pick(2) == 0 && cell + 1 < screen_cells) {  // a short run
                cells[cell + 1] = cells[cell];
                written[cell + 1] |= written[cell];  // a written cell stays written
            }
        }
        if (pick(3) == 0) {
            pointer.visible = pick(4) != 0;
            pointer.column = pick(screen_columns);
            pointer.row = pick(screen_rows);
        }
        if (pick(40) == 0) {
            p.invalidate();
            // Someone else wrote to the terminal meanwhile.
            t.feed(line_drawing ? "\x1b[0;33;41m\x1b(0\x1b[5;5H" : "\x1b[0;33;41m\x1b[5;5H");
        }
        std::string out;
        p.render(cells, written, pointer, out);
        t.feed(out);
        cell_array shown = cells;
        if (pointer.visible && written[at(pointer.row, pointer.column)] != 0)
            shown[at(pointer.row, pointer.column)] = static_cast<std::uint16_t>(
                (shown[at(pointer.row, pointer.column)] & pointer.screen_mask) ^ pointer.cursor_mask);
        ASSERT_TRUE(screen_matches(t, shown, written, caps)) << "round " << round;

        std::string again;
        p.render(cells, written, pointer, again);
        ASSERT_EQ(again, "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterRandom, ::testing::Range(0, 10));

}  // namespace
}  // namespace platform::terminal
