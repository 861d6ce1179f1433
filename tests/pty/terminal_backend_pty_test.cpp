// The terminal back-end under stress, on a real pseudo-terminal: a stop and continue with input
// waiting, a flood of keys, a storm of resizes, and terminals the host has no terminfo entry for.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostile_terminfo.h"
#include "pty_harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define QLHELP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QLHELP_UNDER_ASAN 1
#endif
#endif
#ifndef QLHELP_UNDER_ASAN
#define QLHELP_UNDER_ASAN 0
#endif

namespace {

using testing_pc::launch_options;
using testing_pc::pty_terminal;
using namespace std::chrono_literals;

using testing_pc::title;
using testing_pc::title_column;
using testing_pc::title_row;
constexpr std::string_view down = "\x1b[B";

struct viewer : testing_pc::running_viewer {
    using running_viewer::running_viewer;
    // Escape ends it with status 0; its resource use.
    std::optional<testing_pc::ending> escape() {
        term.send("\x1b");
        return term.wait_for_exit();
    }
};

std::size_t occurrences(const std::string& haystack, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// Sends `total` bytes of `pattern` over and over, reading the program's output meanwhile, so that
// neither side waits on the other.
void pour(pty_terminal& term, std::string_view pattern, std::size_t total) {
    std::string chunk;
    while (chunk.size() < 65536) chunk += pattern;
    std::size_t sent = 0;
    while (sent < total) {
        const std::size_t at = sent % chunk.size();
        const std::size_t n = term.offer(std::string_view(chunk).substr(at, std::min(chunk.size() - at, total - sent)));
        sent += n;
        term.drain();
        if (n == 0) usleep(200);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(TerminalBackendPty, StopAndContinueWithInputWaitingStillTakesEscape) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    std::string downs;
    for (int i = 0; i < 3000; ++i) downs += down;
    term.offer(downs);  // what the terminal takes; the rest is still coming when the stop arrives
    term.signal(SIGTSTP);
    ASSERT_TRUE(term.wait_for_stop());
    EXPECT_TRUE(testing_pc::same_settings(term.settings(), v.before)) << "the terminal is handed back for the stop";
    term.signal(SIGCONT);
    // Back in raw mode before anything is read: a read in line mode would hold the viewer until
    // Enter, and the Escape would only show as ^[.
    ASSERT_TRUE(term.wait_until([&] { return (term.settings().c_lflag & ICANON) == 0; }));
    const auto end = v.escape();
    ASSERT_TRUE(end.has_value()) << "the viewer no longer answers";
    EXPECT_TRUE(end->exited_with(0));
    EXPECT_EQ(term.output().find("^["), std::string::npos);
}

TEST(TerminalBackendPty, APastedBurstOfThousandsOfKeysLosesNone) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    // The highlight row is title-coloured; from topic 13, 5,000 Downs round the list of 18 end on topic 9.
    const auto highlighted = [&](int row) {
        return testing_pc::same_colour(term.background(row, testing_pc::entry_column),
                                       term.background(title_row, title_column));
    };
    std::string burst;
    for (int i = 0; i < 5000; ++i) burst += down;
    term.send(burst);
    EXPECT_TRUE(term.wait_until([&] { return highlighted(9 + 3) && !highlighted(16); })) << "a key was lost";
    term.wait_until([] { return false; }, 300ms);  // not a moment on the way there: where it stays
    EXPECT_TRUE(highlighted(9 + 3));
    const auto end = v.escape();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

TEST(TerminalBackendPty, AFloodOfKeysCostsBoundedMemoryAndEscapeStillEnds) {
    long baseline_kib = 0;
    {
        viewer v;
        ASSERT_TRUE(v.opened());
        const auto end = v.escape();
        ASSERT_TRUE(end.has_value());
        baseline_kib = end->usage.ru_maxrss;
    }
    viewer v;
    ASSERT_TRUE(v.opened());
    const auto start = std::chrono::steady_clock::now();
#if QLHELP_UNDER_ASAN
    constexpr std::size_t flood_bytes = 3u << 20;  // the sanitizer's decoder is ten times slower
#else
    constexpr std::size_t flood_bytes = 30u << 20;
#endif
    pour(v.term, down, flood_bytes);
    const double poured = seconds_since(start);
    const auto escape_sent = std::chrono::steady_clock::now();
    const auto end = v.escape();
    ASSERT_TRUE(end.has_value()) << "Escape after the flood did not end the viewer";
    EXPECT_TRUE(end->exited_with(0));
    std::printf(
        "%zu MB of Downs taken in %.2f s; Escape acted %.3f s after it was sent; peak memory %ld KiB "
        "(%ld KiB without the flood)\n",
        flood_bytes >> 20, poured, seconds_since(escape_sent), end->usage.ru_maxrss, baseline_kib);
#if QLHELP_UNDER_ASAN
    // The sanitizer keeps freed blocks in quarantine by design, so its figures say nothing here.
#else
    EXPECT_LT(end->usage.ru_maxrss - baseline_kib, 512) << "KiB the flood added";
#endif
}

TEST(TerminalBackendPty, AStormOfResizesMergesIntoFewRepaints) {
    viewer v;
    ASSERT_TRUE(v.opened());
    pty_terminal& term = v.term;
    term.drain();
    const std::size_t paints_before = occurrences(term.output(), title);
    for (int batch = 0; batch < 100; ++batch) {
        for (int i = 0; i < 1000; ++i) kill(term.pid(), SIGWINCH);
        term.drain();
    }
    // Once the storm is over the screen is whole again.
    term.show_before("\x1b[4;34H??????????");
    kill(term.pid(), SIGWINCH);
    ASSERT_TRUE(term.wait_for_text(title_row, title_column, title));
    term.wait_until([] { return false; }, 300ms);
    const std::size_t repaints = occurrences(term.output(), title) - paints_before;
    std::printf("100,001 SIGWINCH: %zu full repaints\n", repaints);
    EXPECT_GE(repaints, 1u);
    EXPECT_LE(repaints, 30u);
    const auto end = v.escape();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

// ---- Terminals the host has no terminfo entry for

namespace {

// An empty folder for TERMINFO, TERMINFO_DIRS and HOME, so that no entry is found there.
const std::string& empty_folder() {
    static const std::string path = [] {
        char name[] = "/tmp/qlhelp-no-terminfo-XXXXXX";
        return std::string(mkdtemp(name) != nullptr ? name : "/nonexistent");
    }();
    return path;
}

// Those variables do not hide the system's own terminfo folders, which the library always reads.
// Where the host lets a test have a private mount namespace, they are covered with the empty folder
// too; the wrapper refuses to start the viewer if an entry can still be found.
constexpr const char* hide_system_terminfo =
    "for d in /etc/terminfo /lib/terminfo /usr/share/terminfo /usr/lib/terminfo; do "
    "  [ -d \"$d\" ] && { mount --bind \"$0\" \"$d\" || exit 98; }; "
    "done; "
    "infocmp xterm >/dev/null 2>&1 && exit 99; "
    "exec \"$1\"";

bool private_mounts_allowed() {
    static const bool allowed = std::system("unshare --user --map-root-user --mount true >/dev/null 2>&1") == 0;
    return allowed;
}

launch_options without_terminfo(const std::string& term) {
    launch_options options;
    options.term = term;
    const std::string& empty = empty_folder();
    options.environment = {"TERMINFO=" + empty, "TERMINFO_DIRS=" + empty, "HOME=" + empty,
                           "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    if (private_mounts_allowed()) {
        options.program = "/usr/bin/unshare";
        options.arguments = {"--user", "--map-root-user",    "--mount", "/bin/sh",
                             "-c",     hide_system_terminfo, empty,     QLHELP_BINARY};
    }
    return options;
}

// Without a private mount namespace (a chroot or a container refuses one) the system's own entries
// stay readable; a name they know cannot stand for an unknown terminal there.
bool system_knows(const std::string& term) {
    if (term.empty()) return false;
    const std::string command = "infocmp '" + term + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

#define SKIP_WHERE_THE_SYSTEM_KNOWS(term)                                                                   \
    do {                                                                                                    \
        if (!private_mounts_allowed() && system_knows(term))                                                \
            GTEST_SKIP() << "no private mount namespace here (unshare --user --mount is refused), and the " \
                            "system's terminfo has an entry for \""                                         \
                         << (term) << "\"";                                                                 \
    } while (false)

std::string param_name(const testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c)
        name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
    return name.empty() ? "empty" : name;
}

class TerminalBackendPtyNoEntry : public testing::TestWithParam<const char*> {};
class TerminalBackendPtyNoEntryRefused : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(TerminalBackendPtyNoEntry, FamilyOpensAndEnds) {
    SKIP_WHERE_THE_SYSTEM_KNOWS(GetParam());
    viewer v(without_terminfo(GetParam()));
    ASSERT_TRUE(v.opened()) << GetParam();
    const auto end = v.escape();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before));
}

INSTANTIATE_TEST_SUITE_P(Families, TerminalBackendPtyNoEntry,
                         testing::Values("xterm-kitty", "kitty", "alacritty", "foot", "foot-extra", "xterm-ghostty",
                                         "ghostty", "wezterm", "st-256color", "rxvt-unicode-256color", "konsole",
                                         "vte-256color", "gnome-256color", "tmux-256color", "screen",
                                         "screen.xterm-256color", "xterm", "xterm-256color"),
                         param_name);

// Names of no xterm-dialect family that terminfo does not know: one line that says why, status 1.
TEST_P(TerminalBackendPtyNoEntryRefused, SaysWhyWithOne) {
    const std::string term = GetParam();
    SKIP_WHERE_THE_SYSTEM_KNOWS(term == "dumb" ? "" : term);  // dumb is refused by its name alone
    viewer v(without_terminfo(term));
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(1));
    EXPECT_EQ(v.term.output().rfind("qlhelp: ", 0), 0u) << v.term.output();
    EXPECT_NE(v.term.output().find(term.empty() ? "TERM is not set" : "\"" + term + "\""), std::string::npos);
    EXPECT_TRUE(testing_pc::same_settings(v.term.settings(), v.before));
}

INSTANTIATE_TEST_SUITE_P(Others, TerminalBackendPtyNoEntryRefused,
                         testing::Values("dumb", "linux", "no-such-terminal", ""), param_name);

// ---- Entries whose capabilities ask for strings where numbers go

namespace {

// The first cell whose glyph or colours differ between the two screens, or "" when none does.
std::string first_difference(const pty_terminal& a, const pty_terminal& b) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const VTermScreenCell x = a.cell(row, column);
            const VTermScreenCell y = b.cell(row, column);
            // An erased cell holds no character, where the other may have a space written.
            const auto shown = [](const VTermScreenCell& c) { return c.chars[0] == 0 ? U' ' : c.chars[0]; };
            if (shown(x) != shown(y) || !testing_pc::same_colour(x.fg, y.fg) || !testing_pc::same_colour(x.bg, y.bg))
                return "cell (" + std::to_string(row) + "," + std::to_string(column) + ")";
        }
    return "";
}

}  // namespace

