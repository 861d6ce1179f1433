// Shows the PC's text screen on a terminal: compares the video memory with a shadow of what the
// terminal shows and writes only the difference, with explicit colours for every cell, choosing for
// each changed run the cheapest of the forms the terminal offers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host/text_mode.h"
#include "platform/host/text_pointer.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/pens.h"
#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

inline constexpr int screen_columns = host::text_columns;
inline constexpr int screen_rows = host::text_rows;
inline constexpr int screen_cells = screen_columns * screen_rows;

using host::text_pointer;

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
                const std::array<std::uint8_t, screen_cells>& written, const text_pointer& pointer, std::string& out);

    // Forgets what the terminal shows: the next render repaints every written cell.
    void invalidate();

    // The terminal's size, which the back-end tells at start and after every resize; 0, the default,
    // means not known. Erasing to the end of a line also erases past the PC screen's last column on a
    // wider terminal, so it is used only on one exactly 80 wide. A line feed scrolls on the last row,
    // so it moves the cursor only to rows above that, and only where the height is known. Rows past
    // the terminal's last are not sent: a move there would land on the last row.
    void set_terminal_size(int columns, int rows);

private:
    // One row's work: what each cell must show and whether it still has to be sent.
    struct row_cells {
        int row = 0;
        std::array<std::uint16_t, screen_columns> target{};
        std::array<std::uint32_t, screen_columns> look{};
        std::array<std::uint8_t, screen_columns> written{};
        std::array<std::uint8_t, screen_columns> dirty{};
    };
    enum class form : std::uint8_t { literal, repeat, erase, erase_line };
    struct chunk {
        form how = form::literal;
        int end = 0;     // the cells [start, end) are done
        int cursor = 0;  // where the cursor is left
        int cost = 0;
    };

    struct run_extent {
        int changed_end = 0;  // the changed cells that look like the first
        int run_end = 0;      // and on over unchanged ones that look the same, to the last changed one
        int same_end = 0;     // and on over every written cell that looks the same
    };

    void render_row(row_cells& r, std::string& out);
    int send_literal_run(row_cells& r, int column, std::string& out);
    void reach(const row_cells& r, int column, std::string& out);
    chunk choose_chunk(const row_cells& r, int column) const;
    void emit_chunk(const row_cells& r, int column, const chunk& c, std::string& out);
    void put_cell(std::uint16_t word, std::string& out);
    int gap_rewrite_cost(const row_cells& r, int from, int to, int limit) const;
    static int next_dirty(const row_cells& r, int from);
    static run_extent extent_of(const row_cells& r, int column);

    const glyph& glyph_of(std::uint16_t word) const;
    // Equal for words that show the same: the same glyph in the same pen.
    std::uint32_t look_of(std::uint16_t word) const;
    const pen& pen_of(std::uint16_t word) const { return pens_.of(word >> 8); }

    // The lengths of ech and of rep after its character: 0 where the terminal has no such capability.
    int ech_size(int count) const {
        const std::uint8_t size = ech_size_[static_cast<std::size_t>(count)];
        return size > 0 ? size - 1 : measure_ech(count);
    }
    int rep_tail_size(int count) const {
        const std::uint8_t size = rep_tail_size_[static_cast<std::size_t>(count)];
        return size > 0 ? size - 1 : measure_rep_tail(count);
    }
    int measure_ech(int count) const;
    int measure_rep_tail(int count) const;

    // A look is the pen's key above the glyph's look; this bit, in attr_look_ only, says that the
    // glyph is the character's (and not the blank every character shows as in that pen).
    static constexpr std::uint32_t shows_character = 1u << 31;

    terminal_caps caps_;
    pens pens_;
    glyphs glyphs_;
    cursor_moves moves_;
    std::array<std::uint32_t, 256> attr_look_{};
    bool repeat_ok_ = false;  // rep is the character followed by a tail that does not depend on it
    int terminal_columns_ = 0;
    int terminal_rows_ = 0;
    std::array<std::uint16_t, screen_cells> shadow_{};
    std::array<std::uint8_t, screen_cells> shown_{};         // the terminal shows shadow_ at this cell
    std::array<std::uint32_t, screen_cells> shadow_look_{};  // the look of shadow_, kept as it is written
    // The lengths of ech and of rep's tail for each count, plus one; 0: not yet known.
    mutable std::array<std::uint8_t, screen_columns + 1> ech_size_{};
    mutable std::array<std::uint8_t, screen_columns + 1> rep_tail_size_{};

    // What the terminal is known to be doing, within one render only.
    int cursor_row_ = -1;  // -1: unknown
    int cursor_column_ = -1;
    int pen_attr_ = -1;  // an attribute showing as the current pen; -1: unknown
    charset set_ = charset::unknown;
};

}  // namespace platform::terminal
