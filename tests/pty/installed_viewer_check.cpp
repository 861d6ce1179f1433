// The viewer as a package or `make install` put it on disk: it opens on its first screen in a real
// pseudo-terminal and Escape ends it with status 0. Run by package_test.sh, which names the binary in
// QLHELP_UNDER_TEST.
#include <cstdlib>
#include <gtest/gtest.h>

#include "pty_checks.h"

namespace {

TEST(InstalledViewer, OpensAndEndsOnEscape) {
    const char* binary = std::getenv("QLHELP_UNDER_TEST");
    ASSERT_NE(binary, nullptr) << "QLHELP_UNDER_TEST names the installed qlhelp";
    testing_pc::launch_options options;
    options.program = binary;
    testing_pc::pty_terminal term(options);
    term.start();
    ASSERT_TRUE(term.wait_for_text(3, 33, "Quillory Ledgers Extended HELP"));
    ASSERT_TRUE(term.wait_for_text(16, 2, "Program Author"));
    ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
    testing_pc::expect_escape_ends_quietly(term);
}

}  // namespace
