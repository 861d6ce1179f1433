// The two arguments a Unix user tries first, and every other argument left unread.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "pty_checks.h"

namespace {

using testing_pc::launch_options;
using testing_pc::pty_terminal;

launch_options with_arguments(std::vector<std::string> arguments, bool to_pipe) {
    launch_options options;
    options.arguments = std::move(arguments);
    options.output_to_pipe = to_pipe;
    return options;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndExitZero) {
    struct expectation {
        const char* argument;
        std::string text;
    };
    const std::string version = "qlhelp " QLHELP_VERSION "\n";
    for (const expectation& e : {expectation{"--help", "Usage: qlhelp [--help | --version | --text [TOPIC]]\n"},
                                 expectation{"--version", version}}) {
        SCOPED_TRACE(e.argument);
        pty_terminal term(with_arguments({e.argument}, true));
        term.start();
        const auto end = term.wait_for_exit();
        ASSERT_TRUE(end.has_value());
        term.drain();
        EXPECT_TRUE(end->exited_with(0));
        EXPECT_EQ(term.pipe_output().substr(0, e.text.size()), e.text);
        EXPECT_EQ(term.output(), "") << "nothing reaches the terminal itself";
    }
}

TEST(CommandLine, HelpPointsAtTheManPage) {
    pty_terminal term(with_arguments({"--help"}, true));
    term.start();
    ASSERT_TRUE(term.wait_for_exit().has_value());
    term.drain();
    EXPECT_NE(term.pipe_output().find("qlhelp(1)"), std::string::npos) << term.pipe_output();
}

TEST(CommandLine, HelpOnTheTerminalIsPlainText) {
    pty_terminal term(with_arguments({"--help"}, false));
    term.start();
    const auto end = term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    term.drain();
    EXPECT_TRUE(end->exited_with(0));
    EXPECT_EQ(term.text(0, 0, 51), "Usage: qlhelp [--help | --version | --text [TOPIC]]");
    EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << "no escape sequence: the viewer did not start";
}

TEST(CommandLine, AFailedWriteIsNotReportedAsSuccess) {
    const int status = std::system("'" QLHELP_BINARY "' --help >/dev/full");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Anything else is not an option the viewer knows: it opens as it does without arguments.
TEST(CommandLine, OtherArgumentsAreNotRead) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"-h"}, {"--help=yes"}, {"-"}, {"QL_CONFG.DEF", "--help"}, {""}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        pty_terminal term(with_arguments(arguments, false));
        term.start();
        ASSERT_TRUE(term.wait_for_text(3, 33, "Quillory Ledgers Extended HELP"));
        ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
        testing_pc::expect_escape_ends_quietly(term);
    }
}

}  // namespace

namespace {

// `make run` on a built tree, in the terminal it was typed in.
launch_options make_run(const std::string& term) {
    launch_options options;
    options.term = term;
    options.program = "/bin/sh";
    options.arguments = {"-c",
                         "export PATH=/usr/local/bin:/usr/bin:/bin; unset MAKEFLAGS MFLAGS MAKELEVEL; "
                         "exec make -s -C '" QLHELP_SOURCE_DIR "' -o configure -o deps run BUILD='" QLHELP_BUILD_DIR
                         "'"};
    return options;
}

// It clears the screen first, but never the scrollback (E3, which tput clear adds), and then starts
// the viewer there.
TEST(FrontDoor, MakeRunClearsTheScreenOnlyThenStartsTheViewer) {
    pty_terminal term(make_run("xterm-256color"));
    term.start();
    ASSERT_TRUE(term.wait_for_text(3, 33, "Quillory Ledgers Extended HELP")) << term.output();
    ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
    const std::size_t clear = term.output().find("\033[H\033[2J");
    EXPECT_NE(clear, std::string::npos) << "the screen is not cleared";
    EXPECT_EQ(term.output().find('\033'), clear) << "the clear comes before the viewer's first sequence";
    EXPECT_EQ(term.output().find("\033[3J"), std::string::npos) << "the scrollback is erased";
    testing_pc::expect_escape_ends_quietly(term);
}

// A terminal the viewer refuses gets its one line and nothing before it.
TEST(FrontDoor, MakeRunOnATerminalTheViewerRefusesClearsNothing) {
    for (const char* name : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(name);
        pty_terminal term(make_run(name));
        term.start();
        ASSERT_TRUE(term.wait_for_exit().has_value());
        term.drain();
        EXPECT_EQ(term.output().find('\033'), std::string::npos) << term.output();
        EXPECT_NE(term.output().find("qlhelp"), std::string::npos) << "the refusal is shown: " << term.output();
    }
}

}  // namespace
