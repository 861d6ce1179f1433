#include "platform/terminal/terminal_pc.h"

#include <sys/select.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

constexpr int terminal_in = 0;
constexpr int terminal_out = 1;

constexpr std::uint8_t escape_key = host::escape_code;

// Far enough to mean "no deadline" without overflowing the clock's arithmetic (a year).
constexpr std::uint64_t latest_deadline_ms = 365ull * 24 * 3600 * 1000;

// Reads of the terminal, beyond the first, that one pass may make while the key queue is full.
constexpr int flood_reads_per_pass = 64;

namespace sequence {
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view colours_reset = "\x1b[0m";
constexpr std::string_view where_is_the_cursor = "\x1b[6n";
constexpr std::string_view reverse_index = "\x1bM";  // on the top row: everything one row down
}  // namespace sequence

// How long a terminal is given to say where the cursor is; one that does not answer costs this once
// a resize.
constexpr std::chrono::microseconds position_wait{200000};

// The terminal is looked up only once a signal that ends the program would end it through the
// one restore: the look-up itself may hang (a terminfo entry that is a FIFO).
terminal_profile probe_with_signals_handled() {
    tty::install_ending_handlers();
    return terminal_profile::probe();
}

timeval as_timeval(std::chrono::microseconds wait) {
    timeval timeout{};
    timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(wait.count() / 1000000);
    timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(wait.count() % 1000000);
    return timeout;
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
    decoder_.emplace(std::move(profile_.keys));
    note_.emplace(profile_.caps.move_cursor);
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
    columns_ = told ? size->columns : profile_.assumed_columns;
    rows_ = told ? size->rows : profile_.assumed_rows;
    presenter_->set_terminal_size(columns_, rows_);
    note_stale_ = true;
}

