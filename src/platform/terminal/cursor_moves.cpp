#include "platform/terminal/cursor_moves.h"

#include <algorithm>

#include "platform/host/decimal.h"
#include "platform/terminal/byte_count.h"

namespace platform::terminal {

namespace {

// What a writer would write, counted.
template <typename Write>
int measured(Write write) {
    byte_count count;
    write(count);
    return static_cast<int>(count.size());
}

// The first of the ways offered that writes the fewest bytes; a size below 0 is no way.
template <typename Way>
struct cheapest {
    Way way{};
    int size = -1;
    void offer(Way candidate, int candidate_size) {
        if (candidate_size >= 0 && (size < 0 || candidate_size < size)) {
            way = candidate;
            size = candidate_size;
        }
    }
};

}  // namespace

cursor_moves::cursor_moves(const terminal_caps& caps) : caps_(caps) {
    // A line feed goes through the tty's output processing; any other cud1 reaches the terminal as
    // it is, and moves straight down.
    using line_feed_output = terminal_caps::line_feed_output;
    down_may_scroll_ = caps_.cursor_down.find('\n') != std::string::npos;
    if (caps_.cursor_down == "\n") {
        down_returns_ = caps_.line_feed == line_feed_output::with_carriage_return;
        down_keeps_column_ = caps_.line_feed == line_feed_output::as_is;
    } else {
        down_keeps_column_ = !caps_.cursor_down.empty() && caps_.cursor_down.find_first_of("\r\n") == std::string::npos;
    }
}

// ---- The writers, for bytes and for counts alike

template <typename Out>
void cursor_moves::write_cup(int row, int column, Out& out) const {
    const std::size_t before = out.size();
    if (caps_.move_cursor) append_filled(caps_.move_cursor, out, row, column);
    if (out.size() != before) return;
    out += "\x1b[";
    host::append_decimal(out, row + 1);
    if (column > 0) {
        out += ';';
        host::append_decimal(out, column + 1);
    }
    out += 'H';
}

template <typename Out>
void cursor_moves::write_forward(forward_way way, int count, Out& out) const {
    if (way == forward_way::steps) {
        for (int i = 0; i < count; ++i) out += caps_.cursor_right;
    } else if (way == forward_way::cuf) {
        append_filled(caps_.cursor_forward, out, count);
    }
}

template <typename Out>
void cursor_moves::write_horizontal(const horizontal_plan& p, int from_column, int column, Out& out) const {
    switch (p.way) {
        case horizontal_way::none:
        case horizontal_way::stay: break;
        case horizontal_way::forward: write_forward(p.forward, column - from_column, out); break;
        case horizontal_way::hpa: append_filled(caps_.column_address, out, column); break;
        case horizontal_way::cr_forward:
            out += caps_.carriage_return;
            write_forward(p.forward, column, out);
            break;
    }
}

template <typename Out>
void cursor_moves::write_downs(int count, Out& out) const {
    for (int i = 0; i < count; ++i) out += caps_.cursor_down;
}

template <typename Out>
void cursor_moves::write_move(const move_plan& p, int from_row, int from_column, int row, int column, Out& out) const {
    switch (p.way) {
        case move_way::cup: write_cup(row, column, out); return;
        case move_way::along: write_horizontal(p.then, from_column, column, out); return;
        case move_way::cr_down:
            out += caps_.carriage_return;
            write_downs(row - from_row, out);
            write_horizontal(p.then, 0, column, out);
            return;
        case move_way::down:
            write_downs(row - from_row, out);
            write_horizontal(p.then, down_returns_ ? 0 : from_column, column, out);
            return;
        case move_way::vpa:
            append_filled(caps_.row_address, out, row);
            write_horizontal(p.then, from_column, column, out);
            return;
    }
}

// ---- The plans: each way counted, the first of the shortest kept

cursor_moves::forward_plan cursor_moves::plan_forward(int count) const {
    cheapest<forward_way> best;
    if (count == 0) return {};
    if (!caps_.cursor_right.empty() && count <= 4)
        best.offer(forward_way::steps, measured([&](auto& out) { write_forward(forward_way::steps, count, out); }));
    if (caps_.cursor_forward) {
        const int size = measured([&](auto& out) { write_forward(forward_way::cuf, count, out); });
        if (size > 0) best.offer(forward_way::cuf, size);
    }
    return {best.way, best.size};
}

// Planned once per count: every move along a row that goes right asks for one.
cursor_moves::forward_plan cursor_moves::known_forward(int count) const {
    constexpr std::uint8_t none = 0xFF;
    const auto i = static_cast<std::size_t>(count);
    if (forward_size_[i] == 0) {
        const forward_plan p = plan_forward(count);
        forward_size_[i] =
            p.way != forward_way::none && p.size < none - 1 ? static_cast<std::uint8_t>(p.size + 1) : none;
        forward_way_[i] = p.way;
    }
    if (forward_size_[i] == none) return {};
    return {forward_way_[i], forward_size_[i] - 1};
}

int cursor_moves::hpa_cost(int column) const {
    std::uint8_t& size = hpa_size_[static_cast<std::size_t>(column)];
    if (size == 0) {
        const int bytes =
            caps_.column_address ? measured([&](auto& out) { append_filled(caps_.column_address, out, column); }) : 0;
        size = static_cast<std::uint8_t>(std::min(bytes, 254) + 1);
    }
    return size - 1;
}

cursor_moves::horizontal_plan cursor_moves::plan_horizontal(int from_column, int column) const {
    if (from_column == column) return {horizontal_way::stay, forward_way::none, 0};
    cheapest<horizontal_plan> best;
    if (from_column >= 0 && column > from_column) {
        const forward_plan forward = known_forward(column - from_column);
        if (forward.way != forward_way::none) best.offer({horizontal_way::forward, forward.way, 0}, forward.size);
    }
    if (const int hpa = hpa_cost(column); hpa > 0) best.offer({horizontal_way::hpa, forward_way::none, 0}, hpa);
    if (!caps_.carriage_return.empty()) {
        const forward_plan forward = known_forward(column);
        if (column == 0 || forward.way != forward_way::none)
            best.offer({horizontal_way::cr_forward, forward.way, 0},
                       static_cast<int>(caps_.carriage_return.size()) + (column == 0 ? 0 : forward.size));
    }
    best.way.size = best.size;
    return best.way;
}

cursor_moves::horizontal_plan cursor_moves::known_horizontal(int from_column, int column) const {
    constexpr std::uint8_t no_way = horizontal_no_way;
    const auto from = static_cast<std::size_t>(from_column + 1);
    const std::size_t at = from * host::text_columns + static_cast<std::size_t>(column);
    if (!horizontal_cleared_[from]) {
        std::fill_n(horizontal_size_.begin() + static_cast<std::ptrdiff_t>(from * host::text_columns),
                    host::text_columns, std::uint8_t{0});
        horizontal_cleared_[from] = true;
    }
    if (horizontal_size_[at] == 0) {
        const horizontal_plan p = plan_horizontal(from_column, column);
        horizontal_size_[at] = p.size >= 0 && p.size < no_way - 1 ? static_cast<std::uint8_t>(p.size + 1) : no_way;
        horizontal_way_[at] =
            static_cast<std::uint8_t>(static_cast<unsigned>(p.way) | static_cast<unsigned>(p.forward) << 4);
    }
    if (horizontal_size_[at] == no_way) return {};
    return {static_cast<horizontal_way>(horizontal_way_[at] & 0x0F), static_cast<forward_way>(horizontal_way_[at] >> 4),
            horizontal_size_[at] - 1};
}

cursor_moves::move_plan cursor_moves::plan(int from_row, int from_column, int row, int column) const {
    cheapest<move_plan> best;
    best.offer({move_way::cup, {}, 0}, cup_cost(row, column));
    // A way's own bytes (counted by its writer), then the part along the row (planned once per pair).
    const auto offer = [&](move_way way, int own_bytes, int to_column) {
        const horizontal_plan then = known_horizontal(to_column, column);
        if (then.size >= 0) best.offer({way, then, 0}, own_bytes + then.size);
    };
    if (from_row == row) {
        offer(move_way::along, 0, from_column);
    } else if (from_row >= 0) {
        const int downs = row > from_row ? measured([&](auto& out) { write_downs(row - from_row, out); }) : 0;
        // Down with CR first: where output processing turns LF into CR LF, the column is the same.
        if (row > from_row && !caps_.carriage_return.empty() && down_possible(row))
            offer(move_way::cr_down, static_cast<int>(caps_.carriage_return.size()) + downs, 0);
        // Down alone, where it is known what it does to the column.
        if (row > from_row && (down_returns_ || down_keeps_column_) && down_possible(row))
            offer(move_way::down, downs, down_returns_ ? 0 : from_column);
        if (const int vpa = vpa_cost(row); vpa > 0) offer(move_way::vpa, vpa, from_column);
    }
    best.way.size = best.size;
    return best.way;
}

int cursor_moves::vpa_cost(int row) const {
    std::uint8_t& size = vpa_size_[static_cast<std::size_t>(row)];
    if (size == 0) {
        const int bytes =
            caps_.row_address ? measured([&](auto& out) { append_filled(caps_.row_address, out, row); }) : 0;
        size = static_cast<std::uint8_t>(std::min(bytes, 254) + 1);
    }
    return size - 1;
}

bool cursor_moves::down_possible(int row) const {
    if (caps_.cursor_down.empty()) return false;
    return !down_may_scroll_ || row < terminal_rows_ - 1;
}

int cursor_moves::cup_cost(int row, int column) const {
    std::uint8_t& size = cup_size_[static_cast<std::size_t>(row * host::text_columns + column)];
    if (size == 0)
        size = static_cast<std::uint8_t>(std::min(measured([&](auto& out) { write_cup(row, column, out); }), 255));
    return size;
}

// ---- The planner's answers

void cursor_moves::append(int from_row, int from_column, int row, int column, std::string& out) const {
    if (from_row == row && from_column == column && column >= 0) return;
    // Along the row, the plan is known: cup, unless the move along is shorter, as plan() would weigh it.
    if (from_row == row && from_row >= 0) {
        const horizontal_plan along = known_horizontal(from_column, column);
        if (along.size >= 0 && along.size < cup_cost(row, column)) write_horizontal(along, from_column, column, out);
        else write_cup(row, column, out);
        return;
    }
    write_move(plan(from_row, from_column, row, column), from_row, from_column, row, column, out);
}

int cursor_moves::planned_cost(int from_row, int from_column, int row, int column) const {
    if (from_row == row && from_row >= 0) {
        if (from_column == column && column >= 0) return 0;
        const horizontal_plan along = known_horizontal(from_column, column);
        const int by_cup = cup_cost(row, column);
        return along.size >= 0 && along.size < by_cup ? along.size : by_cup;
    }
    return plan(from_row, from_column, row, column).size;
}

}  // namespace platform::terminal
