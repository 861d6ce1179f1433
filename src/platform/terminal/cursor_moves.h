// The cursor-move planner: the shortest bytes that take the cursor from one cell of the PC screen to
// another, from the moves the terminal offers (cup, hpa, vpa, cuf, cuf1, CR, cud1) and what the tty
// makes of a line feed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/text_mode.h"
#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

// A capability's expansion for each argument 0..N-1, worked out the first time it is asked for.
template <std::size_t N>
class expansion_memo {
public:
    template <typename Expand>
    const std::string& get(int argument, Expand expand) const {
        const auto i = static_cast<std::size_t>(argument);
        if (!known_[i]) {
            text_[i] = expand(argument);
            known_[i] = true;
        }
        return text_[i];
    }

private:
    mutable std::array<std::string, N> text_{};
    mutable std::array<bool, N> known_{};
};

class cursor_moves {
public:
    explicit cursor_moves(const terminal_caps& caps);

    // Appends the shortest move from (from_row, from_column) to (row, column); a -1 in the first
    // place means the cursor's row or column is not known. Nothing when it is there already.
    void append(int from_row, int from_column, int row, int column, std::string& out) const;
    int cost(int from_row, int from_column, int row, int column) const;

    // The terminal's height (0: not known). A line feed scrolls on the last row, so it is a move
    // only to the rows above that, and only where the height is known.
    void set_terminal_rows(int rows) { terminal_rows_ = rows; }

private:
    bool append_horizontal(int from_column, int column, std::string& out) const;  // false: no way
    bool forward_possible(int count) const;
    bool down_possible(int row) const;
    void append_forward(int count, std::string& out) const;
    int forward_size(int count) const;
    int horizontal_size(int from_column, int column) const;

    // cup is filled when it is sent, its length kept: a memo of every cell's bytes would cost more
    // memory than the moves it saves.
    std::string cup(int row, int column) const;
    int cup_cost(int row, int column) const;
    const std::string& hpa(int column) const;
    const std::string& vpa(int row) const;
    const std::string& cuf(int count) const;

    terminal_caps caps_;
    bool down_returns_ = false;       // cud1 ends at the start of the next row
    bool down_keeps_column_ = false;  // cud1 ends in the same column of the next row
    bool down_may_scroll_ = false;    // cud1 is a line feed
    int terminal_rows_ = 0;

    mutable std::array<std::uint8_t, host::text_columns * host::text_rows> cup_size_{};  // 0: not yet known
    expansion_memo<host::text_columns> hpa_{};
    expansion_memo<host::text_rows> vpa_{};
    expansion_memo<host::text_columns + 1> cuf_{};
    // The cost of each move along a row, from column -1 (not known) .. 79 to 0 .. 79; -1: not yet known.
    mutable std::array<std::int16_t, (host::text_columns + 1) * host::text_columns> horizontal_cost_{};
};

}  // namespace platform::terminal