// At the start, in a window too small: the note, until the window is large enough or Escape ends
// the run.
void terminal_pc::wait_for_window() {
    while (note_shows()) {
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

void terminal_pc::flush_screen() {
    if (!active_) return;
    take_cursor_answer();
    if (resizes_.due(elapsed())) {
        resizes_.repainted();
        presenter_->invalidate();
        note_stale_ = true;
    }
    render_frame();
    // Keys go on arriving while a slow terminal takes the frame: they are read meanwhile, so none
    // waits behind it long enough to be taken apart by the time-out.
    if (!frame_.empty() && !tty::write_all_attending(terminal_out, frame_, [this] { return read_while_writing(); }))
        lose_terminal();
}

void terminal_pc::render_frame() {
    frame_.clear();
    if (note_shows()) {
        if (note_stale_) {
            note_->show(columns_, rows_, frame_);
            park_cursor();
        }
        note_stale_ = false;
        return;
    }
    // Back from a window too small: nothing of the note stays outside the viewer's own cells.
    note_->clear(rows_, frame_);
    const std::uint16_t segment = video().bios_segment();
    presenter_->render(video().screen(segment), video().written(segment), mouse().pointer(), frame_);
    // The (hidden) cursor waits on the window's last row: a terminal whose window shrinks keeps the
    // cursor's row in view and may drop the rows below it, which would lose what they showed.
    if (!frame_.empty()) park_cursor();
}

void terminal_pc::park_cursor() {
    frame_ += profile_.caps.move_cursor(rows_ - 1, 0);
    parked_ = {rows_ - 1, {columns_, rows_}};
}

// A window that changed height may have moved what the terminal shows: up, to keep the cursor's row
// in view, or down, to bring back rows it had pushed out at the top. Nothing is drawn until the terminal
// has said where the cursor is now (or has had its moment to), so the move is what the cursor's row
// shows. While the viewer's screen shows, what moved is scrolled back, so that the repaint lands on
// the cells it drew before and leaves no copy of them beside it; while the note shows, nothing is
// moved, and a window that grows back brings the screen back itself.
void terminal_pc::ask_cursor_position() {
    if (parked_.row < 0 || question_.out) return;
    if (!tty::write_all_attending(terminal_out, sequence::where_is_the_cursor, [this] { return read_while_writing(); }))
        lose_terminal();
    question_ = {true, {columns_, rows_}, elapsed() + position_wait};
}

void terminal_pc::take_cursor_answer() {
    while (question_.out) {
        while (question_.out && elapsed() < question_.deadline) pump(question_.deadline - elapsed());
        question_.out = false;  // an answer that comes later is not for this question
        if (!answer_) return;
        const cursor_position at = *std::exchange(answer_, std::nullopt);
        follow_shift(at, question_.shape);
        // A resize while the question was out may have come after the answer: ask again.
        if (rows_ != question_.shape.rows || columns_ != question_.shape.columns) ask_cursor_position();
    }
}

void terminal_pc::follow_shift(cursor_position at, const window_shape& then) {
    const int moved = at.row - parked_.row;
    const int grown = then.rows - parked_.shape.rows;
    // Only a change of height moves rows as a whole; a terminal that rewraps its rows to a new width
    // may put the cursor anywhere. A cursor moved by something else than the window (another program
    // writing to the terminal) says nothing about the screen either.
    const bool from_the_window = then.columns == parked_.shape.columns && at.column == 0 &&
                                 (grown < 0 ? moved >= grown && moved <= 0 : moved >= 0 && moved <= grown);
    parked_ = {at.row, then};
    if (!from_the_window) {
        displacement_ = 0;
        return;
    }
    displacement_ += moved;
    if (note_shows() || displacement_ == 0) return;
    std::string shift(sequence::colours_reset);  // rows scrolled in take the terminal's own colours
    if (displacement_ > 0) {
        shift += profile_.caps.move_cursor(rows_ - 1, 0);
        shift.append(static_cast<std::size_t>(displacement_), '\n');
    } else {
        shift += profile_.caps.move_cursor(0, 0);
        for (int i = 0; i < -displacement_; ++i) shift += sequence::reverse_index;
    }
    shift += profile_.caps.move_cursor(rows_ - 1, 0);
    parked_ = {rows_ - 1, {columns_, rows_}};
    displacement_ = 0;
    if (!tty::write_all_attending(terminal_out, shift, [this] { return read_while_writing(); })) lose_terminal();
}

void terminal_pc::stop_and_continue() {
    tty::suspend();
    // Continued: raw mode back before anything is read, so a key waiting meanwhile is never read
    // by a terminal in line mode, which would hold the viewer until Enter.
    own_continue_pending_ = true;
    take_back();
}

void terminal_pc::take_back() {
    tty::reacquire(enter_sequence());
    ++mode_changes_;
    presenter_->invalidate();  // whatever ran meanwhile may have written over the screen
    note_stale_ = true;
    flush_screen();
}

void terminal_pc::lose_terminal() {
    // Nothing more can be shown; flushing again would only fail again.
    tty::restore();
    std::exit(0);
}

// ---- Input

std::chrono::microseconds terminal_pc::elapsed() const {
    return std::chrono::duration_cast<microseconds>(clock::now() - start_);
}

std::uint64_t terminal_pc::now_ms() const { return static_cast<std::uint64_t>(elapsed().count() / 1000); }

std::optional<std::chrono::microseconds> terminal_pc::wait_limit(std::optional<microseconds> limit) const {
    const auto sooner = [&limit](microseconds until) {
        until = std::max(microseconds::zero(), until);
        limit = limit ? std::min(*limit, until) : until;
    };
    if (const std::optional<std::uint64_t> deadline = decoder_->deadline()) {
        // The deadline counts milliseconds from the start, as now_ms() does; it may saturate at "never".
        const std::chrono::milliseconds due(static_cast<std::int64_t>(std::min(*deadline, latest_deadline_ms)));
        sooner(due - elapsed());
    }
    if (const std::optional<microseconds> due = resizes_.deadline()) sooner(*due - elapsed());
    return limit;
}

void terminal_pc::pump(std::optional<microseconds> limit) {
    if (!active_) {
        // No terminal to read: time passes, but nobody will ever type.
        if (!limit) exit_program(0);
        timeval timeout = as_timeval(*limit);
        select(0, nullptr, nullptr, nullptr, &timeout);
        return;
    }
    const std::optional<microseconds> wait = wait_limit(limit);
    const int signals = tty::signal_fd();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal_in, &readable);
    if (signals >= 0) FD_SET(signals, &readable);
    timeval timeout = wait ? as_timeval(*wait) : timeval{};
    const std::uint32_t mode_changes = mode_changes_;
    const int ready =
        select(std::max(terminal_in, signals) + 1, &readable, nullptr, nullptr, wait ? &timeout : nullptr);
    if (ready < 0 && errno != EINTR) exit_program(0);  // the terminal is gone
    if (ready == 0) quiet_ms_ = now_ms();
    if (ready > 0) {
        const bool terminal_ready = FD_ISSET(terminal_in, &readable);
        if (!terminal_ready) quiet_ms_ = now_ms();
        if (signals >= 0 && FD_ISSET(signals, &readable)) handle_signals();
        // Read only what a select in raw mode found: in line mode a read would wait for Enter.
        if (terminal_ready && mode_changes == mode_changes_) read_terminal();
    }
    settle_input();
    take_events();
    // A flood the viewer cannot keep up with: what does not fit is dropped anyway, so go through
    // it quickly to whatever Escape follows, rather than one read for each key the viewer takes.
    for (int reads = 0; reads < flood_reads_per_pass && key_queue_full() && terminal_readable_now(); ++reads) {
        read_terminal();
        take_events();
    }
}

bool terminal_pc::terminal_readable_now() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal_in, &readable);
    timeval no_wait{};
    const bool ready = select(terminal_in + 1, &readable, nullptr, nullptr, &no_wait) > 0;
    if (!ready) quiet_ms_ = now_ms();
    return ready;
}

