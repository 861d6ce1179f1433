#include "platform/terminal/cursor_moves.h"

#include <algorithm>

#include "platform/terminal/decimal.h"

namespace platform::terminal {

namespace {

// Keeps the shorter of the candidate byte strings offered to it.
class shortest {
public:
    void offer(const std::string& candidate) {
        if (!found_ || candidate.size() < best_.size()) {
            best_ = candidate;
            found_ = true;
        }
    }
    bool found() const { return found_; }
    const std::string& best() const { return best_; }

private:
    std::string best_;
    bool found_ = false;
};

}  // namespace

cursor_moves::cursor_moves(const terminal_caps& caps) : caps_(caps) {
    horizontal_cost_.fill(-1);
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

// ---- Capability strings, expanded once per argument

std::string cursor_moves::cup(int row, int column) const {
    std::string text;
    if (caps_.move_cursor) caps_.move_cursor.append(text, row, column);
    if (text.empty()) {
        text = "\x1b[";
        append_decimal(text, row + 1);
        if (column > 0) {
            text += ';';
            append_decimal(text, column + 1);
        }
        text += 'H';
    }
    return text;
}

int cursor_moves::cup_cost(int row, int column) const {
    std::uint8_t& size = cup_size_[static_cast<std::size_t>(row * host::text_columns + column)];
    if (size == 0) {
        const std::size_t bytes = caps_.move_cursor ? caps_.move_cursor.size(row, column) : 0;
        size = static_cast<std::uint8_t>(std::min<std::size_t>(bytes > 0 ? bytes : cup(row, column).size(), 255));
    }
    return size;
}

const std::string& cursor_moves::hpa(int column) const {
    return hpa_.get(column, [&](int n) { return caps_.column_address ? caps_.column_address(n) : std::string(); });
}

const std::string& cursor_moves::vpa(int row) const {
    return vpa_.get(row, [&](int n) { return caps_.row_address ? caps_.row_address(n) : std::string(); });
}

const std::string& cursor_moves::cuf(int count) const {
    return cuf_.get(count, [&](int n) { return caps_.cursor_forward ? caps_.cursor_forward(n) : std::string(); });
}

// ---- Moves

void cursor_moves::append_forward(int count, std::string& out) const {
    if (count == 0) return;
    shortest best;
    if (!caps_.cursor_right.empty() && count <= 4) {
        std::string steps;
        for (int i = 0; i < count; ++i) steps += caps_.cursor_right;
        best.offer(steps);
    }
    if (!cuf(count).empty()) best.offer(cuf(count));
    if (best.found()) out += best.best();
}

bool cursor_moves::forward_possible(int count) const {
    return count == 0 || (!caps_.cursor_right.empty() && count <= 4) || !cuf(count).empty();
}

// The lengths of what append_forward and append_horizontal would write, from the same candidates;
// -1: no way.
int cursor_moves::forward_size(int count) const {
    if (count == 0) return 0;
    int best = -1;
    if (!caps_.cursor_right.empty() && count <= 4) best = count * static_cast<int>(caps_.cursor_right.size());
    const int by_cuf = static_cast<int>(cuf(count).size());
    if (by_cuf > 0 && (best < 0 || by_cuf < best)) best = by_cuf;
    return best;
}

int cursor_moves::horizontal_size(int from_column, int column) const {
    if (from_column == column) return 0;
    int best = -1;
    const auto offer = [&best](int size) {
        if (size >= 0 && (best < 0 || size < best)) best = size;
    };
    if (from_column >= 0 && column > from_column) offer(forward_size(column - from_column));
    if (!hpa(column).empty()) offer(static_cast<int>(hpa(column).size()));
    if (!caps_.carriage_return.empty()) {
        const int forward = forward_size(column);
        if (forward >= 0) offer(static_cast<int>(caps_.carriage_return.size()) + forward);
    }
    return best;
}

bool cursor_moves::append_horizontal(int from_column, int column, std::string& out) const {
    if (from_column == column) return true;
    shortest best;
    std::string candidate;
    if (from_column >= 0 && column > from_column && forward_possible(column - from_column)) {
        append_forward(column - from_column, candidate);
        best.offer(candidate);
    }
    if (!hpa(column).empty()) best.offer(hpa(column));
    if (!caps_.carriage_return.empty() && forward_possible(column)) {
        candidate = caps_.carriage_return;
        append_forward(column, candidate);
        best.offer(candidate);
    }
    if (best.found()) out += best.best();
    return best.found();
}

void cursor_moves::append(int from_row, int from_column, int row, int column, std::string& out) const {
    if (from_row == row && from_column == column && column >= 0) return;
    shortest best;
    best.offer(cup(row, column));
    std::string candidate;
    if (from_row == row) {
        if (append_horizontal(from_column, column, candidate)) best.offer(candidate);
    } else if (from_row >= 0) {
        // Down with CR first: where output processing turns LF into CR LF, the column is the same.
        if (row > from_row && !caps_.carriage_return.empty() && down_possible(row)) {
            candidate = caps_.carriage_return;
            for (int i = from_row; i < row; ++i) candidate += caps_.cursor_down;
            if (append_horizontal(0, column, candidate)) best.offer(candidate);
        }
        // Down alone, where it is known what it does to the column.
        if (row > from_row && (down_returns_ || down_keeps_column_) && down_possible(row)) {
            candidate.clear();
            for (int i = from_row; i < row; ++i) candidate += caps_.cursor_down;
            if (append_horizontal(down_returns_ ? 0 : from_column, column, candidate)) best.offer(candidate);
        }
        if (!vpa(row).empty()) {
            candidate = vpa(row);
            if (append_horizontal(from_column, column, candidate)) best.offer(candidate);
        }
    }
    out += best.best();
}

bool cursor_moves::down_possible(int row) const {
    if (caps_.cursor_down.empty()) return false;
    return !down_may_scroll_ || row < terminal_rows_ - 1;
}

int cursor_moves::cost(int from_row, int from_column, int row, int column) const {
    // Along a row, the cost depends on the two columns alone, and the presenter asks it again and
    // again while it weighs a row's runs: worked out once per pair.
    if (from_row == row && from_row >= 0) {
        if (from_column == column && column >= 0) return 0;
        const auto i = static_cast<std::size_t>((from_column + 1) * host::text_columns + column);
        if (horizontal_cost_[i] < 0) {
            const int size = horizontal_size(from_column, column);
            horizontal_cost_[i] = size >= 0 ? static_cast<std::int16_t>(size) : std::int16_t{0x7FFF};
        }
        return std::min(cup_cost(row, column), static_cast<int>(horizontal_cost_[i]));
    }
    std::string move;
    append(from_row, from_column, row, column, move);
    return static_cast<int>(move.size());
}

}  // namespace platform::terminal
