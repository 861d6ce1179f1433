#include "platform/terminal/terminal_input.h"

#include <sys/select.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

// Far enough to mean "no deadline" without overflowing the clock's arithmetic (a year).
constexpr std::uint64_t latest_deadline_ms = 365ull * 24 * 3600 * 1000;

timeval as_timeval(std::chrono::microseconds wait) {
    timeval timeout{};
    timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(wait.count() / 1000000);
    timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(wait.count() % 1000000);
    return timeout;
}

}  // namespace

terminal_input::terminal_input(int fd, clock::time_point start, std::vector<key_string> keys)
    : fd_(fd), start_(start), decoder_(std::move(keys)) {}

bool terminal_input::wait(std::optional<microseconds> limit) {
    if (const std::optional<std::uint64_t> deadline = decoder_.deadline()) {
        // The deadline counts milliseconds from the start, as now_ms() does; it may saturate at "never".
        const std::chrono::milliseconds due(static_cast<std::int64_t>(std::min(*deadline, latest_deadline_ms)));
        const microseconds until = std::max(microseconds::zero(), microseconds(due) - elapsed());
        limit = limit ? std::min(*limit, until) : until;
    }
    const int signals = tty::signal_fd();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd_, &readable);
    if (signals >= 0) FD_SET(signals, &readable);
    timeval timeout = limit ? as_timeval(std::max(microseconds::zero(), *limit)) : timeval{};
    mode_changes_at_wait_ = mode_changes_;
    const int ready = select(std::max(fd_, signals) + 1, &readable, nullptr, nullptr, limit ? &timeout : nullptr);
    if (ready < 0 && errno != EINTR) gone_ = true;
    found_readable_ = ready > 0 && FD_ISSET(fd_, &readable);
    if (ready >= 0 && !found_readable_) quiet_ms_ = now_ms();  // not when interrupted: it saw nothing
    return ready > 0 && signals >= 0 && FD_ISSET(signals, &readable);
}

void terminal_input::take() {
    if (found_readable_ && mode_changes_at_wait_ == mode_changes_) read();
    found_readable_ = false;
    settle();
}

int terminal_input::take_now() {
    if (readable_now()) read();
    decoder_.advance(quiet_ms_);
    const std::optional<std::uint64_t> deadline = decoder_.deadline();
    if (!deadline) return -1;
    // Looked at again once the time-out has passed, so a lone ESC is told from the next key in time.
    const std::uint64_t now = now_ms();
    constexpr std::uint64_t longest = std::numeric_limits<int>::max();
    return *deadline <= now ? 0 : static_cast<int>(std::min(*deadline - now, longest));
}

bool terminal_input::take_more() {
    if (gone_ || !readable_now()) return false;
    read();
    return true;
}

bool terminal_input::readable_now() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd_, &readable);
    timeval no_wait{};
    const bool ready = select(fd_ + 1, &readable, nullptr, nullptr, &no_wait) > 0;
    if (!ready) quiet_ms_ = now_ms();
    return ready;
}

void terminal_input::settle() {
    // Time decides a pending ESC only once the terminal has been seen holding nothing after its
    // time-out: bytes that waited there while the viewer was busy may still complete it.
    const std::optional<std::uint64_t> deadline = decoder_.deadline();
    if (deadline && *deadline <= now_ms() && readable_now()) read();
    decoder_.advance(quiet_ms_);
}

void terminal_input::read() {
    char bytes[4096];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
        // They came after the terminal was last seen holding nothing, and by now.
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), quiet_ms_, now_ms());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    gone_ = true;  // end of input, EIO or a hang-up
}

}  // namespace platform::terminal
