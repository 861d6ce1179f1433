// Shows the PC's text screen on a terminal: compares the video memory with a shadow of what the
// terminal shows and writes only the difference, with explicit colours for every cell, choosing for
// each changed run the cheapest of the forms the terminal offers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host/text_mode.h"
#include "platform/host/text_pointer.h"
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
                const std::array<std::uint8_t, screen_cells>& written, const text_pointer& pointer,
                std::string& out);

    // Forgets what the terminal shows: the next render repaints every written cell.
    void invalidate();

    // The terminal's size, which the back-end tells at start and after every resize; 0, the default,
    // means not known. Erasing to the end of a line also erases past the PC screen's last column on a
    // wider terminal, so it is used only on one exactly 80 wide. A line feed scrolls on the last row,
    // so it moves the cursor only to rows above that, and only where the height is known. Rows past
    // the terminal's last are not sent: a move there would land on the last row.
    void set_terminal_size(int columns, int rows) {
        terminal_columns_ = columns;
        terminal_rows_ = rows;
    }

private:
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
    // How one character code shows: its bytes, in the line-drawing set or not.
    struct glyph {
        std::array<char, 4> bytes{};
        std::uint8_t size = 0;
        bool line_drawing = false;
        bool blank = false;       // shows as a space
        bool repeatable = false;  // one printable ASCII byte, which the repeat capability takes
    };
    enum class tristate : std::uint8_t { unknown, off, on };

    // A capability string per argument, expanded the first time it is needed.
    template <std::size_t N>
    struct expansions {
        std::array<std::string, N> text{};
        std::array<bool, N> known{};
    };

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

    void render_row(row_cells r, std::string& out);
    void reach(const row_cells& r, int column, std::string& out);
    chunk choose_chunk(const row_cells& r, int column) const;
    void emit_chunk(const row_cells& r, int column, const chunk& c, std::string& out);
    void put_cell(std::uint16_t word, std::string& out);
    int gap_rewrite_cost(const row_cells& r, int from, int to, int limit) const;
    static int next_dirty(const row_cells& r, int from);

    // Cursor moves: the cheapest way from one place to another (-1: not known), appended to out.
    void append_move(int from_row, int from_column, int row, int column, std::string& out) const;
    bool append_horizontal(int from_column, int column, std::string& out) const;  // false: no way
    bool forward_possible(int count) const;
    void append_forward(int count, std::string& out) const;
    int move_cost(int from_row, int from_column, int row, int column) const;
    bool down_possible(int row) const;

    // Pens and the line-drawing set.
    template <typename Out>
    void write_pen_change(int from_attr, int attr, Out& out) const;
    void append_pen_change(int from_attr, int attr, std::string& out) const;
    int pen_change_cost(int from_attr, int attr) const;
    int line_drawing_cost(tristate from, const glyph& g) const;

    const glyph& glyph_of(std::uint16_t word) const;
    // Equal for words that show the same: the same glyph in the same pen.
    std::uint32_t look_of(std::uint16_t word) const;
    const pen& pen_of(std::uint16_t word) const { return pens_[word >> 8]; }

    const std::string& cup(int row, int column) const;
    const std::string& hpa(int column) const;
    const std::string& vpa(int row) const;
    const std::string& cuf(int count) const;
    const std::string& ech(int count) const;
    const std::string& rep_tail(int count) const;

    terminal_caps caps_;
    std::array<pen, 256> pens_{};
    std::array<glyph, 256> glyphs_{};
    std::array<std::uint8_t, 256> glyph_look_{};
    bool line_drawing_ok_ = false;  // the locale is not UTF-8 and terminfo offers a line-drawing set
    bool repeat_ok_ = false;        // rep is the character followed by a tail that does not depend on it
    bool down_returns_ = false;     // cud1 ends at the start of the next row
    bool down_keeps_column_ = false;  // cud1 ends in the same column of the next row
    bool down_may_scroll_ = false;  // cud1 is a line feed
    int terminal_columns_ = 0;
    int terminal_rows_ = 0;
    std::array<std::uint16_t, screen_cells> shadow_{};
    std::array<std::uint8_t, screen_cells> shown_{};  // the terminal shows shadow_ at this cell

    mutable expansions<screen_cells> cup_{};
    mutable expansions<screen_columns> hpa_{};
    mutable expansions<screen_rows> vpa_{};
    mutable expansions<screen_columns + 1> cuf_{};
    mutable expansions<screen_columns + 1> ech_{};
    mutable expansions<screen_columns + 1> rep_{};

    // What the terminal is known to be doing, within one render only.
    int cursor_row_ = -1;  // -1: unknown
    int cursor_column_ = -1;
    int pen_attr_ = -1;  // an attribute showing as the current pen; -1: unknown
    tristate line_drawing_ = tristate::unknown;
};

}  // namespace platform::terminal
