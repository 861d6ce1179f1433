#include "platform/terminal/glyphs.h"

#include <cstddef>

#include "platform/host/cp437.h"

namespace platform::terminal {

using host::cp437_acs;
using host::cp437_ascii;
using host::cp437_unicode;
using host::encode_utf8;
using host::utf8_char;

namespace {

// A byte that a terminal takes as text, never as a control: printable ASCII, or a high byte
// outside C1 (a line-drawing set may name one).
constexpr bool is_text_byte(unsigned char byte) { return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0; }

// The terminal's line-drawing set: acsc pairs (VT100 glyph name, byte that shows it).
std::array<int, 128> line_drawing_bytes(const std::string& acs_chars) {
    std::array<int, 128> byte_of;
    byte_of.fill(-1);
    for (std::size_t i = 0; i + 1 < acs_chars.size(); i += 2) {
        const auto name = static_cast<unsigned char>(acs_chars[i]);
        const auto byte = static_cast<unsigned char>(acs_chars[i + 1]);
        if (name < 128 && is_text_byte(byte)) byte_of[name] = byte;
    }
    return byte_of;
}

// The glyph's bytes and its set in one number: equal exactly for glyphs that show the same.
constexpr std::uint64_t key_of(const glyph& g) {
    std::uint64_t key = g.line_drawing ? 1 : 0;
    for (const char byte : g.bytes) key = key << 8 | static_cast<unsigned char>(byte);
    return key;
}

// What a glyph may be taken for, from its bytes.
constexpr void classify(glyph& g) {
    const auto first = static_cast<unsigned char>(g.bytes[0]);
    // A repeat says "the preceding character again": printable ASCII only. Terminals differ on
    // what that is after a character of several bytes (tmux, under an xterm TERM, repeats
    // nothing and leaves the cursor behind) or one from the line-drawing set.
    g.repeatable = g.size == 1 && !g.line_drawing && first >= 0x20 && first <= 0x7E;
    g.blank = g.size == 1 && first == ' ' && !g.line_drawing;
}

// Codes that show the same glyph share the lowest such code, so a change between them is none.
// Found through a small hash table of the glyphs seen so far.
constexpr void find_looks(const glyph_table& table, look_table& look) {
    std::array<std::uint64_t, 512> seen{};  // glyph key + 1; 0: a free slot
    std::array<std::uint8_t, 512> code_of{};
    for (std::size_t code = 0; code < 256; ++code) {
        const std::uint64_t key = key_of(table[code]) + 1;
        std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 55);
        while (seen[slot] != 0 && seen[slot] != key) slot = (slot + 1) % seen.size();
        if (seen[slot] == 0) {
            seen[slot] = key;
            code_of[slot] = static_cast<std::uint8_t>(code);
        }
        look[code] = code_of[slot];
    }
}

struct utf8_tables {
    glyph_table table{};
    look_table look{};
};

constexpr utf8_tables make_utf8_tables() {
    utf8_tables t;
    for (std::size_t code = 0; code < 256; ++code) {
        glyph& g = t.table[code];
        const utf8_char c = encode_utf8(cp437_unicode[code]);
        g.bytes = c.bytes;
        g.size = static_cast<std::uint8_t>(c.size);
        classify(g);
    }
    find_looks(t.table, t.look);
    return t;
}

// A UTF-8 locale, the usual case: worked out when the program is built.
constexpr utf8_tables utf8 = make_utf8_tables();

}  // namespace

glyphs::glyphs(const terminal_caps& caps) : enter_(caps.enter_acs), exit_(caps.exit_acs) {
    switches_ = !caps.utf8 && !enter_.empty() && !exit_.empty();
    if (caps.utf8) {
        table_ = &utf8.table;
        look_ = &utf8.look;
        return;
    }
    std::array<int, 128> line_drawing_byte;
    line_drawing_byte.fill(-1);
    if (switches_) line_drawing_byte = line_drawing_bytes(caps.acs_chars);
    for (std::size_t code = 0; code < 256; ++code) {
        glyph& g = own_table_[code];
        const auto name = static_cast<unsigned char>(cp437_acs[code]);
        if (name != 0 && line_drawing_byte[name] >= 0) {
            g.bytes[0] = static_cast<char>(line_drawing_byte[name]);
            g.line_drawing = true;
        } else {
            g.bytes[0] = cp437_ascii[code];
        }
        g.size = 1;
        classify(g);
    }
    find_looks(own_table_, own_look_);
    table_ = &own_table_;
    look_ = &own_look_;
}

glyphs::glyphs(const glyphs& other)
    : own_table_(other.own_table_),
      own_look_(other.own_look_),
      table_(other.table_ == &other.own_table_ ? &own_table_ : other.table_),
      look_(other.look_ == &other.own_look_ ? &own_look_ : other.look_),
      switches_(other.switches_),
      enter_(other.enter_),
      exit_(other.exit_) {}

glyphs& glyphs::operator=(const glyphs& other) {
    if (this == &other) return *this;
    own_table_ = other.own_table_;
    own_look_ = other.own_look_;
    table_ = other.table_ == &other.own_table_ ? &own_table_ : other.table_;
    look_ = other.look_ == &other.own_look_ ? &own_look_ : other.look_;
    switches_ = other.switches_;
    enter_ = other.enter_;
    exit_ = other.exit_;
    return *this;
}

int glyphs::counted_switch(charset from, const glyph& g) const {
    if (g.line_drawing && from != charset::line_drawing) return static_cast<int>(enter_.size());
    if (!g.line_drawing && from != charset::normal) return static_cast<int>(exit_.size());
    return 0;
}

void glyphs::append_switch(charset& set, const glyph& g, std::string& out) const {
    if (!switches_) return;
    if (g.line_drawing && set != charset::line_drawing) {
        out += enter_;
        set = charset::line_drawing;
    } else if (!g.line_drawing && set != charset::normal) {
        out += exit_;
        set = charset::normal;
    }
}

void glyphs::append_leave(charset& set, std::string& out) const {
    if (set != charset::line_drawing) return;
    out += exit_;
    set = charset::normal;
}

}  // namespace platform::terminal
