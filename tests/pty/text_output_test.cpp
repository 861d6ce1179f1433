// `qlhelp --text`: the real program with a pipe (or a file) as its standard output and no TERM,
// its pages compared with the screens the viewer draws on the scripted back-end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "help/topic_list.h"
#include "platform/host/cp437.h"
#include "screen_dump.h"
#include "scripted_pc.h"
#include "viewer_screens.h"

namespace {

struct run_result {
    int wait_status = 0;
    std::string out, err;
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a run
    // killed by a signal matches no status at all.
    bool exited_with(int status) const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status; }
};

// With closed_pipe the read end is closed before the program starts, and with full_device output
// goes to /dev/full, where writes fail with "No space left on device".
enum class output_to { pipe, closed_pipe, full_device };

struct run_options {
    std::vector<std::string> arguments = {};
    // This is the program's complete environment: nothing is inherited from the test run, so the
    // locale of the machine cannot change a result.
    std::vector<std::string> environment = {"LANG=C.UTF-8"};  // nothing else: no TERM
    output_to output = output_to::pipe;
    bool ignore_sigpipe = false;
};

// Reads until end of file, which on a pipe comes only when every copy of the write end is closed.
// An interrupted read is retried; after another error the bytes read so far are returned.
std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Standard input /dev/null, standard error a pipe, standard output as asked.
run_result run_qlhelp(const run_options& options) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) std::abort();
    // Closed before the fork, so that neither process holds a read end. A copy left open in either
    // one would let the program's writes succeed.
    if (options.output == output_to::closed_pipe) close(out[0]);
    std::vector<std::string> argv_strings = {QLHELP_BINARY, "--text"};
    argv_strings.insert(argv_strings.end(), options.arguments.begin(), options.arguments.end());
    // These arrays hold pointers into the strings above, so the string vectors may not grow or be
    // destroyed before execve. Both lists end with a null pointer, as execve requires. The
    // environment is copied first because options is const and execve takes pointers to non-const
    // characters.
    std::vector<char*> argv, envp;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = options.environment;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Set in the child because an ignored signal stays ignored across execve. SIG_DFL is set
        // explicitly too, in case the test runner itself was started with SIGPIPE ignored.
        signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        const int null = open("/dev/null", O_RDONLY);
        const int target = options.output == output_to::full_device ? open("/dev/full", O_WRONLY) : out[1];
        if (null < 0 || target < 0) _exit(127);
        dup2(null, 0);
        dup2(target, 1);
        dup2(err[1], 2);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve failed. _exit ends the child without running the test program's
        // exit handlers or flushing its buffers a second time; 127 is what shells use for a
        // command that cannot be run.
        _exit(127);
    }
    // The parent has to give up its own write ends, or read_all would wait for ever for an end of
    // file.
    close(out[1]);
    close(err[1]);
    run_result result;
    // Output is drained before the wait below, because a child blocked on a full pipe would never
    // exit. For closed_pipe the descriptor is already closed and must not be used again.
    if (options.output == output_to::pipe) {
        result.out = read_all(out[0]);
        close(out[0]);
    }
    result.err = read_all(err[0]);
    close(err[0]);
    waitpid(child, &result.wait_status, 0);
    return result;
}

