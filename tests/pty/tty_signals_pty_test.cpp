// Signals that reach the whole program on a real pseudo-terminal: every one that ends it hands the
// terminal back, even when the terminal has stopped reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "pty_checks.h"

namespace {

using testing_pc::pty_terminal;
using namespace std::chrono_literals;

using testing_pc::title;
using testing_pc::title_column;
using testing_pc::title_row;
constexpr std::string_view down = "\x1b[B";

// A viewer that has painted its opening screen.
struct viewer : testing_pc::running_viewer {
    using running_viewer::running_viewer;
    // One Down shows the next topic's page.
    bool responds() {
        const std::string before_down = page();
        term.send(down);
        return term.wait_until([&] { return page() != before_down; });
    }
    std::string page() const {
        std::string text;
        for (int row = 4; row <= 21; ++row) text += term.text(row, 18, 62);
        return text;
    }
};

using testing_pc::expect_handed_back;

struct deadly_case {
    const char* name;
    int number;
    bool ends_with_zero;  // else it dies by the signal
};

void PrintTo(const deadly_case& c, std::ostream* out) { *out << "SIG" << c.name; }

class TtySignalsDeadly : public testing::TestWithParam<deadly_case> {};

TEST_P(TtySignalsDeadly, HandsTheTerminalBackBeforeItEnds) {
    viewer v;
    ASSERT_TRUE(v.opened());
    v.term.signal(GetParam().number);
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value()) << "still running";
    if (GetParam().ends_with_zero) EXPECT_TRUE(end->exited_with(0)) << "wait status " << end->wait_status;
    else EXPECT_TRUE(end->killed_by(GetParam().number)) << "wait status " << end->wait_status;
    expect_handed_back(v.term, v.before);
}

INSTANTIATE_TEST_SUITE_P(Signals, TtySignalsDeadly,
                         testing::Values(deadly_case{"PIPE", SIGPIPE, true}, deadly_case{"USR1", SIGUSR1, false},
                                         deadly_case{"USR2", SIGUSR2, false}, deadly_case{"ALRM", SIGALRM, false},
                                         deadly_case{"VTALRM", SIGVTALRM, false}, deadly_case{"PROF", SIGPROF, false},
                                         deadly_case{"XCPU", SIGXCPU, false}, deadly_case{"XFSZ", SIGXFSZ, false},
                                         deadly_case{"TRAP", SIGTRAP, false}, deadly_case{"SYS", SIGSYS, false},
                                         deadly_case{"STKFLT", SIGSTKFLT, false}, deadly_case{"PWR", SIGPWR, false},
                                         deadly_case{"IO", SIGIO, false}, deadly_case{"RTMIN", SIGRTMIN, false},
                                         deadly_case{"RTMAX", SIGRTMAX, false}, deadly_case{"ABRT", SIGABRT, false}),
                         [](const testing::TestParamInfo<deadly_case>& info) { return info.param.name; });

TEST(TtySignals, SignalIgnoredAtStartStaysIgnored) {
    viewer v({.ignored_signals = {SIGUSR1}});
    ASSERT_TRUE(v.opened());
    v.term.signal(SIGUSR1);
    EXPECT_FALSE(v.term.wait_for_exit(300ms).has_value());
    EXPECT_TRUE(v.responds());
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

// The terminal stops reading (a stalled connection, a paused pane) while the user goes on pressing
// Down: the viewer fills the terminal's buffer with pages and blocks writing the next one. True once
// the unread output has stopped growing for a good while.
bool stall_while_blocked_writing(pty_terminal& term) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    auto last_growth = std::chrono::steady_clock::now();
    std::size_t unread = term.output_unread();
    while (std::chrono::steady_clock::now() < give_up) {
        term.offer(down);
        std::this_thread::sleep_for(30ms);  // time to show the page, as between two key presses
        const std::size_t now_unread = term.output_unread();
        if (now_unread != unread) {
            unread = now_unread;
            last_growth = std::chrono::steady_clock::now();
        } else if (unread > 0 && std::chrono::steady_clock::now() - last_growth > 1500ms) {
            return true;
        }
    }
    return false;
}

