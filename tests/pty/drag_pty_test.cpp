// Dragging down the topic list with the left button held, in a real pseudo-terminal: each entry
// passed is selected, and its page is on the screen while the pause after the next hit test runs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pty_checks.h"

namespace {

using testing_pc::pty_terminal;

constexpr char32_t pointer_glyph = U'\u263B';  // character 2, the default pointer
constexpr int list_column = 3;
using testing_pc::highlighted_row;

bool pointer_on_screen(const pty_terminal& term) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            if (term.glyph(row, column) == pointer_glyph) return true;
    return false;
}

// The screen of a pause: the pointer hidden, entry `row` highlighted and its page showing `text` at
// `column` of row 5. The pointer is hidden only while a hit test and its pause run, so this shows
// only if the screen is brought up to date before the pause. Held until the rest of what the
// program has written is read, so that a flush read in halves cannot pass for it.
bool paused_on(pty_terminal& term, int row, int column, std::string_view text) {
    const auto holds = [&] {
        return !pointer_on_screen(term) && highlighted_row(term) == row &&
               term.text(5, column, static_cast<int>(text.size())) == text;
    };
    while (term.wait_until(holds)) {
        term.drain();
        if (holds()) return true;
    }
    return false;
}

TEST(DragPty, HoldingTheLeftButtonDownTheListShowsEachPageInTurn) {
    pty_terminal term;
    term.fill_before('X');
    term.start();
    ASSERT_TRUE(term.wait_for_text(23, 69, "ESC-Cancel"));
    ASSERT_TRUE(term.wait_until([&] { return highlighted_row(term) == 16; }));

    // The pointer over "Add Product", no button yet: no hit test pauses for it.
    term.mouse_move(4, list_column);
    ASSERT_TRUE(term.wait_until([&] { return term.glyph(4, list_column) == pointer_glyph; }));

    // The press selects topic 1 after its pause, during which the opening page is still shown.
    term.mouse_button(1, true);
    ASSERT_TRUE(paused_on(term, 16, 39, "Quillory Software")) << "no screen during the pause after the press";

    // Each entry reached with the button held is selected after its own pause, during which the
    // entry before it and that entry's page are on the screen.
    struct step {
        int row;                 // where the pointer goes
        std::string_view shown;  // the option name of the page on the screen meanwhile
    };
    for (const step s :
         {step{5, "Add Product"}, step{6, "Delete Product"}, step{7, "Modify Product"}, step{8, "Select Product"}}) {
        SCOPED_TRACE("to row " + std::to_string(s.row));
        term.mouse_move(s.row, list_column);
        ASSERT_TRUE(paused_on(term, s.row - 1, 27, s.shown));
    }

    // Let go on "Add/Modify User": its page, with the pointer back.
    term.mouse_button(1, false);
    ASSERT_TRUE(term.wait_until([&] {
        return highlighted_row(term) == 8 && term.text(5, 27, 8) == "Add User" &&
               term.glyph(8, list_column) == pointer_glyph;
    }));
    testing_pc::expect_escape_ends_quietly(term);
}

}  // namespace
