// The window the terminal shows the screen in, followed as it changes. Its size decides between the
// screen and the size note. Where the cursor waits between frames (the window's last row, which a
// terminal that shrinks keeps in view) and, once resizes have settled, where the terminal says it is
// now tell what a change of height moved, which is scrolled back so the repaint lands on the cells
// drawn before. A change of width rewraps the terminal's rows, anywhere in the window, so every row of
// the window is cleared before the screen is drawn again; after the note, the rows the screen covers.
// Writes nothing itself: each step appends the bytes it needs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/terminal/capability_template.h"
#include "platform/terminal/cursor_question.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/size_note.h"

namespace platform::terminal {

class window_follower {
public:
    using microseconds = std::chrono::microseconds;

    window_follower(capability_template move_cursor, std::string clear_to_eol);

    void resized(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool note_shows() const { return !window_fits(columns_, rows_); }
    // What was drawn may have been overwritten (a continue, a repaint): the note is drawn again.
    void overwritten() { note_stale_ = true; }

    // The note, when it is not shown as it should be, with the cursor parked after it.
    void show_note(std::string& out);
    // Before the screen is drawn: the note's cells blanked; after the note, every row the screen covers
    // cleared, and every row of the window after a change of width or where a resize moved the rows to
    // where the answer cannot tell. True when rows were cleared: every written cell is then to be drawn
    // again.
    bool prepare_screen(std::string& out);
    // Where the cursor waits between frames.
    void park(std::string& out);
    // The note taken off again, for the way out.
    void take_note_off(std::string& out) { note_.clear(rows_, out); }

    // Where the rows went cannot be told (a storm of resizes, which a terminal may report late): every
    // row of the window is cleared before the repaint.
    void lost_track();
    // The resizes have settled at `now`: true when the question is to be asked (something was drawn).
    bool ask(microseconds now);
    bool waiting(microseconds now) { return question_.waiting(now); }
    microseconds answer_deadline() const { return question_.deadline(); }
    // The terminal said where the cursor is; ignored unless it answers the latest question.
    void answered(cursor_position at);
    // With the answer in: the bytes that scroll back what the change of height moved; without it,
    // every row is cleared before the repaint when the height changed. False when the answer shows
    // the window has changed again, though no resize has been told yet.
    bool follow(std::string& out);

private:
    struct shape {
        int columns = 0;
        int rows = 0;
    };
    void clear_rows(int rows, std::string& out) const;  // the first `rows` of the window

    capability_template move_cursor_;
    std::string clear_to_eol_;
    size_note note_;
    int columns_ = 0;
    int rows_ = 0;
    bool note_stale_ = false;  // the note shown does not say the window's size, or was overwritten
    int painted_columns_ = 0;  // the window's width when the screen was last drawn (0: never)
    struct parked_at {
        int row = -1;  // where the cursor was left (none yet)
        shape window;  // in a window of this size
    } parked_;
    cursor_question question_;
    shape asked_in_;  // the window's size when the latest question was asked
    std::optional<cursor_position> answer_;
    int displacement_ = 0;  // how many rows below where they were drawn the terminal shows them
    // How many of the screen's rows the terminal has taken into its history at the top, shrinking,
    // and not brought back yet (after a storm, not known: none).
    int taken_ = 0;
    bool clear_window_ = false;  // where the rows went is not known: every row is cleared
};

}  // namespace platform::terminal
