// How the code page 437 characters show on one terminal: as UTF-8 in a UTF-8 locale; otherwise
// box drawing in the terminal's line-drawing set where terminfo offers one, and an ASCII stand-in
// for the rest. No glyph holds a control byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

// How one character code shows: its bytes, in the line-drawing set or not.
struct glyph {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    bool line_drawing = false;
    bool blank = false;       // shows as a space
    bool repeatable = false;  // one character that a repeat ("the preceding character again") takes whole
};

using glyph_table = std::array<glyph, 256>;
using look_table = std::array<std::uint8_t, 256>;

// Which character set the terminal is in, as far as is known.
enum class charset : std::uint8_t { unknown, normal, line_drawing };

class glyphs {
public:
    explicit glyphs(const terminal_caps& caps);
    glyphs(const glyphs& other);
    glyphs& operator=(const glyphs& other);

    const glyph& of(int code) const { return (*table_)[static_cast<std::size_t>(code & 0xFF)]; }
    // Equal for codes that show the same glyph: the lowest code that shows it.
    std::uint8_t look(int code) const { return (*look_)[static_cast<std::size_t>(code & 0xFF)]; }
    // The locale is not UTF-8 and terminfo offers a line-drawing set: the sets are switched.
    bool switches_sets() const { return switches_; }

    // Bytes that put a terminal in `from` into the set `g` is shown in, and `from` then.
    int switch_cost(charset from, const glyph& g) const { return switches_ ? counted_switch(from, g) : 0; }
    void append_switch(charset& set, const glyph& g, std::string& out) const;
    // Leaves the line-drawing set, if it is on.
    void append_leave(charset& set, std::string& out) const;
    // What a switch would leave the set as.
    charset after(charset from, const glyph& g) const {
        if (!switches_) return from;
        return g.line_drawing ? charset::line_drawing : charset::normal;
    }

private:
    int counted_switch(charset from, const glyph& g) const;

    // A UTF-8 locale's tables are constant; the others are worked out here from the terminal's
    // line-drawing set.
    glyph_table own_table_{};
    look_table own_look_{};
    const glyph_table* table_ = &own_table_;
    const look_table* look_ = &own_look_;
    bool switches_ = false;
    std::string enter_;
    std::string exit_;
};

}  // namespace platform::terminal
