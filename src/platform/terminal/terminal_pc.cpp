#include "platform/terminal/terminal_pc.h"

#include <sys/select.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

constexpr int terminal_in = 0;
constexpr int terminal_out = 1;

constexpr std::uint8_t escape_key = host::escape_code;

// Resizes repainted closer together than this are a storm (tmux reports a size up to 250 ms late).
constexpr std::chrono::microseconds storm_gap{400000};

// Reads of the terminal, beyond the first, that one pass may make while the key queue is full.
constexpr int flood_reads_per_pass = 64;

namespace sequence {
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view colours_reset = "\x1b[0m";
constexpr std::string_view where_is_the_cursor = "\x1b[6n";
}  // namespace sequence

// The terminal is looked up only once a signal that ends the program would end it through the
// one restore: the look-up itself may hang (a terminfo entry that is a FIFO).
terminal_profile probe_with_signals_handled() {
    tty::install_ending_handlers();
    return terminal_profile::probe();
}

}  // namespace

terminal_pc::terminal_pc() : start_(clock::now()), profile_(probe_with_signals_handled()) {
    set_video_mode(profile_.text_mode());
}

terminal_pc::~terminal_pc() { tty::restore(); }

// ---- The terminal

bool terminal_pc::take_terminal() {
    if (active_ || !profile_.usable()) return active_;
    presenter_.emplace(profile_.caps);
    input_.emplace(terminal_in, start_, std::move(profile_.keys));
    window_.emplace(profile_.caps.move_cursor, profile_.caps.clear_to_eol);
    active_ = tty::acquire(terminal_in, terminal_out, enter_sequence(), leave_sequence());
    // A terminal that refuses raw mode is treated like one the viewer cannot run on.
    if (!active_) profile_.refused = refusal::no_raw_mode;
    if (active_) {
        take_size();
        wait_for_window();
    }
    return active_;
}

void terminal_pc::take_size() {
    const std::optional<tty::window_size> size = tty::size(terminal_out);
    const bool told = size && size->columns > 0 && size->rows > 0;
    window_->resized(told ? size->columns : profile_.assumed_columns, told ? size->rows : profile_.assumed_rows);
    presenter_->set_terminal_size(window_->columns(), window_->rows());
}

// At the start, in a window too small: the note, until the window is large enough or Escape ends
// the run.
void terminal_pc::wait_for_window() {
    while (window_->note_shows()) {
        flush_screen();
        pump(std::nullopt);
    }
}

std::string terminal_pc::enter_sequence() const {
    std::string bytes = profile_.enable_acs;  // where the line-drawing set needs setting up first
    bytes += profile_.keypad_on;
    bytes += sequence::autowrap_off;  // writing the last cell of a row must never scroll
    bytes += profile_.cursor_off;
    if (mouse_reporting_) bytes += sequence::mouse_on;
    return bytes;
}

std::string terminal_pc::leave_sequence() const {
    std::string bytes(sequence::mouse_off);
    bytes += profile_.caps.exit_acs;  // a flush cut short by a signal may have left it on
    bytes += sequence::colours_reset;
    bytes += sequence::autowrap_on;
    bytes += profile_.cursor_on;
    bytes += profile_.keypad_off;
    bytes += profile_.park_cursor;
    return bytes;
}

// Output and input meet here only: while a frame waits for room, or the cursor question for its
// answer, the terminal is read, so keys are never left to age behind output; what is read is only
// queued and noted (and a stop handed back at once), never drawn from inside the wait.
void terminal_pc::flush_screen() {
    if (!active_) return;
    frame_.clear();
    if (resizes_.pending()) {
        // Nothing is drawn for a window still changing: what it moved is asked once it has settled.
        if (!resizes_.due(elapsed())) return;
        resizes_.repainted();
        if (!follow_resizes()) return;
        presenter_->invalidate();
        window_->overwritten();
    }
    do {
        render_frame();
        frame_dropped_ = false;
        write_attending(frame_);
        frame_.clear();
    } while (frame_dropped_);
}

// A terminal may move its rows for a resize well before it says so (tmux holds the size back for a
// while during a storm of them), so an answer then may be for a window not yet told of. A resize
// alone is followed by the answer; one of a storm (more than one before the repaint, or soon after
// the last) clears every row of the window instead, and asks nothing.
bool terminal_pc::follow_resizes() {
    const bool storm = resizes_since_repaint_ > 1 || elapsed() - last_resize_repaint_ < storm_gap;
    resizes_since_repaint_ = 0;
    last_resize_repaint_ = elapsed();
    if (storm) {
        window_->lost_track();
        return true;
    }
    if (window_->ask(elapsed())) write_attending(sequence::where_is_the_cursor);
    while (window_->waiting(elapsed())) pump(window_->answer_deadline() - elapsed(), waiting_for::cursor_answer);
    if (resizes_.pending()) return false;  // resized again meanwhile: its own settling decides
    if (window_->follow(frame_)) return true;
    take_size();  // the window said to have changed: looked at again, once it has settled
    resizes_.resized(elapsed());
    return false;
}

void terminal_pc::render_frame() {
    if (window_->note_shows()) {
        window_->show_note(frame_);
        return;
    }
    if (window_->prepare_screen(frame_)) presenter_->invalidate();
    const std::uint16_t segment = video().bios_segment();
    const std::size_t before = frame_.size();
    presenter_->render(video().screen(segment), video().written(segment), mouse().pointer(), frame_);
    // The (hidden) cursor waits on the window's last row: a terminal whose window shrinks keeps the
    // cursor's row in view and may drop the rows below it, which would lose what they showed.
    if (frame_.size() != before) window_->park(frame_);
}

