#include "platform/terminal/tty.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace platform::terminal::tty {

namespace {

// Everything a signal handler must reach, and nothing else: which terminal is taken, the settings
// to put back, the bytes that hand it back, and the self-pipe. Filled with signals blocked.
struct taken_terminal {
    volatile std::sig_atomic_t taken = 0;
    int in_fd = -1;
    int out_fd = -1;
    bool saved_valid = false;
    termios saved{};
    termios raw{};
    std::array<char, 512> leave{};
    std::size_t leave_length = 0;
    int pipe_read = -1;
    int pipe_write = -1;
    bool hooks_installed = false;
};
taken_terminal terminal;

// Asked to go: hand the terminal back and end with the viewer's silent status 0.
constexpr std::array ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
// Faults: hand the terminal back, then die by the signal so a crash still shows as one.
constexpr std::array fatal_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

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

void set_attributes(int fd, int when, const termios& settings) {
    while (tcsetattr(fd, when, &settings) != 0 && errno == EINTR) {
    }
}

void note_signal(int number) {
    const int saved_errno = errno;
    for (const noted_signal& s : noted_signals) {
        if (s.number != number || terminal.pipe_write < 0) continue;
        const char byte = static_cast<char>(s.note);
        // A full pipe already holds a note of this kind, so losing the byte loses nothing.
        [[maybe_unused]] const ssize_t ignored = ::write(terminal.pipe_write, &byte, 1);
    }
    errno = saved_errno;
}

void end_on_signal(int) {
    restore();
    _exit(0);
}

void crash_on_signal(int number) {
    restore();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    // The re-raise of a fault must not wait behind a blocked mask; restore() blocks what it needs.
    if ((flags & SA_NODEFER) != 0)
        sigemptyset(&action.sa_mask);
    else
        sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

void restore_at_exit() { restore(); }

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

void install_hooks() {
    if (terminal.hooks_installed) return;
    terminal.hooks_installed = true;
    for (int number : ending_signals) install(number, end_on_signal, 0);
    // SA_NODEFER lets the re-raised signal act at once, with its default disposition.
    for (int number : fatal_signals) install(number, crash_on_signal, SA_RESETHAND | SA_NODEFER);
    for (const noted_signal& s : noted_signals) install(s.number, note_signal, SA_RESTART);
    std::atexit(restore_at_exit);
}

}  // namespace

bool is_terminal(int fd) { return isatty(fd) == 1; }

std::optional<window_size> size(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return window_size{ws.ws_col, ws.ws_row};
}

bool write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone left the terminal non-blocking: wait until it takes more.
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(fd, &writable);
            select(fd + 1, nullptr, &writable, nullptr, nullptr);
            continue;
        }
        return false;
    }
    return true;
}

bool acquire(int in_fd, int out_fd, std::string_view enter, std::string_view leave) {
    if (leave.size() > terminal.leave.size()) return false;
    const signals_blocked blocked;
    if (!terminal.saved_valid) {
        if (tcgetattr(in_fd, &terminal.saved) != 0) return false;
        terminal.saved_valid = true;
        terminal.raw = raw_from(terminal.saved);
    }
    if (!open_self_pipe()) return false;
    terminal.in_fd = in_fd;
    terminal.out_fd = out_fd;
    std::memcpy(terminal.leave.data(), leave.data(), leave.size());
    terminal.leave_length = leave.size();
    install_hooks();
    if (tcsetattr(in_fd, TCSADRAIN, &terminal.raw) != 0) return false;
    terminal.taken = 1;
    write_all(out_fd, enter);
    return true;
}

void reacquire(std::string_view enter) {
    const signals_blocked blocked;
    if (!terminal.saved_valid) return;
    set_attributes(terminal.in_fd, TCSADRAIN, terminal.raw);
    terminal.taken = 1;
    write_all(terminal.out_fd, enter);
}

void restore() noexcept {
    const signals_blocked blocked;
    if (!terminal.taken) return;
    terminal.taken = 0;
    write_all(terminal.out_fd, terminal.leave.data(), terminal.leave_length);
    // Flushing drops mouse reports still on their way, so they never reach the shell.
    set_attributes(terminal.in_fd, TCSAFLUSH, terminal.saved);
}

void suspend() {
    restore();
    kill(getpid(), SIGSTOP);
}

int signal_fd() { return terminal.pipe_read; }

std::vector<signal_note> take_signals() {
    std::vector<signal_note> notes;
    if (terminal.pipe_read < 0) return notes;
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(terminal.pipe_read, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) notes.push_back(static_cast<signal_note>(bytes[i]));
    }
    return notes;
}

}  // namespace platform::terminal::tty
