#include "platform/terminal/size_note.h"

#include <string_view>

namespace platform::terminal {

namespace {

constexpr std::string_view colours_reset = "\x1b[0m";

}  // namespace

void size_note::show(int columns, int rows, std::string& out) {
    clear(rows, out);
    const std::string line = host::size_note_text(columns, rows);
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