void terminal_pc::write_attending(std::string_view bytes) {
    if (!bytes.empty() && !tty::write_all_attending(terminal_out, bytes, [this] { return read_while_writing(); }))
        lose_terminal();
}

void terminal_pc::take_back() {
    tty::reacquire(enter_sequence());
    input_->mode_changed();
    presenter_->invalidate();  // whatever ran meanwhile may have written over the screen
    window_->overwritten();
}

void terminal_pc::lose_terminal() {
    // Nothing more can be shown; flushing again would only fail again.
    tty::restore();
    std::exit(0);
}

// ---- Input

void terminal_pc::pump(std::optional<microseconds> limit, waiting_for what) {
    if (!active_) {
        // No terminal to read: time passes, but nobody will ever type.
        if (!limit) exit_program(0);
        timeval timeout{static_cast<time_t>(limit->count() / 1000000),
                        static_cast<suseconds_t>(limit->count() % 1000000)};
        select(0, nullptr, nullptr, nullptr, &timeout);
        return;
    }
    // A repaint falling due wakes the wait, but not the wait for the cursor's answer, which that
    // repaint is already waiting on.
    if (const std::optional<microseconds> due = resizes_.deadline(); due && what == waiting_for::anything) {
        const microseconds until = std::max(microseconds::zero(), *due - elapsed());
        limit = limit ? std::min(*limit, until) : until;
    }
    if (input_->wait(limit)) handle_signals(false);
    input_->take();
    take_events();
    // A flood the viewer cannot keep up with: what does not fit is dropped anyway, so go through
    // it quickly to whatever Escape follows, rather than one read for each key the viewer takes.
    for (int reads = 0; reads < flood_reads_per_pass && key_queue_full() && input_->take_more(); ++reads) take_events();
    if (input_->gone()) exit_program(0);  // nobody is there any more
}

int terminal_pc::read_while_writing() {
    handle_signals(true);
    if (frame_dropped_) return tty::give_up_writing;
    const int wait_ms = input_->take_now();
    take_events();
    if (input_->gone()) exit_program(0);
    return wait_ms;
}

void terminal_pc::take_events() {
    input_event event;
    while (input_->next(event)) {
        if (event.type == input_event::kind::position) {
            window_->answered(event.position);
            continue;
        }
        if (window_->note_shows()) {
            // Nothing the user does reaches the viewer while it cannot be seen, but Escape still ends it.
            if (event.type == input_event::kind::key && event.key == pc_key{false, escape_key}) exit_program(0);
            continue;
        }
        if (event.type == input_event::kind::key) key_arrived(event.key);
        else
            // Row 24 may be off the terminal (80x24), where the pointer must not go either.
            mouse_arrived(event.mouse.column, std::min(event.mouse.row, window_->rows() - 1), event.mouse.buttons);
    }
}

// While a frame waits for room (`writing`), a stop still hands the terminal back at once; the frame
// is then dropped, and drawn again whole once the viewer runs again.
void terminal_pc::handle_signals(bool writing) {
    for (const tty::signal_note note : tty::take_signals()) {
        switch (note) {
            case tty::signal_note::resize:
                // The size is taken at once, so that nothing more is drawn for a window that has
                // shrunk; the repaint waits until the resizes have settled.
                take_size();
                resizes_.resized(elapsed());
                ++resizes_since_repaint_;
                break;
            case tty::signal_note::suspend:
                tty::suspend();
                // Continued: raw mode back before anything is read, so a key waiting meanwhile is never
                // read by a terminal in line mode, which would hold the viewer until Enter.
                continues_.on(continue_input::own_stop_returned);
                take_back();
                frame_dropped_ = writing;
                break;
            case tty::signal_note::resume:
                if (continues_.on(continue_input::continue_noted)) {
                    take_back();
                    frame_dropped_ = writing;
                }
                break;
        }
    }
}

// ---- What the emulated PC asks of it

void terminal_pc::wait_input(std::uint64_t limit_us) {
    if (limit_us == host::wait_forever) pump(std::nullopt);
    else pump(microseconds(static_cast<microseconds::rep>(limit_us)));
}

void terminal_pc::exit_program(std::uint8_t status) {
    // The last frame must not wait on a terminal that no longer reads: the way out stays bounded.
    if (active_) {
        frame_.clear();
        // A note that shows is taken off again: the viewer leaves nothing in a window too small for it.
        if (window_->note_shows()) {
            window_->take_note_off(frame_);
        } else {
            if (resizes_.pending()) presenter_->invalidate();  // the last screen is left whole
            render_frame();
        }
        tty::write_bounded(frame_);
    }
    tty::restore();
    std::exit(status);
}

// The viewer resets the driver whatever its settings say, and uses it only where they allow the
// mouse: until then the terminal keeps its own mouse (selection, paste) and sends no reports.
void terminal_pc::mouse_used() {
    if (mouse_reporting_ || !mouse().present()) return;
    mouse_reporting_ = true;
    if (active_ && !tty::write_all(terminal_out, sequence::mouse_on)) lose_terminal();
}

}  // namespace platform::terminal
