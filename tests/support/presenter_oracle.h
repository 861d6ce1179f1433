// A real terminal emulator as the judge of what the presenter writes: libvterm takes the bytes, and
// every cell's character and colours are read back and compared with a look worked out here,
// independently of the presenter.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/host/cp437.h"
#include "platform/terminal/presenter.h"
#include "xterm_caps.h"

namespace platform::terminal::oracle {

using host::cp437_acs;
using host::cp437_ascii;
using host::cp437_unicode;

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

inline terminal_caps utf8_caps(int colors = 256) {
    terminal_caps caps;
    caps.colors = colors;
    caps.utf8 = true;
    return caps;
}

inline terminal_caps latin_caps_with_acs(int colors = 256) {
    terminal_caps caps;
    caps.colors = colors;
    caps.utf8 = false;
    caps.acs_chars = std::string(xterm_acsc);
    caps.enter_acs = "\x1b(0";
    caps.exit_acs = "\x1b(B";
    return caps;
}

inline terminal_caps latin_caps_without_acs(int colors = 256) {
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
        : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
        vterm_set_utf8(vt_.get(), utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    // As the back-end runs it: writing the last cell of a row never moves on.
    void autowrap_off() { feed("\x1b[?7l"); }

    // As a tty whose output processing turns each line feed into CR LF (ONLCR) passes bytes on.
    void carriage_return_with_line_feed(bool on) { onlcr_ = on; }

    void feed(std::string_view bytes) {
        if (!onlcr_) {
            vterm_input_write(vt_.get(), bytes.data(), bytes.size());
            return;
        }
        std::string processed;
        for (const char c : bytes) {
            if (c == '\n') processed += '\r';
            processed += c;
        }
        vterm_input_write(vt_.get(), processed.data(), processed.size());
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }

    // What was on the screen before the program: text in its own colours, the cursor somewhere
    // and an odd pen left behind.
    void prefill() {
        std::string bytes = "\x1b[0;35;42m";
        for (int row = 0; row < rows_; ++row) {
            bytes += "\x1b[" + std::to_string(row + 1) + ";1H";
            for (int column = 0; column < columns_; ++column) bytes += prefill_char(row, column);
        }
        bytes += "\x1b[1;4;7;31;46m\x1b[12;40H";
        feed(bytes);
    }
    static char prefill_char(int row, int column) { return static_cast<char>('a' + (row * 3 + column) % 26); }

    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    std::unique_ptr<VTerm, vterm_deleter> vt_;
    VTermScreen* screen_ = nullptr;
    int rows_;
    int columns_;
    bool onlcr_ = false;
};

// ---------------------------------------------------------------------------------------------
// What a cell should look like, worked out here independently of the presenter.

enum class mode { colour16, colour8, mono };

inline mode mode_of(const terminal_caps& caps) {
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

inline std::string describe(const look& l) {
    std::ostringstream s;
    s << "U+" << std::hex << static_cast<std::uint32_t>(l.character) << std::dec << " fg " << l.fg << " bg " << l.bg
      << (l.bold ? " bold" : "") << (l.underline ? " underline" : "") << (l.reverse ? " reverse" : "");
    return s.str();
}

inline bool operator==(const look& a, const look& b) {
    return a.character == b.character && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
           a.underline == b.underline && a.reverse == b.reverse;
}

// The Unicode character the VT100 line-drawing glyph named by an acsc key shows as.
inline char32_t line_drawing_unicode(char name) {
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

inline char32_t expected_character(int code, const terminal_caps& caps) {
    if (caps.utf8) return cp437_unicode[static_cast<std::size_t>(code)];
    const char name = cp437_acs[static_cast<std::size_t>(code)];
    if (name != 0 && !caps.enter_acs.empty()) return line_drawing_unicode(name);
    return static_cast<unsigned char>(cp437_ascii[static_cast<std::size_t>(code)]);
}

inline look expected_look(std::uint16_t w, const terminal_caps& caps) {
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

inline look prefill_look(int row, int column) {
    look l;
    l.character = static_cast<char32_t>(terminal::prefill_char(row, column));
    l.fg = 5;
    l.bg = 2;
    return l;
}

inline int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // direct colour: not expected
}

inline look seen_look(const terminal& t, int row, int column) {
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
inline ::testing::AssertionResult screen_matches(const terminal& t, const cell_array& shown,
                                                 const written_array& written, const terminal_caps& caps,
                                                 bool prefilled = true) {
    int failures = 0;
    std::ostringstream message;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            look want;
            if (written[at(row, column)] != 0) want = expected_look(shown[at(row, column)], caps);
            else if (prefilled) want = prefill_look(row, column);
            else continue;
            const look got = seen_look(t, row, column);
            if (!(got == want) && ++failures <= 10)
                message << "\n  cell (" << row << "," << column << ") word " << std::hex << shown[at(row, column)]
                        << std::dec << ": want " << describe(want) << ", got " << describe(got);
        }
    }
    // Beyond the PC screen, on a larger terminal, nothing may change.
    if (prefilled) {
        for (int row = 0; row < t.rows(); ++row) {
            for (int column = row < screen_rows ? screen_columns : 0; column < t.columns(); ++column) {
                const look want = prefill_look(row, column);
                const look got = seen_look(t, row, column);
                if (!(got == want) && ++failures <= 10)
                    message << "\n  cell (" << row << "," << column << ") outside the PC screen: want "
                            << describe(want) << ", got " << describe(got);
            }
        }
    }
    if (failures == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures << " cells differ:" << message.str();
}

inline cell_array varied_cells() {
    cell_array cells{};
    for (int i = 0; i < screen_cells; ++i)
        cells[static_cast<std::size_t>(i)] = word(i % 256, (i * 7 + i / 80 * 13) % 256);
    return cells;
}

inline written_array all_written() {
    written_array w;
    w.fill(1);
    return w;
}

// The pointer with the mouse driver's usual look: colours inverted, character kept.
inline text_pointer pointer_at(int column, int row) {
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

// `own_controls`: the control bytes of the terminal's own moves (CR, LF), not counted as bare.
inline scanned scan(std::string_view bytes, std::string_view own_controls = {}) {
    scanned s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
                   static_cast<unsigned char>(bytes[j]) <= 0x3F)
                ++j;
            const char final = j < bytes.size() ? bytes[j] : '\0';
            if (final == 'm') ++s.csi_sgr;
            else if (final == 'H') ++s.csi_position;
            else if (final == 'C') ++s.csi_forward;
            else ++s.other_escapes;
            i = j;
        } else if (b == 0x1B && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
            ++s.other_escapes;
            i += 2;
        } else if (b < 0x20 || b == 0x7F) {
            if (own_controls.find(bytes[i]) == std::string_view::npos) ++s.bare_controls;
        } else {
            s.text.push_back(bytes[i]);
        }
    }
    return s;
}

// Bytes as a reader can follow them: ESC as \E, other controls as \xNN, row moves on new lines.
inline std::string visible(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) {
            out += "\\E";
        } else if (b < 0x20 || b == 0x7F) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
            if (b == '\n') out += '\n';
        } else {
            out += c;
        }
    }
    return out;
}

// Decodes UTF-8 text; false when it is malformed.
inline bool decode_utf8(std::string_view text, std::u32string& out) {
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

}  // namespace platform::terminal::oracle
