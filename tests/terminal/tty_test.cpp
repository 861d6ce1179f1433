// The tty unit on its own, each case in a child process of its own (it installs signal handlers and
// an atexit hook for the whole process), on a pseudo-terminal the test reads, or leaves unread.
#include "platform/terminal/tty.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "pty_harness.h"

namespace {

namespace tty = platform::terminal::tty;
using namespace std::chrono_literals;

constexpr std::string_view leave = "\x1b[?25h\x1b[?7h<left>";

struct pseudo_terminal {
    pseudo_terminal() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty failed";
    }
    ~pseudo_terminal() {
        close(master);
        close(slave);
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    // Everything the terminal has been sent so far.
    std::string read_all() const {
        std::string out;
        char bytes[4096];
        pollfd readable{master, POLLIN, 0};
        while (poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN) != 0) {
            const ssize_t n = read(master, bytes, sizeof bytes);
            if (n <= 0) break;
            out.append(bytes, static_cast<std::size_t>(n));
        }
        return out;
    }

    int master = -1;
    int slave = -1;
};

// Fills the terminal's output until it takes no more, as when nobody reads it. The kernel moves
// what was written on to the reading side a little later, so full means full for a while.
void fill_output(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'x');
    for (bool took = true; took;) {
        took = false;
        while (write(fd, filler.data(), filler.size()) > 0) took = true;
        std::this_thread::sleep_for(100ms);
    }
    fcntl(fd, F_SETFL, flags);
}

// Runs `body` in a child and gives its exit status, or nothing when it had not ended in time.
std::optional<int> in_child(const std::function<int()>& body, std::chrono::milliseconds patience = 20s) {
    std::fflush(nullptr);  // what the parent has buffered must not come out twice
    const pid_t child = fork();
    if (child == 0) {
        setsid();  // out of reach of the signals a terminal sends the test's own process group
        _exit(body());
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (!WIFEXITED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Lets the process open only two more descriptors: the self-pipe's, so that the terminal cannot be
// opened once more for the last bytes and they go through the descriptor it shares.
bool leave_room_for_two_descriptors() {
    int free_found = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || ++free_found < 3) continue;
        const rlimit limit{static_cast<rlim_t>(fd), static_cast<rlim_t>(fd)};
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    return false;
}

class TtyStalled : public testing::TestWithParam<bool> {};

TEST_P(TtyStalled, RestoreReturnsAsItFoundThem) {
    const bool terminal_opens_again = GetParam();
    pseudo_terminal pty;
    termios before{};
    tcgetattr(pty.slave, &before);
    const auto status = in_child([&] {
        if (!terminal_opens_again && !leave_room_for_two_descriptors()) return 5;
        const int flags = fcntl(pty.slave, F_GETFL);
        if (!tty::acquire(pty.slave, pty.slave, "", leave)) return 2;
        fill_output(pty.slave);
        tty::restore();
        termios after{};
        tcgetattr(pty.slave, &after);
        if (!testing_pc::same_settings(after, before)) return 3;
        return fcntl(pty.slave, F_GETFL) == flags ? 0 : 4;
    });
    ASSERT_TRUE(status.has_value()) << "restore blocked on the full terminal";
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, TtyStalled, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "own_descriptor" : "shared_descriptor";
});

TEST(Tty, RestoreWaitsForATerminalThatIsSlowToRead) {
    pseudo_terminal pty;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string received;
    std::thread reader([&] {
        // Once the child has filled the terminal and is handing it back, read it, a little late.
        char byte;
        if (read(ready[0], &byte, 1) != 1) return;
        std::this_thread::sleep_for(50ms);
        pollfd readable{pty.master, POLLIN, 0};
        while (poll(&readable, 1, 500) == 1 && (readable.revents & POLLIN) != 0) {
            char bytes[4096];
            const ssize_t n = read(pty.master, bytes, sizeof bytes);
            if (n <= 0) break;
            received.append(bytes, static_cast<std::size_t>(n));
        }
    });
    const auto status = in_child([&] {
        if (!tty::acquire(pty.slave, pty.slave, "", leave)) return 2;
        fill_output(pty.slave);
        if (write(ready[1], "r", 1) != 1) return 4;
        tty::restore();
        return 0;
    });
    reader.join();
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(received.ends_with(leave)) << "the leave bytes were dropped though the terminal read them";
}

TEST(Tty, WriteBoundedDropsWhatAStalledTerminalWillNotTake) {
    pseudo_terminal pty;
    const auto status = in_child([&] {
        if (!tty::acquire(pty.slave, pty.slave, "", leave)) return 2;
        fill_output(pty.slave);
        if (tty::write_bounded("more")) return 3;
        const int flags = fcntl(pty.slave, F_GETFL);
        return (flags & O_NONBLOCK) == 0 ? 0 : 4;  // the shared description keeps its flags
    });
    ASSERT_TRUE(status.has_value()) << "blocked on the full terminal";
    EXPECT_EQ(*status, 0);
}

TEST(Tty, FloodOfSignalsLeavesOneNoteOfEachKind) {
    pseudo_terminal pty;
    const auto status = in_child([&] {
        if (!tty::acquire(pty.slave, pty.slave, "", leave)) return 2;
        for (int i = 0; i < 100000; ++i) raise(SIGWINCH);
        if (tty::take_signals() != std::vector{tty::signal_note::resize}) return 3;
        if (!tty::take_signals().empty()) return 4;
        // Once read, the next signal is noted again; kinds keep the order they came in.
        for (const int number : {SIGWINCH, SIGTSTP, SIGWINCH, SIGCONT, SIGTSTP}) raise(number);
        const std::vector expected{tty::signal_note::resize, tty::signal_note::suspend, tty::signal_note::resume};
        return tty::take_signals() == expected ? 0 : 5;
    });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

// The descriptors open now, each with what it refers to.
std::set<std::string> open_descriptors() {
    std::set<std::string> found;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return found;
    const int own = dirfd(directory);
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
        char target[256] = {};
        const ssize_t n = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
        found.insert(name + " -> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0));
    }
    closedir(directory);
    return found;
}

std::set<std::string> open_before_acquire;
int leak_report = -1;

// Registered before acquire(), so it runs after the tty's own exit hook.
void report_leaks() {
    std::string leaked;
    for (const std::string& fd : open_descriptors())
        if (!open_before_acquire.contains(fd)) leaked += fd + "\n";
    if (write(leak_report, leaked.data(), leaked.size()) < 0) _exit(5);
    _exit(0);
}

TEST(Tty, ExitClosesEverythingAcquireOpened) {
    pseudo_terminal pty;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const auto status = in_child([&] {
        close(report[0]);
        leak_report = report[1];
        open_before_acquire = open_descriptors();
        std::atexit(report_leaks);
        if (!tty::acquire(pty.slave, pty.slave, "", leave)) return 2;
        if (tty::signal_fd() < 0) return 3;
        std::exit(0);
    });
    close(report[1]);
    std::string leaked;
    char bytes[512];
    for (ssize_t n; (n = read(report[0], bytes, sizeof bytes)) > 0;) leaked.append(bytes, static_cast<std::size_t>(n));
    close(report[0]);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(leaked, "") << "left open at exit";
    EXPECT_TRUE(pty.read_all().ends_with(leave));
}

}  // namespace
