#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform::terminal::tty {

namespace {

// Asked to go: hand the terminal back and end with the viewer's silent status 0.
constexpr std::array ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// The same, but only once the terminal is taken: until then the one write is a refusal on standard
// error, and a closed pipe there must not make a quiet success of it.
constexpr int broken_pipe = SIGPIPE;
// Faults: hand the terminal back, then die by the signal so a crash still shows as one.
constexpr std::array fatal_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every other signal whose default action ends the process: handed back, then the same death. Only
// where the default is still in place, so a signal the parent ignored stays ignored. (The real-time
// signals, which also end a process by default, are added at run time.)
constexpr std::array other_deadly_signals = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

struct noted_signal {
    int number;
    signal_note note;
};
// Handled in the main loop, since they need more than async-signal-safe calls.
constexpr std::array noted_signals = {
    noted_signal{SIGWINCH, signal_note::resize},
    noted_signal{SIGTSTP, signal_note::suspend},
    noted_signal{SIGCONT, signal_note::resume},
};

// A slow link still takes the few hundred bytes of the leave sequence within this; a terminal that
// reads nothing at all (a stalled connection, a paused pane) cannot hold the way out any longer.
constexpr long leave_patience_ms = 1000;

// Everything a signal handler must reach, and nothing else: which terminal is taken, the settings
// to put back, the bytes that hand it back, and the self-pipe. Filled with signals blocked.
struct taken_terminal {
    volatile std::sig_atomic_t taken = 0;
    int in_fd = -1;
    int out_fd = -1;
    // The same terminal opened once more, non-blocking, so that the description the shell shares
    // keeps its flags: for the last bytes, which must never wait on a terminal that does not read,
    // and for the frames, which wait for room beside the input. -1 when the device cannot be opened
    // again (then out_fd goes non-blocking for the last bytes only, and frames block as they write).
    int nonblocking_out_fd = -1;
    bool saved_valid = false;
    termios saved{};
    termios raw{};
    std::array<char, 512> leave{};
    std::size_t leave_length = 0;
    int pipe_read = -1;
    int pipe_write = -1;
    // Whether a note of each kind is in the pipe, unread: one is enough, so a flood of signals
    // neither fills the pipe nor piles up work for the main loop.
    std::array<volatile std::sig_atomic_t, noted_signals.size()> noted{};
    bool ending_handlers_installed = false;
    bool taken_handlers_installed = false;
};
taken_terminal terminal;

class signals_blocked {
public:
    signals_blocked() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~signals_blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    signals_blocked(const signals_blocked&) = delete;
    signals_blocked& operator=(const signals_blocked&) = delete;

private:
    sigset_t old_{};
};

termios raw_from(const termios& cooked) {
    termios raw = cooked;
    // Ctrl-C, Ctrl-S, Ctrl-Q and CR arrive as the bytes they are; output processing stays as it was.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// At once, never after the output drains: a terminal that does not read would hold it forever.
void set_attributes(int fd, const termios& settings) {
    while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// No deadline: wait for room as long as the terminal takes.
constexpr long no_deadline = -1;

// Writes, waiting for room on a non-blocking descriptor until the deadline; drops the rest.
// Async-signal-safe.
bool write_until(int fd, const char* bytes, std::size_t length, long deadline_ms) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const long left = deadline_ms == no_deadline ? -1 : deadline_ms - monotonic_ms();
            if (deadline_ms != no_deadline && left <= 0) return false;
            pollfd writable{fd, POLLOUT, 0};
            poll(&writable, 1, static_cast<int>(left));
            continue;
        }
        return false;  // the terminal is gone
    }
    return true;
}

