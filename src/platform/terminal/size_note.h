// A window too small for the viewer: which size is enough, and the short note shown instead of the
// screen until the window is enlarged. The note is one line on the window's last row, drawn with
// absolute cursor moves only, so it never scrolls the window; it keeps the cells it used, so that
// they can be blanked again.
#pragma once

#include <functional>
#include <string>

#include "platform/host/window_fit.h"

namespace platform::terminal {

using host::least_columns;
using host::least_rows;
using host::window_fits;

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

private:
    cursor_move move_cursor_;
    int row_ = 0;     // where the note was drawn
    int length_ = 0;  // the cells it took from the start of that row
};

}  // namespace platform::terminal
