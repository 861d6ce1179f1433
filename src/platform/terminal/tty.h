// The controlling terminal: raw mode, its size, the signals that concern it, and the one restore that
// every way out of the program runs, so the terminal is never left broken.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::terminal::tty {

struct window_size {
    int columns = 0;
    int rows = 0;
};

bool is_terminal(int fd);
std::optional<window_size> size(int fd);

// Writes all of `bytes`, across partial writes and interruptions, waiting as long as the terminal
// takes to read them: never call it with signals blocked, so that an ending signal still ends a
// program stuck here. Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t length);
inline bool write_all(int fd, std::string_view bytes) { return write_all(fd, bytes.data(), bytes.size()); }

// As write_all(), but a write to the taken terminal never blocks inside write() itself, so input
// is not left to age behind output: while the terminal has no room, `meanwhile` is called (to read
// what the input holds and take the signal notes) and returns how long the wait for room may then
// last, in milliseconds (-1: as long as it takes), or give_up_writing to leave the rest unwritten;
// input arriving on the taken terminal or a signal note ends the wait too. Where the terminal could
// not be opened a second time, non-blocking, it is write_all() and `meanwhile` is not called.
inline constexpr int give_up_writing = -2;
bool write_all_attending(int fd, std::string_view bytes, const std::function<int()>& meanwhile);

// Writes to the taken terminal what it takes within about a second and drops the rest: for the
// last bytes on the way out, which must not wait on a terminal that does not read. False when
// something was dropped or the terminal is not taken. Async-signal-safe.
bool write_bounded(const char* bytes, std::size_t length);
inline bool write_bounded(std::string_view bytes) { return write_bounded(bytes.data(), bytes.size()); }

// Installs the handlers of every signal that would end the process (but SIGPIPE, which waits for
// acquire()), and an atexit hook: each way out then runs restore() (which does nothing until the
// terminal is taken) and ends as the signal says. Call it before the terminal is first looked at, since even reading its terminfo entry can
// hang (an entry that is a FIFO), and Ctrl-C must still end the program quietly. Idempotent.
void install_ending_handlers();

// Takes the terminal: waits, stopped, while the program is a background job; saves the terminal's
// settings (the first time only), puts it in raw mode and writes `enter`. From then on restore()
// puts the saved settings back and writes `leave`, and the ending handlers (installed here if they
// are not yet) and the atexit hook make sure it runs on every way out; the atexit hook also closes
// what acquire opened. `leave` is kept in a fixed buffer so a signal handler can write it; false
// when it does not fit, the terminal refuses raw mode, or the job can never be in the foreground.
bool acquire(int in_fd, int out_fd, std::string_view enter, std::string_view leave);

// Raw mode and `enter` again, after the terminal was handed back for a stop; continued in the
// background, it first waits, stopped, to be brought to the foreground.
void reacquire(std::string_view enter);

// Hands the terminal back: puts the saved settings back, then writes the leave bytes as
// write_bounded() does, so it never hangs on a terminal that does not read. Does nothing when the
// terminal is not taken. Async-signal-safe.
void restore() noexcept;

// Hands the terminal back and stops the process; returns once it is continued.
void suspend();

// What the signal handlers left for the main loop, read from the self-pipe.
enum class signal_note : char { resize = 'W', suspend = 'Z', resume = 'C' };

// The self-pipe's read end, to wait on beside the terminal; -1 before acquire().
int signal_fd();
// Drains the self-pipe, oldest first: at most one note of each kind, however many signals came.
std::vector<signal_note> take_signals();

}  // namespace platform::terminal::tty
