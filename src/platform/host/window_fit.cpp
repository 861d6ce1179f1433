#include "platform/host/window_fit.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/host/decimal.h"

namespace platform::host {

namespace {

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

std::string size_note_text(int columns, int rows) {
    std::string size;
    append_decimal(size, std::max(columns, 0));
    size.push_back('x');
    append_decimal(size, std::max(rows, 0));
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

}  // namespace platform::host
