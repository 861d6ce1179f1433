#include "platform/terminal/size_note.h"

#include <algorithm>
#include <string_view>

namespace platform::terminal {

namespace {

constexpr std::string_view colours_reset = "\x1b[0m";

}  // namespace

std::vector<std::string> size_note::lines(int columns, int rows) {
    const std::string text = "qlhelp needs a window of at least " + std::to_string(least_columns) + "x" +
                             std::to_string(least_rows) + "; this one is " + std::to_string(columns) + "x" +
                             std::to_string(rows) + ". Enlarge it, or press Escape to leave.";
    std::vector<std::string> out;
    if (columns <= 0 || rows <= 0) return out;
    const auto width = static_cast<std::size_t>(columns);
    std::string_view rest(text);
    while (!rest.empty() && out.size() < static_cast<std::size_t>(rows)) {
        std::size_t cut = rest.size();
        if (cut > width) {
            // The last space that leaves the line no wider than the window; a word wider than the
            // window is cut where the window ends.
            const std::size_t space = rest.rfind(' ', width);
            cut = space == std::string_view::npos || space == 0 ? width : space;
        }
        out.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    return out;
}

void size_note::show(int columns, int rows, std::string& out) {
    clear(out);
    const std::vector<std::string> text = lines(columns, rows);
    if (text.empty()) return;
    out += colours_reset;
    for (std::size_t row = 0; row < text.size(); ++row) {
        out += move_cursor_(static_cast<int>(row), 0);
        out += text[row];
        used_.push_back(static_cast<int>(text[row].size()));
    }
}

void size_note::clear(std::string& out) {
    if (used_.empty()) return;
    out += colours_reset;
    for (std::size_t row = 0; row < used_.size(); ++row) {
        out += move_cursor_(static_cast<int>(row), 0);
        out.append(static_cast<std::size_t>(used_[row]), ' ');
    }
    used_.clear();
}

}  // namespace platform::terminal