class TtySignalsStalled : public testing::TestWithParam<deadly_case> {};

TEST_P(TtySignalsStalled, EndsAViewerBlockedWriting) {
    viewer v;
    ASSERT_TRUE(v.opened());
    ASSERT_TRUE(stall_while_blocked_writing(v.term)) << "the viewer never filled the terminal";
    ASSERT_FALSE(v.term.wait_for_exit_unread(0ms).has_value());

    v.term.signal(GetParam().number);
    const auto end = v.term.wait_for_exit_unread(10s);
    ASSERT_TRUE(end.has_value()) << "still blocked writing to the terminal";
    EXPECT_TRUE(end->exited_with(0)) << "wait status " << end->wait_status;
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before)) << "terminal settings left changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, TtySignalsStalled,
                         testing::Values(deadly_case{"TERM", SIGTERM, true}, deadly_case{"HUP", SIGHUP, true}),
                         [](const testing::TestParamInfo<deadly_case>& info) { return info.param.name; });

// A stop from outside (kill -TSTP) while the viewer waits for room to write: the terminal's settings
// are handed back at once and the viewer stops, without the terminal reading a byte; once continued
// and read again, the screen is whole and the keys still work.
TEST(TtySignals, AStopWhileAWriteWaitsHandsTheTerminalBack) {
    viewer v;
    ASSERT_TRUE(v.opened());
    ASSERT_TRUE(stall_while_blocked_writing(v.term)) << "the viewer never filled the terminal";
    v.term.signal(SIGTSTP);
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (!testing_pc::same_settings(v.term.settings(), v.before) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before)) << "raw mode kept for a second";
    ASSERT_TRUE(v.term.wait_for_stop_unread(3s)) << "not stopped while the terminal did not read";
    v.term.drain();
    v.term.signal(SIGCONT);
    EXPECT_TRUE(v.term.wait_for_text(title_row, title_column, title));
    EXPECT_TRUE(v.responds());
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    expect_handed_back(v.term, v.before);
}

// A terminfo entry is the user's own to make, and one that is a FIFO holds the look-up until
// someone writes to it. Ctrl-C still ends the program as quietly as any other end.
TEST(TtySignals, CtrlCEndsAStartHeldByATerminfoEntryThatIsAFifo) {
    testing_pc::temp_dir terminfo;
    std::filesystem::create_directory(terminfo.path() / "x");
    const std::string entry = (terminfo.path() / "x" / "xterm-256color").string();
    ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0);
    viewer v({.environment = {"TERMINFO=" + terminfo.path().string()}});
    // A writer may open the FIFO only once a reader has: then the look-up is under way, and it
    // waits on in read(), as nothing is written.
    int writer = -1;
    for (int tries = 0; writer < 0 && tries < 1000; ++tries) {
        writer = open(entry.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(writer, 0) << "the program never opened its terminfo entry";
    EXPECT_FALSE(v.term.wait_for_exit(100ms).has_value()) << "the look-up did not wait on the FIFO";
    v.term.send("\x03");  // the terminal is still in line mode: Ctrl-C is SIGINT
    const auto end = v.term.wait_for_exit();
    close(writer);
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_TRUE(end->exited_with(0)) << "wait status " << end->wait_status;
    EXPECT_EQ(v.term.output().find('\x1b'), std::string::npos) << "it drew (only the terminal's ^C echo may show)";
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before));
}

// Refused (its output is no terminal), the program says why on standard error. Where that is a pipe
// nobody reads, it dies of SIGPIPE as any program does: never a quiet success.
TEST(TtySignals, ARefusalIntoAClosedPipeIsNoQuietSuccess) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(ends[1], 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl(QLHELP_BINARY, QLHELP_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "wait status " << status;
}

TEST(TtySignals, FloodOfResizesLeavesTheViewerResponsive) {
    viewer v;
    ASSERT_TRUE(v.opened());
    for (int i = 0; i < 100000; ++i) kill(v.term.pid(), SIGWINCH);
    EXPECT_TRUE(v.responds());
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    expect_handed_back(v.term, v.before);
}

}  // namespace