void terminal_pc::settle_input() {
    // Time decides a pending ESC only once the terminal has been seen holding nothing after its
    // time-out: bytes that waited there while the viewer was busy may still complete it.
    const std::optional<std::uint64_t> deadline = decoder_->deadline();
    if (deadline && *deadline <= now_ms() && terminal_readable_now()) read_terminal();
    decoder_->advance(quiet_ms_);
}

int terminal_pc::read_while_writing() {
    if (terminal_readable_now()) read_terminal();
    decoder_->advance(quiet_ms_);
    take_events();
    const std::optional<std::uint64_t> deadline = decoder_->deadline();
    if (!deadline) return -1;
    // Looked at again once the time-out has passed, so a lone ESC is told from the next key in time.
    const std::uint64_t now = now_ms();
    constexpr std::uint64_t longest = std::numeric_limits<int>::max();
    return *deadline <= now ? 0 : static_cast<int>(std::min(*deadline - now, longest));
}

void terminal_pc::read_terminal() {
    char bytes[4096];
    const ssize_t n = ::read(terminal_in, bytes, sizeof bytes);
    if (n > 0) {
        // They came after the terminal was last seen holding nothing, and by now.
        decoder_->feed(std::string_view(bytes, static_cast<std::size_t>(n)), quiet_ms_, now_ms());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    exit_program(0);  // end of input, EIO or a hang-up: nobody is there any more
}

void terminal_pc::take_events() {
    input_event event;
    while (decoder_->next(event)) {
        if (event.type == input_event::kind::position) {
            if (question_.out) answer_ = event.position;
            question_.out = false;
            continue;
        }
        if (note_shows()) {
            // Nothing the user does reaches the viewer while it cannot be seen, but Escape still ends it.
            if (event.type == input_event::kind::key && event.key == pc_key{false, escape_key}) exit_program(0);
            continue;
        }
        if (event.type == input_event::kind::key) key_arrived(event.key);
        else
            // Row 24 may be off the terminal (80x24), where the pointer must not go either.
            mouse_arrived(event.mouse.column, std::min(event.mouse.row, rows_ - 1), event.mouse.buttons);
    }
}

void terminal_pc::handle_signals() {
    for (const tty::signal_note note : tty::take_signals()) {
        switch (note) {
            case tty::signal_note::resize:
                // The size is taken at once, so that nothing more is drawn for a window that has
                // shrunk; the repaint waits until the resizes have settled.
                take_size();
                resizes_.resized(elapsed());
                ask_cursor_position();
                break;
            case tty::signal_note::suspend: stop_and_continue(); break;
            case tty::signal_note::resume:
                // A continue after a stop of our own was handled when the stop returned; any other
                // (a stop from outside by SIGSTOP) finds the screen possibly changed.
                if (own_continue_pending_) own_continue_pending_ = false;
                else take_back();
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
    if (resizes_.pending() && active_) {
        resizes_.repainted();  // the last screen is left whole, however recent the resize
        presenter_->invalidate();
        note_stale_ = true;
    }
    // The last frame must not wait on a terminal that no longer reads: the way out stays bounded.
    if (active_) {
        // A note that shows is taken off again: the viewer leaves nothing in a window too small for it.
        if (note_shows()) {
            frame_.clear();
            note_->clear(rows_, frame_);
        } else {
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
