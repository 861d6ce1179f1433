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

class cursor_moves {
public:
    explicit cursor_moves(const terminal_caps& caps);

    // Appends the shortest move from (from_row, from_column) to (row, column); a -1 in the first
    // place means the cursor's row or column is not known. Nothing when it is there already.
    void append(int from_row, int from_column, int row, int column, std::string& out) const;
    int cost(int from_row, int from_column, int row, int column) const {
        // A move along the row whose ways are planned already, as the presenter asks for again and
        // again while it weighs a row's runs: answered here, with nothing to call.
        if (from_row == row && from_row >= 0 && from_column != column) {
            const auto from = static_cast<std::size_t>(from_column + 1);
            const std::uint8_t by_cup = cup_size_[static_cast<std::size_t>(row * host::text_columns + column)];
            const std::uint8_t along = horizontal_size_[from * host::text_columns + static_cast<std::size_t>(column)];
            if (by_cup != 0 && horizontal_cleared_[from] && along != 0)
                return along != horizontal_no_way && along - 1 < by_cup ? along - 1 : by_cup;
        }
        return planned_cost(from_row, from_column, row, column);
    }

    // The terminal's height (0: not known). A line feed scrolls on the last row, so it is a move
    // only to the rows above that, and only where the height is known.
    void set_terminal_rows(int rows) { terminal_rows_ = rows; }

private:
    // Each way is weighed by counting what its writer would write, and only the cheapest is written.
    enum class forward_way : std::uint8_t { none, steps, cuf };  // none: no move, or no way
    enum class horizontal_way : std::uint8_t { none, stay, forward, hpa, cr_forward };
    enum class move_way : std::uint8_t { cup, along, cr_down, down, vpa };
    struct horizontal_plan {
        horizontal_way way = horizontal_way::none;
        forward_way forward = forward_way::none;
        int size = -1;  // -1: no way
    };
    struct move_plan {
        move_way way = move_way::cup;
        horizontal_plan then;  // after the way's own bytes
        int size = 0;
    };

    struct forward_plan {
        forward_way way = forward_way::none;
        int size = -1;
    };
    forward_plan plan_forward(int count) const;
    forward_plan known_forward(int count) const;
    int hpa_cost(int column) const;  // 0: no hpa
    horizontal_plan plan_horizontal(int from_column, int column) const;
    horizontal_plan known_horizontal(int from_column, int column) const;  // planned once per pair
    move_plan plan(int from_row, int from_column, int row, int column) const;
    int planned_cost(int from_row, int from_column, int row, int column) const;
    bool down_possible(int row) const;

    template <typename Out>
    void write_forward(forward_way way, int count, Out& out) const;
    template <typename Out>
    void write_horizontal(const horizontal_plan& p, int from_column, int column, Out& out) const;
    template <typename Out>
    void write_move(const move_plan& p, int from_row, int from_column, int row, int column, Out& out) const;
    template <typename Out>
    void write_cup(int row, int column, Out& out) const;
    template <typename Out>
    void write_downs(int count, Out& out) const;

    int cup_cost(int row, int column) const;
    int vpa_cost(int row) const;  // 0: no vpa

    terminal_caps caps_;
    bool down_returns_ = false;       // cud1 ends at the start of the next row
    bool down_keeps_column_ = false;  // cud1 ends in the same column of the next row
    bool down_may_scroll_ = false;    // cud1 is a line feed
    int terminal_rows_ = 0;

    mutable std::array<std::uint8_t, host::text_columns * host::text_rows> cup_size_{};  // 0: not yet known
    mutable std::array<std::uint8_t, host::text_rows> vpa_size_{};                       // plus one; 0: not yet known
    mutable std::array<std::uint8_t, host::text_columns> hpa_size_{};                    // plus one; 0: not yet known
    // The shortest way right by each count: its size plus one (0: not yet known; 255: no way), and the way.
    mutable std::array<std::uint8_t, host::text_columns + 1> forward_size_{};
    mutable std::array<forward_way, host::text_columns + 1> forward_way_{};
    // The plan of each move along a row, from column -1 (not known) .. 79 to 0 .. 79: its size plus one
    // (0: not yet known; 255: no way, or none that short), and its way. The presenter asks for these
    // again and again while it weighs a row's runs, and every move between rows ends in one. Left
    // uncleared until a move from that column is first asked for: most columns never start one.
    static constexpr std::uint8_t horizontal_no_way = 0xFF;
    static constexpr std::size_t horizontal_pairs = (host::text_columns + 1) * host::text_columns;
    mutable std::array<std::uint8_t, horizontal_pairs> horizontal_size_;
    mutable std::array<std::uint8_t, horizontal_pairs> horizontal_way_;
    mutable std::array<bool, host::text_columns + 1> horizontal_cleared_{};
};

}  // namespace platform::terminal
