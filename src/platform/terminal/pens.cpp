#include "platform/terminal/pens.h"

#include <cstddef>

#include "platform/host/decimal.h"
#include "platform/terminal/byte_count.h"

namespace platform::terminal {

namespace {

// PC colour (low three bits) -> ANSI colour: the PC puts blue in bit 0, ANSI puts red there.
// clang-format off
constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};
// clang-format on

constexpr int ansi_colour(int pc_colour) {
    return ansi_of_pc[static_cast<std::size_t>(pc_colour & 7)] + (pc_colour >= 8 ? 8 : 0);
}

// The SGR text for a pen, built in a small fixed buffer.
struct sgr_builder {
    std::array<char, 16> text{'\x1b', '[', '0'};
    std::uint8_t size = 3;
    constexpr void parameter(int n) {
        text[size++] = ';';
        if (n >= 100) text[size++] = static_cast<char>('0' + n / 100);
        if (n >= 10) text[size++] = static_cast<char>('0' + n / 10 % 10);
        text[size++] = static_cast<char>('0' + n % 10);
    }
    constexpr void finish() { text[size++] = 'm'; }
};

constexpr void colour_pen(int attr, bool has_bright, pen& p, sgr_builder& sgr) {
    // Bit 7 is a bright background, never blink.
    const int fg = ansi_colour(attr & 0x0F);
    const int bg = ansi_colour(attr >> 4);
    int fg_code = 0;
    int bg_code = 0;
    if (has_bright) {
        fg_code = fg < 8 ? 30 + fg : 90 + fg - 8;
        bg_code = bg < 8 ? 40 + bg : 100 + bg - 8;
    } else {
        p.bold = fg >= 8;  // eight colours: a bright foreground is bold, a bright background is not bright
        fg_code = 30 + (fg & 7);
        bg_code = 40 + (bg & 7);
    }
    if (p.bold) sgr.parameter(1);
    sgr.parameter(fg_code);
    sgr.parameter(bg_code);
    p.fg_code = static_cast<std::uint8_t>(fg_code);
    p.bg_code = static_cast<std::uint8_t>(bg_code);
    p.key = (p.bold ? 1 << 16 : 0) | fg_code << 8 | bg_code;
}

// The monochrome adapter.
constexpr void monochrome_pen(int attr, pen& p, sgr_builder& sgr) {
    p.reverse = (attr & 0x77) == 0x70;
    p.blank = (attr & 0x77) == 0;
    p.underline = !p.blank && (attr & 7) == 1;
    p.bold = !p.blank && (attr & 8) != 0;
    if (p.bold) sgr.parameter(1);
    if (p.underline) sgr.parameter(4);
    if (p.reverse) sgr.parameter(7);
    p.key = (p.bold ? 1 : 0) | (p.underline ? 2 : 0) | (p.reverse ? 4 : 0);
}

enum class adapter : std::uint8_t { sixteen_colours, eight_colours, monochrome };

constexpr std::array<pen, 256> table_for(adapter kind) {
    std::array<pen, 256> table{};
    for (int attr = 0; attr < 256; ++attr) {
        pen& p = table[static_cast<std::size_t>(attr)];
        sgr_builder sgr;
        if (kind == adapter::monochrome) monochrome_pen(attr, p, sgr);
        else colour_pen(attr, kind == adapter::sixteen_colours, p, sgr);
        // An erased cell takes the pen's colours but none of its attributes.
        p.erasable = !p.bold && !p.underline && !p.reverse;
        sgr.finish();
        p.sgr = sgr.text;
        p.size = sgr.size;
    }
    return table;
}

// Worked out when the program is built: nothing of them is done at start.
constexpr std::array<pen, 256> sixteen_colours = table_for(adapter::sixteen_colours);
constexpr std::array<pen, 256> eight_colours = table_for(adapter::eight_colours);
constexpr std::array<pen, 256> monochrome = table_for(adapter::monochrome);

}  // namespace

pens::pens(const terminal_caps& caps)
    : table_(!shows_colour(caps) ? &monochrome
             : caps.colors >= 16 ? &sixteen_colours
                                 : &eight_colours) {}

template <typename Out>
void pens::write_change(int from_attr, int attr, Out& out) const {
    if (from_attr == attr && attr >= 0) return;
    const pen& to = of(attr);
    if (from_attr >= 0 && of(from_attr).key == to.key) return;
    // From an unknown pen, or where an attribute has to go: only the full form with its reset is
    // sure to turn attributes off (SGR 22, 24, 27 are not everywhere).
    if (from_attr < 0) {
        out.append(to.sgr.data(), to.size);
        return;
    }
    const pen& from = of(from_attr);
    if ((from.bold && !to.bold) || (from.underline && !to.underline) || (from.reverse && !to.reverse)) {
        out.append(to.sgr.data(), to.size);
        return;
    }
    out += "\x1b[";
    bool first = true;
    const auto parameter = [&](int n) {
        if (!first) out += ';';
        first = false;
        host::append_decimal(out, n);
    };
    if (to.bold && !from.bold) parameter(1);
    if (to.underline && !from.underline) parameter(4);
    if (to.reverse && !from.reverse) parameter(7);
    if (to.fg_code != from.fg_code) parameter(to.fg_code);
    if (to.bg_code != from.bg_code) parameter(to.bg_code);
    out += 'm';
}

void pens::append_change(int from_attr, int attr, std::string& out) const { write_change(from_attr, attr, out); }

int pens::counted_change(int from_attr, int attr) const {
    byte_count count;
    write_change(from_attr, attr, count);
    return static_cast<int>(count.size());
}

}  // namespace platform::terminal