TEST(TerminalBackendPty, AnEntryWhoseMovesAskForStringsGivesTheNormalScreen) {
    const testing_pc::temp_dir folder;
    const std::string terminfo = (folder.path() / "terminfo").string();
    ASSERT_TRUE(testing_pc::compile_hostile_terminfo(terminfo)) << "tic failed";
    viewer normal;
    launch_options options;
    options.term = testing_pc::hostile_terminfo_name;
    options.environment = {"TERMINFO=" + terminfo};
    viewer hostile(options);
    ASSERT_TRUE(normal.opened());
    ASSERT_TRUE(hostile.opened()) << "the viewer did not draw with that entry";
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(hostile.term.wait_until([&] {
            normal.term.drain();
            return first_difference(normal.term, hostile.term).empty();
        })) << "after "
            << step << " Downs: " << first_difference(normal.term, hostile.term);
        normal.term.send(down);
        hostile.term.send(down);
    }
    const auto end = hostile.escape();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
    EXPECT_TRUE(hostile.term.cursor_visible()) << "the common form shows the cursor again";
    EXPECT_TRUE(testing_pc::same_settings(hostile.term.settings(), hostile.before));
    ASSERT_TRUE(normal.escape().has_value());
}

// ---- Damaged compiled entries: the library's warning stays off the terminal

