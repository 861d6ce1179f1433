// A window too small for the viewer: which size is enough, and the short note shown instead of the
// screen until the window is enlarged. The note is drawn with absolute cursor moves only, so it never
// scrolls the window, and it keeps the cells it used, so that they can be blanked again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/presenter.h"

namespace platform::terminal {

// The viewer writes rows 3..23 of the PC screen and never row 24, so 80 columns and 24 rows show
// every cell it draws.
inline constexpr int least_columns = screen_columns;
inline constexpr int least_rows = screen_rows - 1;
inline constexpr bool window_fits(int columns, int rows) { return columns >= least_columns && rows >= least_rows; }

class size_note {
public:
    using cursor_move = std::function<std::string(int row, int column)>;
    explicit size_note(cursor_move move_cursor) : move_cursor_(std::move(move_cursor)) {}

    // Appends the bytes that blank the note shown until now, if any, and draw it for a window of
    // this size, in the terminal's own colours.
    void show(int columns, int rows, std::string& out);
    // Appends the bytes that blank the cells the note used; nothing when no note shows.
    void clear(std::string& out);
    bool showing() const { return !used_.empty(); }

    // The note for a window of this size, cut into lines at spaces: none wider than the window,
    // no more of them than it has rows.
    static std::vector<std::string> lines(int columns, int rows);

private:
    cursor_move move_cursor_;
    std::vector<int> used_;  // the cells the note shows: so many from the start of each row
};

}  // namespace platform::terminal
