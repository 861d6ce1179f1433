// A window too small for the viewer: which size is enough, and the short note shown instead of the
// screen until the window is enlarged. The note is one line on the window's last row, drawn with
// absolute cursor moves only, so it never scrolls the window; it keeps the cells it used, so that
// they can be blanked again.
#pragma once

#include <functional>
#include <string>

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
    // this size on its last row, in the terminal's own colours, leaving the cursor on that row.
    void show(int columns, int rows, std::string& out);
    // Appends the bytes that blank the cells the note used, now that the window has `rows`; nothing
    // when no note shows. A terminal that grows either keeps the note's row where it was or, where
    // it brings back rows it had pushed out at the top when it shrank, keeps it on the last row:
    // both are blanked.
    void clear(int rows, std::string& out);
    bool showing() const { return length_ > 0; }

    // The note for a window of this size: the longest of its wordings that fits the width, or the
    // shortest cut to it.
    static std::string text(int columns, int rows);

private:
    cursor_move move_cursor_;
    int row_ = 0;     // where the note was drawn
    int length_ = 0;  // the cells it took from the start of that row
};

}  // namespace platform::terminal