std::string trimmed_line(std::string line) {
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased. For "ab  " it gives 1, and erasing starts at 2.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The page as the scripted back-end shows it, rows 4..21 from column 19, one line a row, trailing
// blanks dropped and the blank rows above and below the page left out.
std::string expected_page(int topic, bool utf8) {
    testing_pc::scripted_pc pc;
    testing_pc::draw_page_alone(pc, topic);
    std::vector<std::string> lines;
    // A page is 18 rows of 60 cells. Both branches read the same cells and differ only in how a
    // character is turned into text.
    for (int row = 4; row <= 21; ++row) {
        std::string line;
        if (utf8) {
            line = testing_pc::text_dump(pc.video, 0xB800, row, row, 19, 78);
            // The dump of a single row ends in a newline. It has to go before trimming, which
            // removes trailing blanks only.
            line.pop_back();
        } else {
            // A text-mode cell holds its character in the low byte and its colours in the high
            // one, hence the mask. Cells are stored row by row, 80 to a row: row 4, column 19 is
            // cell 339.
            for (int column = 19; column <= 78; ++column)
                line += platform::host::cp437_ascii[pc.video.screen(0xB800)[row * 80 + column] & 0xFF];
        }
        lines.push_back(trimmed_line(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string page;
    // A blank line is dropped only while the page is still empty, so blank rows between lines of
    // text stay.
    for (const std::string& line : lines)
        if (!page.empty() || !line.empty()) page += line + "\n";
    return page;
}

// The names lie end to end in fields of 15 characters padded with blanks, and topics count from 1:
// topic 13 starts at offset 180.
std::string topic_name(int topic) { return trimmed_line(std::string(help::topic_names.substr((topic - 1) * 15, 15))); }

// Topics are separated by one empty line, with none before the first or after the last.
std::string expected_help(bool utf8) {
    std::string text;
    for (int topic = 1; topic <= 18; ++topic) {
        if (topic > 1) text += "\n";
        text += topic_name(topic) + "\n" + expected_page(topic, utf8);
    }
    return text;
}

TEST(TextOutput, EveryTopicAsTheViewerDrawsItInUtf8AndOtherLocales) {
    struct locale_case {
        std::vector<std::string> environment;
        bool utf8;
    };
    const locale_case cases[] = {
        {{"LANG=C.UTF-8"}, true},
        {{"LC_ALL=en_US.utf8"}, true},
        {{"LC_ALL=C"}, false},
        {{}, false},
        {{"LANG=C.UTF-8", "LC_ALL=C"}, false},  // LC_ALL decides, as setlocale would have it
        {{"LANG=en_US.ISO-8859-1"}, false},
    };
    for (const locale_case& c : cases) {
        // The last variable names the case, which is LC_ALL when both are set. An empty list has
        // no last element, so it is handled apart.
        SCOPED_TRACE(c.environment.empty() ? "no locale" : c.environment.back());
        const run_result run = run_qlhelp({{}, c.environment});
        EXPECT_TRUE(run.exited_with(0));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, expected_help(c.utf8));
        if (!c.utf8) {
            // The expected text is built with the cp437_ascii table, so comparing with it cannot
            // show a bad entry if the program uses the same table. This check does not depend on
            // it. It works whether char is signed or not: a byte from 0x80 up is either negative
            // or above 0x7E.
            for (const char byte : run.out) ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
        }
    }
}

// What a reader of the output gets, written out here by hand.
TEST(TextOutput, OneTopicAlone) {
    struct topic_case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string text;
    };
    // The arguments also show how a name is matched: case does not count, and a beginning is
    // enough if only one topic has it. "delete e" fits Delete Expense but neither Delete Product
    // nor Delete User.
    const topic_case cases[] = {
        {{"delete e"},
         {"LANG=C.UTF-8"},
         "Delete Expense\n"
         "    The Delete Expense  option removes any expense that you\n"
         " no longer want from the expense database.\n"},
        {{"DELETE", "EXPENSE"},  // several words are one name
         {"LC_ALL=C"},
         "Delete Expense\n"
         "    The Delete Expense  option removes any expense that you\n"
         " no longer want from the expense database.\n"},
        {{"mouse"},
         {"LC_ALL=C.UTF-8"},
         "Mouse Help\n"
         "  ┌───────────────────────────────────────────────────────┐\n"
         "  │                   Quillory Ledgers                    │\n"
         "  │ ┌───────────────────────────────────────────────────┐ │\n"
         "  │ │                          ↑ ↑  ↑ ↑                 │ │\n"
         "  │ ├──────────────────────────┼─┼──┼─┼─────────────────┤ │\n"
         "  │ │                  Pan Left┘ │  │ │                 │ │\n"
         "  │ │                 Pan Right──┘  │ │                 │ │\n"
         "  │ │                   Page Up─────┘ │                 │ │\n"
         "  │ │                 Page Down───────┘                 │ │\n"
         "  │ │                                                   │ │\n"
         "  │ │Click On Item To Select                            │ │\n"
         "  │ │                                                   │ │\n"
         "  │ │                                             Help┐ │ │\n"
         "  │ ├─────────────────────────────────────────────────┼─┤ │\n"
         "  │ │                                                 ↓ │ │\n"
         "  │ └───────────────────────────────────────────────────┘ │\n"
         "  │          Click On Appropriate Function Key            │\n"
         "  └───────────────────────────────────────────────────────┘\n"},
        {{"Mouse Help"},
         {"LC_ALL=C"},
         "Mouse Help\n"
         "  +-------------------------------------------------------+\n"
         "  |                   Quillory Ledgers                    |\n"
         "  | +---------------------------------------------------+ |\n"
         "  | |                          ^ ^  ^ ^                 | |\n"
         "  | +--------------------------+-+--+-+-----------------+ |\n"
         "  | |                  Pan Left+ |  | |                 | |\n"
         "  | |                 Pan Right--+  | |                 | |\n"
         "  | |                   Page Up-----+ |                 | |\n"
         "  | |                 Page Down-------+                 | |\n"
         "  | |                                                   | |\n"
         "  | |Click On Item To Select                            | |\n"
         "  | |                                                   | |\n"
         "  | |                                             Help+ | |\n"
         "  | +-------------------------------------------------+-+ |\n"
         "  | |                                                 v | |\n"
         "  | +---------------------------------------------------+ |\n"
         "  |          Click On Appropriate Function Key            |\n"
         "  +-------------------------------------------------------+\n"},
        // The outline is drawn in blanks of the highlight colour: in plain text only the labels remain,
        // with the blank rows between them.
        {{"main"},
         {"LANG=C.UTF-8"},
         "Main Display\n"
         "                     Quillory Ledgers\n"
         "\n\n\n\n"
         "                       Working Area\n"
         "\n\n\n\n\n\n\n"
         "               Function Key Definition Area\n"},
    };
    for (const topic_case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const run_result run = run_qlhelp({c.arguments, c.environment});
        EXPECT_TRUE(run.exited_with(0));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.text);
    }
}

// Bad requests end with status 2, which keeps them apart from the failed writes below with status
// 1. Standard output must stay empty, so a script reading it never takes the message for help
// text.
TEST(TextOutput, ATopicThatNamesNoneOrSeveralIsOneLineAndStatus2) {
    const std::string all_topics =
        "Add Product, Delete Product, Modify Product, Select Product, Add/Modify User, Delete User, Find User, "
        "List Users, Add/Mod Expense, Delete Expense, Find Expense, Files/BBSes, Program Author, Colors, "
        "Main Display, File_ID.DIZ, Program Setup, Mouse Help";
    struct error_case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // Several matches are listed in topic order: "Add" gives topics 1, 5 and 9. In the last case
    // the escape and bell bytes each become one question mark, so a typed name cannot send
    // commands to the terminal that shows the message.
    const error_case cases[] = {
        {{"zebra"}, "qlhelp: no help topic is called \"zebra\"; the topics: " + all_topics + "\n"},
        {{""}, "qlhelp: no help topic is called \"\"; the topics: " + all_topics + "\n"},
        {{"program"}, "qlhelp: \"program\" begins the name of several topics: Program Author, Program Setup\n"},
        {{"Add"}, "qlhelp: \"Add\" begins the name of several topics: Add Product, Add/Modify User, Add/Mod Expense\n"},
        // What the user typed comes back without its control bytes.
        {{"\x1b]0;x\a"}, "qlhelp: no help topic is called \"?]0;x?\"; the topics: " + all_topics + "\n"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const run_result run = run_qlhelp({c.arguments});
        EXPECT_TRUE(run.exited_with(2));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line);
    }
}

TEST(TextOutput, AFailedWriteIsNotReportedAsSuccess) {
    const run_result full = run_qlhelp({.output = output_to::full_device});
    EXPECT_TRUE(full.exited_with(1));
    EXPECT_EQ(full.err, "qlhelp: cannot write the help: No space left on device\n");

    // A reader that has gone: the signal ends it, or, where the signal is ignored, the failed write.
    const run_result gone = run_qlhelp({.output = output_to::closed_pipe});
    // With the default action the signal kills the program in the middle of its write, so there is
    // no exit status or message to check, only the signal's number.
    EXPECT_TRUE(WIFSIGNALED(gone.wait_status) && WTERMSIG(gone.wait_status) == SIGPIPE) << gone.wait_status;
    // With the signal ignored the write itself fails instead, and the program has to notice that
    // and report it.
    const run_result ignored = run_qlhelp({.output = output_to::closed_pipe, .ignore_sigpipe = true});
    EXPECT_TRUE(ignored.exited_with(1));
    EXPECT_EQ(ignored.err, "qlhelp: cannot write the help: Broken pipe\n");
}

}  // namespace
