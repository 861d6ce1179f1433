#include "platform/terminal/window_follower.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/host/text_mode.h"

namespace platform::terminal {

namespace {

constexpr std::string_view colours_reset = "\x1b[0m";
constexpr std::string_view reverse_index = "\x1bM";  // on the top row: everything one row down

// The cursor's row and `count` below it deleted, the rows under them moving up: unlike a line feed
// on the last row, nothing goes into the terminal's history.
std::string delete_lines(int count) { return "\x1b[" + std::to_string(count) + "M"; }

}  // namespace

window_follower::window_follower(capability_template move_cursor, std::string clear_to_eol)
    : move_cursor_(std::move(move_cursor)),
      clear_to_eol_(std::move(clear_to_eol)),
      note_([this](int row, int column) { return move_cursor_(row, column); }) {}

void window_follower::resized(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    note_stale_ = true;
}

void window_follower::show_note(std::string& out) {
    if (note_stale_) {
        note_.show(columns_, rows_, out);
        park(out);
    }
    note_stale_ = false;
}

bool window_follower::prepare_screen(std::string& out) {
    const bool after_note = note_.showing();
    note_.clear(rows_, out);
    const bool rewrapped = painted_columns_ != 0 && painted_columns_ != columns_;
    painted_columns_ = columns_;
    const bool lost = std::exchange(clear_window_, false);
    if (!after_note && !rewrapped && !lost) return false;
    clear_rows(lost || rewrapped ? rows_ : std::min(rows_, host::text_rows), out);
    return true;
}

void window_follower::clear_rows(int rows, std::string& out) const {
    out += colours_reset;  // cleared cells take the terminal's own colours
    for (int row = 0; row < rows; ++row) {
        out += move_cursor_(row, 0);
        if (!clear_to_eol_.empty()) out += clear_to_eol_;
        else out.append(static_cast<std::size_t>(columns_), ' ');  // autowrap is off: the row ends there
    }
}

void window_follower::park(std::string& out) {
    out += move_cursor_(rows_ - 1, 0);
    parked_ = {rows_ - 1, {columns_, rows_}};
}

void window_follower::lost_track() {
    displacement_ = 0;
    clear_window_ = true;
    // What the terminal took into its history meanwhile is not known: what it brings back goes back.
    taken_ = 0;
}

bool window_follower::ask(microseconds now) {
    if (parked_.row < 0) return false;
    asked_in_ = {columns_, rows_};
    answer_.reset();
    return question_.settled(now);
}

void window_follower::answered(cursor_position at) {
    if (question_.answered()) answer_ = at;
}

// A window that changed height may have moved what the terminal shows: up, to keep the cursor's row
// in view, or down, to bring back rows it had pushed out at the top. While the viewer's screen shows,
// what moved is scrolled back, so that the repaint lands on the cells it drew before and leaves no
// copy of them beside it; while the note shows, nothing is moved, and a window that grows back
// brings the screen back itself.
bool window_follower::follow(std::string& out) {
    if (!answer_) {
        // No answer in time (a terminal that never gives one, or a slow link): a change of height may
        // have moved the rows anywhere, and what is left of them must not show beside the repaint.
        if (asked_in_.rows != parked_.window.rows) lost_track();
        return true;
    }
    const cursor_position at = *std::exchange(answer_, std::nullopt);
    const shape then = asked_in_;
    const int moved = at.row - parked_.row;
    const int grown = then.rows - parked_.window.rows;
    // A terminal may change its window well before it says so (tmux holds the size back during a
    // storm of resizes): an answer outside the window known is from one not yet told of.
    if (at.row >= rows_ || at.column >= columns_) return false;
    // Only a change of height moves rows as a whole; a terminal that rewraps its rows to a new width
    // may put the cursor anywhere (and the rows are cleared then). A cursor moved by something else
    // than the window (another program writing to the terminal) says nothing about the screen either.
    const bool from_the_window = then.columns == parked_.window.columns && at.column == 0 &&
                                 (grown < 0 ? moved >= grown && moved <= 0 : moved >= 0 && moved <= grown);
    parked_ = {at.row, then};
    if (!from_the_window) {
        displacement_ = 0;
        return true;
    }
    displacement_ += moved;
    if (note_shows() || displacement_ == 0) return true;
    out += colours_reset;  // rows scrolled in take the terminal's own colours
    if (displacement_ > 0) {
        // The rows brought back above the screen: nearest it, those the terminal took from the
        // screen's top when it shrank, which are deleted, since scrolling would put them into the
        // history again, a copy there for good; above them, older history, which goes back there.
        const int copies = std::min(displacement_, taken_);
        taken_ -= copies;
        if (copies > 0) out += move_cursor_(displacement_ - copies, 0) + delete_lines(copies);
        if (displacement_ > copies) {
            out += move_cursor_(rows_ - 1, 0);
            out.append(static_cast<std::size_t>(displacement_ - copies), '\n');
        }
    } else {
        const int up = -displacement_;
        taken_ = taken_ > std::numeric_limits<int>::max() - up ? std::numeric_limits<int>::max() : taken_ + up;
        out += move_cursor_(0, 0);
        for (int i = 0; i < -displacement_; ++i) out += reverse_index;
    }
    displacement_ = 0;
    park(out);
    return true;
}

}  // namespace platform::terminal
