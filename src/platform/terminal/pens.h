// How the PC's attribute bytes show on one terminal: the colour rules (16 colours, 8 colours with
// bold for bright text) or the monochrome adapter's, and the shortest SGR from one pen to another.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

// How one attribute byte shows: its full SGR, its parts (for changes from another pen) and a key
// equal for attributes that look the same.
struct pen {
    std::array<char, 16> sgr{};
    std::uint8_t size = 0;
    std::uint8_t fg_code = 0;  // SGR colour codes; 0 on a terminal without colours
    std::uint8_t bg_code = 0;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blank = false;     // the monochrome adapter shows no character
    bool erasable = false;  // an erased cell takes exactly this look (bce, no attributes)
    int key = 0;
};

class pens {
public:
    explicit pens(const terminal_caps& caps);

    const pen& of(int attr) const { return (*table_)[static_cast<std::size_t>(attr & 0xFF)]; }

    // The bytes that turn the pen of `from_attr` (-1: not known) into that of `attr`: nothing when
    // they look the same, only the parts that differ where that is sure to work.
    void append_change(int from_attr, int attr, std::string& out) const;
    // Asked for again and again while runs are weighed, most often for the pen already in use.
    int change_cost(int from_attr, int attr) const { return from_attr == attr ? 0 : counted_change(from_attr, attr); }

private:
    template <typename Out>
    void write_change(int from_attr, int attr, Out& out) const;
    int counted_change(int from_attr, int attr) const;

    const std::array<pen, 256>* table_;  // one of the constant tables, by the terminal's colours
};

}  // namespace platform::terminal
