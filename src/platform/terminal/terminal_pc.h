// The terminal back-end: the emulated PC on the terminal the program runs in. The terminal profile
// says what the terminal can do, the presenter shows video memory and the pointer, the input decoder
// turns what the terminal sends into keys and mouse reports, and tty owns raw mode and the signals. The
// terminal is left alone until the viewer first needs it, and only when it can run there, so a run
// that the checks reject leaves the screen exactly as it was. A window too small for the screen
// shows the size note instead, and the viewer waits (at the start) or goes on unseen (later) until
// the window is large enough again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/emulated_pc.h"
#include "platform/host/posix_files.h"
#include "platform/host/resize_rule.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/size_note.h"
#include "platform/terminal/terminal_profile.h"

namespace platform::terminal {

class terminal_pc final : public host::emulated_pc<terminal_pc> {
public:
    terminal_pc();
    ~terminal_pc();
    terminal_pc(const terminal_pc&) = delete;
    terminal_pc& operator=(const terminal_pc&) = delete;

    // Why this terminal cannot host the viewer at all, as one line for the user; empty when it can.
    std::string refusal() const { return refusal_message(profile_.refused, profile_.term); }

    [[noreturn]] void exit_program(std::uint8_t status) override;

private:
    friend class host::emulated_pc<terminal_pc>;
    using clock = std::chrono::steady_clock;
    using microseconds = std::chrono::microseconds;

    // What the emulated PC asks of its back-end
    bool attach() { return take_terminal(); }
    void poll_input() { pump(microseconds::zero()); }
    void show_screen() { flush_screen(); }
    void wait_input(std::uint64_t limit_us);
    std::uint64_t elapsed_us() const { return static_cast<std::uint64_t>(elapsed().count()); }
    host::posix_files& files() { return files_; }
    bool mouse_attached() { return profile_.usable() && profile_.reports_mouse && take_terminal(); }
    void mouse_used();  // the first use of a driver the reset found turns the terminal's reports on

    // The terminal
    bool take_terminal();
    void take_size();  // the window's size, read at the start and on every resize
    void wait_for_window();
    bool note_shows() const { return !window_fits(columns_, rows_); }
    std::string enter_sequence() const;
    std::string leave_sequence() const;
    void flush_screen();
    void render_frame();  // into frame_: what brings the terminal to the video memory
    void park_cursor();   // where the cursor waits between frames
    // After a resize: where the cursor is now tells what the terminal moved, which is put back.
    void ask_cursor_position();
    void take_cursor_answer();
    struct window_shape {
        int columns = 0;
        int rows = 0;
    };
    void follow_shift(cursor_position at, const window_shape& then);
    void stop_and_continue();
    void take_back();
    [[noreturn]] void lose_terminal();

    // Input
    void pump(std::optional<microseconds> limit);
    std::optional<microseconds> wait_limit(std::optional<microseconds> limit) const;
    void read_terminal();
    bool terminal_readable_now();  // and when it holds nothing, notes the moment
    void settle_input();           // lets time decide what the decoder holds
    int read_while_writing();      // milliseconds the write may then wait for room (-1: no limit)
    void take_events();
    void handle_signals();
    microseconds elapsed() const;
    std::uint64_t now_ms() const;

    const clock::time_point start_;
    terminal_profile profile_;
    host::posix_files files_;
    // Built when the terminal is taken: a run that cannot show anything needs neither.
    std::optional<presenter> presenter_;
    std::optional<input_decoder> decoder_;
    bool active_ = false;  // the terminal is taken
    bool mouse_reporting_ = false;
    std::string frame_;

    // Raw mode was given up and taken back since a select looked at the terminal: what it found
    // readable then may block now.
    std::uint32_t mode_changes_ = 0;
    bool own_continue_pending_ = false;  // the continue note of our own stop is still to come

    int columns_ = 0;  // the window's size, once the terminal is taken
    int rows_ = 0;
    std::optional<size_note> note_;  // shown instead of the screen while the window is too small
    bool note_stale_ = false;        // the note shown does not say the window's size, or was overwritten
    struct parked_at {
        int row = -1;        // where the cursor was left (none yet)
        window_shape shape;  // in a window of this size
    } parked_;
    struct cursor_question {
        bool out = false;    // asked, and the answer not yet in
        window_shape shape;  // the window's size when asked
        std::chrono::microseconds deadline{};
    } question_;
    std::optional<cursor_position> answer_;
    int displacement_ = 0;  // how many rows below where they were drawn the terminal shows them

    // The latest moment the terminal was seen holding nothing to read (milliseconds, as now_ms()):
    // whatever is read later arrived after it.
    std::uint64_t quiet_ms_ = 0;

    host::resize_rule resizes_;  // a resize repaints every written cell, once the resizes have settled
};

}  // namespace platform::terminal
