#include "platform/terminal/presenter.h"

#include <cstddef>
#include <utility>

#include "platform/terminal/cp437.h"

namespace platform::terminal {

namespace {

// PC colour (low three bits) -> ANSI colour: the PC puts blue in bit 0, ANSI puts red there.
// clang-format off
constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};
// clang-format on

constexpr int ansi_colour(int pc_colour) {
    return ansi_of_pc[static_cast<std::size_t>(pc_colour & 7)] + (pc_colour >= 8 ? 8 : 0);
}

// A byte that a terminal takes as text, never as a control: printable ASCII, or a high byte
// outside C1 (a line-drawing set may name one).
constexpr bool is_text_byte(unsigned char byte) {
    return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0;
}

void append_number(std::string& out, int n) {
    char digits[12];
    int size = 0;
    do {
        digits[size++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (size > 0) out.push_back(digits[--size]);
}

constexpr int digit_count(int n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// The SGR text for a pen, built in a small fixed buffer.
struct sgr_builder {
    std::array<char, 16> text{'\x1b', '[', '0'};
    std::uint8_t size = 3;
    void parameter(int n) {
        text[size++] = ';';
        if (n >= 100) text[size++] = static_cast<char>('0' + n / 100);
        if (n >= 10) text[size++] = static_cast<char>('0' + n / 10 % 10);
        text[size++] = static_cast<char>('0' + n % 10);
    }
    void finish() { text[size++] = 'm'; }
};

}  // namespace

presenter::presenter(terminal_caps caps) : caps_(std::move(caps)) {
    const bool has_colours = shows_colour(caps_);
    const bool has_bright = caps_.colors >= 16;
    for (int attr = 0; attr < 256; ++attr) {
        pen& p = pens_[static_cast<std::size_t>(attr)];
        sgr_builder sgr;
        if (has_colours) {
            // Bit 7 is a bright background, never blink.
            const int fg = ansi_colour(attr & 0x0F);
            const int bg = ansi_colour(attr >> 4);
            bool bold = false;
            int fg_code = 0;
            int bg_code = 0;
            if (has_bright) {
                fg_code = fg < 8 ? 30 + fg : 90 + fg - 8;
                bg_code = bg < 8 ? 40 + bg : 100 + bg - 8;
            } else {
                bold = fg >= 8;  // eight colours: a bright foreground is bold, a bright background is not bright
                fg_code = 30 + (fg & 7);
                bg_code = 40 + (bg & 7);
            }
            if (bold) sgr.parameter(1);
            sgr.parameter(fg_code);
            sgr.parameter(bg_code);
            p.key = (bold ? 1 << 16 : 0) | fg_code << 8 | bg_code;
        } else {
            // The monochrome adapter.
            const bool reverse = (attr & 0x77) == 0x70;
            p.blank = (attr & 0x77) == 0;
            const bool underline = !p.blank && (attr & 7) == 1;
            const bool bold = !p.blank && (attr & 8) != 0;
            if (bold) sgr.parameter(1);
            if (underline) sgr.parameter(4);
            if (reverse) sgr.parameter(7);
            p.key = (bold ? 1 : 0) | (underline ? 2 : 0) | (reverse ? 4 : 0);
        }
        sgr.finish();
        p.sgr = sgr.text;
        p.size = sgr.size;
    }

    // The terminal's line-drawing set: acsc pairs (VT100 glyph name, byte that shows it).
    std::array<int, 128> line_drawing_byte;
    line_drawing_byte.fill(-1);
    line_drawing_ok_ = !caps_.utf8 && !caps_.enter_acs.empty() && !caps_.exit_acs.empty();
    if (line_drawing_ok_) {
        for (std::size_t i = 0; i + 1 < caps_.acs_chars.size(); i += 2) {
            const auto name = static_cast<unsigned char>(caps_.acs_chars[i]);
            const auto byte = static_cast<unsigned char>(caps_.acs_chars[i + 1]);
            if (name < 128 && is_text_byte(byte)) line_drawing_byte[name] = byte;
        }
    }

    for (std::size_t code = 0; code < 256; ++code) {
        glyph& g = glyphs_[code];
        if (caps_.utf8) {
            const utf8_char c = encode_utf8(cp437_unicode[code]);
            g.bytes = c.bytes;
            g.size = static_cast<std::uint8_t>(c.size);
            continue;
        }
        const auto name = static_cast<unsigned char>(cp437_acs[code]);
        if (name != 0 && line_drawing_ok_ && line_drawing_byte[name] >= 0) {
            g.bytes[0] = static_cast<char>(line_drawing_byte[name]);
            g.line_drawing = true;
        } else {
            g.bytes[0] = cp437_ascii[code];
        }
        g.size = 1;
    }
}

void presenter::invalidate() { shown_.fill(0); }

const presenter::glyph& presenter::glyph_of(std::uint16_t word) const {
    if (pens_[word >> 8].blank) return glyphs_[' '];
    return glyphs_[word & 0xFF];
}

void presenter::render(const std::array<std::uint16_t, screen_cells>& cells,
                       const std::array<std::uint8_t, screen_cells>& written,
                       const text_pointer& pointer, std::string& out) {
    // Someone else may have written to the terminal since the last render.
    cursor_row_ = -1;
    cursor_column_ = -1;
    pen_key_ = -1;
    line_drawing_ = tristate::unknown;

    // The pointer goes over the shadow only. Like every unwritten cell, an unwritten cell under the
    // pointer is not sent: its real content is unknown, so the pointer could not be taken off it again.
    int pointer_cell = -1;
    if (pointer.visible && pointer.column >= 0 && pointer.column < screen_columns && pointer.row >= 0 &&
        pointer.row < screen_rows)
        pointer_cell = pointer.row * screen_columns + pointer.column;

    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const auto cell = static_cast<std::size_t>(row * screen_columns + column);
            if (written[cell] == 0) continue;
            std::uint16_t word = cells[cell];
            if (static_cast<int>(cell) == pointer_cell)
                word = static_cast<std::uint16_t>((word & pointer.screen_mask) ^ pointer.cursor_mask);
            if (shown_[cell] != 0 && shadow_[cell] == word) continue;
            move_to(row, column, out);
            put_cell(word, out);
            shadow_[cell] = word;
            shown_[cell] = 1;
        }
    }
    if (line_drawing_ == tristate::on) out += caps_.exit_acs;
}

void presenter::put_cell(std::uint16_t word, std::string& out) {
    const pen& p = pens_[word >> 8];
    if (p.key != pen_key_) {
        out.append(p.sgr.data(), p.size);
        pen_key_ = p.key;
    }
    const glyph& g = glyph_of(word);
    if (line_drawing_ok_) {
        if (g.line_drawing && line_drawing_ != tristate::on) {
            out += caps_.enter_acs;
            line_drawing_ = tristate::on;
        } else if (!g.line_drawing && line_drawing_ != tristate::off) {
            out += caps_.exit_acs;
            line_drawing_ = tristate::off;
        }
    }
    out.append(g.bytes.data(), g.size);
    // After the last column the cursor waits at the margin (or wraps): its place is not trusted.
    if (++cursor_column_ >= screen_columns) {
        cursor_row_ = -1;
        cursor_column_ = -1;
    }
}

// What re-sending the unchanged cells [from, to) of a row costs, or `limit` when that is not cheaper
// than `limit` or not possible without changing the pen or character set.
int presenter::rewrite_cost(int row, int from, int to, int limit) const {
    int cost = 0;
    for (int column = from; column < to; ++column) {
        const auto cell = static_cast<std::size_t>(row * screen_columns + column);
        if (shown_[cell] == 0) return limit;
        const std::uint16_t word = shadow_[cell];
        if (pens_[word >> 8].key != pen_key_) return limit;
        const glyph& g = glyph_of(word);
        if (line_drawing_ok_ && (line_drawing_ == tristate::on) != g.line_drawing) return limit;
        cost += g.size;
        if (cost >= limit) return limit;
    }
    return cost;
}

void presenter::move_to(int row, int column, std::string& out) {
    if (row == cursor_row_ && cursor_column_ >= 0 && cursor_column_ <= column) {
        const int gap = column - cursor_column_;
        if (gap == 0) return;
        const int forward_cost = gap == 1 ? 3 : 3 + digit_count(gap);
        if (rewrite_cost(row, cursor_column_, column, forward_cost) < forward_cost) {
            for (int c = cursor_column_; c < column; ++c) {
                const glyph& g = glyph_of(shadow_[static_cast<std::size_t>(row * screen_columns + c)]);
                out.append(g.bytes.data(), g.size);
            }
        } else {
            out += "\x1b[";
            if (gap > 1) append_number(out, gap);
            out += 'C';
        }
    } else if (caps_.move_cursor) {
        out += caps_.move_cursor(row, column);
    } else {
        out += "\x1b[";
        append_number(out, row + 1);
        if (column > 0) {
            out += ';';
            append_number(out, column + 1);
        }
        out += 'H';
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

}  // namespace platform::terminal
