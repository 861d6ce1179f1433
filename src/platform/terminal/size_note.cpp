#include "platform/terminal/size_note.h"

#include <array>
#include <string_view>

namespace platform::terminal {

namespace {

constexpr std::string_view colours_reset = "\x1b[0m";

// The wordings, longest first; "@" stands for the window's size.
constexpr std::array<std::string_view, 5> wordings = {
    "qlhelp needs a window of at least 80x24; this one is @. Enlarge it, or press Escape to leave.",
    "qlhelp needs at least 80x24; this window is @. Enlarge it, or press Escape.",
    "qlhelp needs 80x24, this is @: enlarge it, or press Escape",
    "needs 80x24, is @: enlarge or Escape",
    "80x24, or Escape",
};
static_assert(least_columns == 80 && least_rows == 24, "the wordings name the least size");

}  // namespace

std::string size_note::text(int columns, int rows) {
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    std::string line;
    for (const std::string_view wording : wordings) {
        line.clear();
        for (const char c : wording) {
            if (c == '@') line += size;
            else line.push_back(c);
        }
        if (line.size() <= static_cast<std::size_t>(std::max(columns, 0))) return line;
    }
    line.resize(static_cast<std::size_t>(std::max(columns, 0)));
    return line;
}

void size_note::show(int columns, int rows, std::string& out) {
    clear(rows, out);
    const std::string line = text(columns, rows);
    if (line.empty() || rows <= 0) return;
    row_ = rows - 1;
    length_ = static_cast<int>(line.size());
    out += colours_reset;
    out += move_cursor_(row_, 0);
    out += line;
}

void size_note::clear(int rows, std::string& out) {
    if (length_ == 0) return;
    out += colours_reset;
    const auto blank = [&](int row) {
        out += move_cursor_(row, 0);
        out.append(static_cast<std::size_t>(length_), ' ');
    };
    if (row_ < rows) blank(row_);
    if (rows - 1 != row_ && rows > 0) blank(rows - 1);
    length_ = 0;
}

}  // namespace platform::terminal
