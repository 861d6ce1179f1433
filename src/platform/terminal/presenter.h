// Shows the PC's text screen on a terminal: compares the video memory with a shadow of what the
// terminal shows and writes only the difference, with explicit colours for every cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr int screen_cells = screen_columns * screen_rows;

// The mouse driver's software text pointer: shown as (cell AND screen_mask) XOR cursor_mask.
struct text_pointer {
    bool visible = false;
    int column = 0;
    int row = 0;
    std::uint16_t screen_mask = 0x7F00;
    std::uint16_t cursor_mask = 0x0002;
};

class presenter {
public:
    explicit presenter(terminal_caps caps);

    // Appends to out the bytes that bring the terminal to `cells` (character | attribute << 8, row by
    // row), for the cells whose `written` flag is set, with the pointer drawn over them. Cells never
    // written are never sent, so they keep what the terminal showed before. No byte of cell content
    // reaches the terminal as a control character. Nothing is assumed of the terminal's cursor, pen or
    // character set at the start; a render that turned the line-drawing set on turns it off at the
    // end, and leaves the pen and the cursor where its last cell put them.
    void render(const std::array<std::uint16_t, screen_cells>& cells,
                const std::array<std::uint8_t, screen_cells>& written, const text_pointer& pointer,
                std::string& out);

    // Forgets what the terminal shows: the next render repaints every written cell.
    void invalidate();

private:
    // How one attribute byte shows: its SGR and a key equal for attributes that look the same.
    struct pen {
        std::array<char, 16> sgr{};
        std::uint8_t size = 0;
        bool blank = false;  // the monochrome adapter shows no character
        int key = 0;
    };
    // How one character code shows: its bytes, in the line-drawing set or not.
    struct glyph {
        std::array<char, 4> bytes{};
        std::uint8_t size = 0;
        bool line_drawing = false;
    };
    enum class tristate : std::uint8_t { unknown, off, on };

    void move_to(int row, int column, std::string& out);
    void put_cell(std::uint16_t word, std::string& out);
    const glyph& glyph_of(std::uint16_t word) const;
    int rewrite_cost(int row, int from, int to, int limit) const;

    terminal_caps caps_;
    std::array<pen, 256> pens_{};
    std::array<glyph, 256> glyphs_{};
    bool line_drawing_ok_ = false;  // the locale is not UTF-8 and terminfo offers a line-drawing set
    std::array<std::uint16_t, screen_cells> shadow_{};
    std::array<std::uint8_t, screen_cells> shown_{};  // the terminal shows shadow_ at this cell

    // What the terminal is known to be doing, within one render only.
    int cursor_row_ = -1;  // -1: unknown
    int cursor_column_ = -1;
    int pen_key_ = -1;  // -1: unknown
    tristate line_drawing_ = tristate::unknown;
};

}  // namespace platform::terminal
