// The viewer as a package, `make install` or the release tarball put it on disk: it opens on its first
// screen in a real pseudo-terminal and Escape ends it with status 0. Run by package_test.sh and
// dist_test.sh, which name the binary in QLHELP_UNDER_TEST; QLHELP_TERM names the terminal (else
// xterm-256color), and QLHELP_BARE_ENVIRONMENT=1 gives the viewer TERM and nothing else.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "pty_checks.h"

namespace {

TEST(InstalledViewer, OpensAndEndsOnEscape) {
    const char* binary = std::getenv("QLHELP_UNDER_TEST");
    ASSERT_NE(binary, nullptr) << "QLHELP_UNDER_TEST names the installed qlhelp";
    testing_pc::launch_options options;
    options.program = binary;
    if (const char* term = std::getenv("QLHELP_TERM")) options.term = term;
    if (const char* bare = std::getenv("QLHELP_BARE_ENVIRONMENT"); bare != nullptr && std::string(bare) == "1")
        options.locale.clear();
    testing_pc::pty_terminal term(options);
    term.start();
    ASSERT_TRUE(term.wait_for_text(3, 33, "Quillory Ledgers Extended HELP"));
    ASSERT_TRUE(term.wait_for_text(16, 2, "Program Author"));
    ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
    testing_pc::expect_escape_ends_quietly(term);
}

}  // namespace