TEST(TerminalBackendPty, ADamagedEntryTheLibraryWarnsAboutLeavesOnlyTheScreen) {
    const testing_pc::temp_dir folder;
    const std::string terminfo = (folder.path() / "terminfo").string();
    ASSERT_TRUE(testing_pc::compile_damaged_terminfo(terminfo, "xterm-256color",
                                                     "xterm-256color|damaged,\n\tuse=xterm-256color,\n"));
    launch_options options;
    options.environment = {"TERMINFO=" + terminfo};
    viewer v(options);
    ASSERT_TRUE(v.opened());
    EXPECT_EQ(v.term.output().find("corrupt"), std::string::npos) << v.term.output().substr(0, 120);
    EXPECT_EQ(v.term.text(0, 0, 80).find('"'), std::string::npos) << v.term.text(0, 0, 80);
    const auto end = v.escape();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

TEST(TerminalBackendPty, ADamagedEntryThatCannotHostTheViewerGivesTheRefusalAlone) {
    const testing_pc::temp_dir folder;
    const std::string terminfo = (folder.path() / "terminfo").string();
    ASSERT_TRUE(testing_pc::compile_damaged_terminfo(terminfo, "damaged-paper",
                                                     "damaged-paper|no cursor addressing,\n"
                                                     "\tcols#80, lines#24, bel=^G, cr=\\r, cud1=\\n,\n"));
    launch_options options;
    options.term = "damaged-paper";
    options.environment = {"TERMINFO=" + terminfo};
    viewer v(options);
    const auto end = v.term.wait_for_exit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(1));
    EXPECT_EQ(v.term.output().rfind("qlhelp: the terminal \"damaged-paper\" cannot move the cursor", 0), 0u)
        << v.term.output();
    EXPECT_EQ(std::count(v.term.output().begin(), v.term.output().end(), '\n'), 1) << v.term.output();
}