// Writes to the taken terminal what it takes within the patience, without ever blocking on it.
bool write_bounded_to_terminal(const char* bytes, std::size_t length) {
    const long deadline = monotonic_ms() + leave_patience_ms;
    if (terminal.nonblocking_out_fd >= 0) return write_until(terminal.nonblocking_out_fd, bytes, length, deadline);
    const int fd = terminal.out_fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    const bool was_blocking = (flags & O_NONBLOCK) == 0;
    if (was_blocking && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    const bool all = write_until(fd, bytes, length, deadline);
    if (was_blocking) fcntl(fd, F_SETFL, flags);
    return all;
}

// The output terminal opened afresh, non-blocking, if it is the same device; else -1.
int open_nonblocking_twin(int out_fd) {
    char path[256];
    if (ttyname_r(out_fd, path, sizeof path) != 0) return -1;
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat given {};
    if (fstat(fd, &opened) != 0 || fstat(out_fd, &given) != 0 || !S_ISCHR(opened.st_mode) ||
        opened.st_rdev != given.st_rdev) {
        close(fd);
        return -1;
    }
    return fd;
}

void note_signal(int number) {
    const int saved_errno = errno;
    for (std::size_t i = 0; i < noted_signals.size(); ++i) {
        if (noted_signals[i].number != number || terminal.pipe_write < 0 || terminal.noted[i]) continue;
        const char byte = static_cast<char>(noted_signals[i].note);
        // The pipe holds at most one byte of each kind, so this never finds it full; and it is
        // non-blocking all the same.
        if (::write(terminal.pipe_write, &byte, 1) == 1) terminal.noted[i] = 1;
    }
    errno = saved_errno;
}

void end_on_signal(int) {
    restore();
    _exit(0);
}

void die_by_signal(int number) {
    restore();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
    // The signal is blocked while its handler runs: let it act now, with its default action.
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    // No other handler runs while one does, so a restore is never interrupted by another.
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

// In one call where the default is in place, as it nearly always is: what was there before is put
// back when it was not the default (a signal the parent ignored). Called with every signal blocked,
// so none meets the handler where it does not belong; an ignored one that came meanwhile is dropped
// when its SIG_IGN is back, as it would have been.
void install_over_default(int number) {
    struct sigaction action {};
    action.sa_handler = die_by_signal;
    sigfillset(&action.sa_mask);
    struct sigaction before {};
    if (sigaction(number, &action, &before) != 0) return;
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) sigaction(number, &before, nullptr);
}

// Closes what acquire() opened, so nothing is left open at the end.
void close_descriptors() {
    const signals_blocked blocked;
    for (int* fd : {&terminal.pipe_read, &terminal.pipe_write, &terminal.nonblocking_out_fd}) {
        if (*fd < 0) continue;
        const int open_fd = *fd;
        *fd = -1;
        close(open_fd);
    }
}

void leave_at_exit() {
    restore();
    close_descriptors();
}

bool make_nonblocking_cloexec(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

bool open_self_pipe() {
    if (terminal.pipe_read >= 0) return true;
    int ends[2];
    if (pipe(ends) != 0) return false;
    if (!make_nonblocking_cloexec(ends[0]) || !make_nonblocking_cloexec(ends[1])) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    terminal.pipe_read = ends[0];
    terminal.pipe_write = ends[1];
    return true;
}

// The signals that concern a taken terminal. The ones the main loop handles wait until then, so that
// a stop before it (Ctrl-Z while the terminal is still looked up) stops the program as any other.
void install_taken_handlers() {
    if (terminal.taken_handlers_installed) return;
    terminal.taken_handlers_installed = true;
    install(broken_pipe, end_on_signal, 0);
    for (const noted_signal& s : noted_signals) install(s.number, note_signal, SA_RESTART);
}

// A job in the background may not change its terminal: the kernel stops it with SIGTTOU until the
// shell brings it to the foreground, and then lets the call through. TCOON changes nothing here
// (output was never suspended with TCOOFF), so the call asks just that, before the terminal's
// settings are read or changed. Where the parent ignores or blocks SIGTTOU the kernel lets the call
// through at once, as it would any change. False when the job can never have the terminal (EIO: its
// shell is gone, and an orphaned job is not stopped).
bool wait_for_foreground(int fd) {
    while (tcflow(fd, TCOON) != 0)
        if (errno != EINTR) return errno != EIO;
    return true;
}

}  // namespace

void install_ending_handlers() {
    if (terminal.ending_handlers_installed) return;
    terminal.ending_handlers_installed = true;
    for (int number : ending_signals) install(number, end_on_signal, 0);
    for (int number : fatal_signals) install(number, die_by_signal, 0);
    const signals_blocked blocked;
    for (int number : other_deadly_signals) install_over_default(number);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) install_over_default(number);
#endif
    std::atexit(leave_at_exit);
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

std::optional<window_size> size(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return window_size{ws.ws_col, ws.ws_row};
}

bool write_all(int fd, const char* bytes, std::size_t length) {
    // A terminal someone left non-blocking is waited on until it takes more.
    return write_until(fd, bytes, length, no_deadline);
}

bool write_all_attending(int fd, std::string_view bytes, const std::function<int()>& meanwhile) {
    const int twin = terminal.nonblocking_out_fd;
    if (!terminal.taken || fd != terminal.out_fd || twin < 0) return write_all(fd, bytes);
    while (!bytes.empty()) {
        const ssize_t n = ::write(twin, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int wait_ms = meanwhile();
            if (wait_ms == give_up_writing) return true;
            pollfd ready[3] = {{twin, POLLOUT, 0}, {terminal.in_fd, POLLIN, 0}, {terminal.pipe_read, POLLIN, 0}};
            poll(ready, terminal.pipe_read >= 0 ? 3 : 2, wait_ms);
            continue;
        }
        return false;  // the terminal is gone
    }
    return true;
}

bool write_bounded(const char* bytes, std::size_t length) {
    if (!terminal.taken) return false;
    return write_bounded_to_terminal(bytes, length);
}

bool acquire(int in_fd, int out_fd, std::string_view enter, std::string_view leave) {
    if (leave.size() > terminal.leave.size()) return false;
    install_ending_handlers();
    // Before anything is read from the terminal or changed: the settings saved are the ones the
    // shell gives the job in the foreground.
    if (!wait_for_foreground(in_fd)) return false;
    {
        const signals_blocked blocked;
        if (!terminal.saved_valid) {
            if (tcgetattr(in_fd, &terminal.saved) != 0) return false;
            terminal.saved_valid = true;
            terminal.raw = raw_from(terminal.saved);
        }
        if (!open_self_pipe()) return false;
        if (terminal.nonblocking_out_fd < 0) terminal.nonblocking_out_fd = open_nonblocking_twin(out_fd);
        terminal.in_fd = in_fd;
        terminal.out_fd = out_fd;
        std::memcpy(terminal.leave.data(), leave.data(), leave.size());
        terminal.leave_length = leave.size();
        install_taken_handlers();
        if (tcsetattr(in_fd, TCSANOW, &terminal.raw) != 0) return false;
        terminal.taken = 1;
    }
    // With signals deliverable: an ending signal still ends a viewer whose terminal stalls here.
    write_all(out_fd, enter);
    return true;
}

void reacquire(std::string_view enter) {
    if (!terminal.saved_valid) return;
    // Continued in the background (bg): stopped again until brought to the foreground.
    wait_for_foreground(terminal.in_fd);
    {
        const signals_blocked blocked;
        set_attributes(terminal.in_fd, terminal.raw);
        terminal.taken = 1;
    }
    write_all(terminal.out_fd, enter);
}

void restore() noexcept {
    const signals_blocked blocked;
    if (!terminal.taken) return;
    terminal.taken = 0;
    // The settings first: whatever becomes of the bytes below, the shell gets its terminal back.
    set_attributes(terminal.in_fd, terminal.saved);
    write_bounded_to_terminal(terminal.leave.data(), terminal.leave_length);
    // Mouse reports still on their way never reach the shell.
    tcflush(terminal.in_fd, TCIFLUSH);
}

void suspend() {
    restore();
    kill(getpid(), SIGSTOP);
}

int signal_fd() { return terminal.pipe_read; }

std::vector<signal_note> take_signals() {
    std::vector<signal_note> notes;
    // Read and marked unread together, so a signal in between is neither lost nor noted twice.
    const signals_blocked blocked;
    if (terminal.pipe_read < 0) return notes;
    char bytes[noted_signals.size() * 4];
    for (;;) {
        const ssize_t n = ::read(terminal.pipe_read, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const auto note = static_cast<signal_note>(bytes[i]);
            for (std::size_t kind = 0; kind < noted_signals.size(); ++kind)
                if (noted_signals[kind].note == note) terminal.noted[kind] = 0;
            notes.push_back(note);
        }
    }
    return notes;
}

}  // namespace platform::terminal::tty
