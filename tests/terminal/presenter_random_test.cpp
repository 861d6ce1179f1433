// Many renders of random screens and random changes, on terminals with different capabilities: after
// each render libvterm shows exactly the model, cell for cell, whichever forms the presenter chose.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "platform/terminal/presenter.h"
#include "presenter_oracle.h"
#include "xterm_caps.h"

namespace platform::terminal {
namespace {

using namespace oracle;

struct terminal_kind {
    const char* name;
    std::function<terminal_caps()> caps;
    int columns = screen_columns;  // of the emulated terminal
    int rows = screen_rows;
    int told_columns = 0;  // what the presenter is told of the width
};

terminal_caps xterm_without(const std::function<void(terminal_caps&)>& change) {
    terminal_caps caps = testing_pc::xterm_256color_caps();
    change(caps);
    return caps;
}

const terminal_kind kinds[] = {
    {"xterm-256color", [] { return testing_pc::xterm_256color_caps(); }},
    {"xterm-256color exactly 80 wide", [] { return testing_pc::xterm_256color_caps(); }, 80, 25, 80},
    {"xterm-256color 100x30, width unknown", [] { return testing_pc::xterm_256color_caps(); }, 100, 30, 0},
    {"xterm-256color 100x30, width known", [] { return testing_pc::xterm_256color_caps(); }, 100, 30, 100},
    {"no bce", [] { return xterm_without([](terminal_caps& c) { c.back_color_erase = false; }); }},
    {"no rep", [] { return xterm_without([](terminal_caps& c) { c.repeat_char = nullptr; }); }},
    {"no bce, no rep",
     [] {
         return xterm_without([](terminal_caps& c) {
             c.back_color_erase = false;
             c.repeat_char = nullptr;
         });
     }},
    {"8 colours", [] { return xterm_without([](terminal_caps& c) { c.colors = 8; }); }, 80, 25, 80},
    {"monochrome", [] { return xterm_without([](terminal_caps& c) { c.colors = 2; }); }, 80, 25, 80},
    {"not UTF-8, line drawing", [] { return xterm_without([](terminal_caps& c) { c.utf8 = false; }); }, 80, 25, 80},
    {"not UTF-8, no line drawing, 8 colours",
     [] {
         return xterm_without([](terminal_caps& c) {
             c.utf8 = false;
             c.colors = 8;
             c.enter_acs.clear();
             c.exit_acs.clear();
         });
     }},
    {"CR, LF and cuf1 only",
     [] {
         return xterm_without([](terminal_caps& c) {
             c.column_address = nullptr;
             c.row_address = nullptr;
             c.cursor_forward = nullptr;
         });
     }},
    {"LF sent as CR LF",
     [] {
         return xterm_without(
             [](terminal_caps& c) { c.line_feed = terminal_caps::line_feed_output::with_carriage_return; });
     }},
    {"LF sent as it is",
     [] { return xterm_without([](terminal_caps& c) { c.line_feed = terminal_caps::line_feed_output::as_is; }); }},
    {"cud1 is CSI B", [] { return xterm_without([](terminal_caps& c) { c.cursor_down = "\x1b[B"; }); }},
    {"cursor addressing only", [] { return utf8_caps(); }},
};

// Words that make runs, blanks that look the same under different codes and attributes, frames,
// multi-byte glyphs and every monochrome attribute.
constexpr std::uint16_t palette[] = {
    word(' ', 0x1F),  word(0x00, 0x1F), word(0xFF, 0x1F), word(' ', 0x9F),  word('a', 0x1F),  word(0xC4, 0x1F),
    word(0xCD, 0x70), word(0xB3, 0x07), word(0x01, 0x0E), word(0x82, 0xCF), word(0x00, 0x00), word(' ', 0x07),
    word(' ', 0x70),  word(' ', 0x01),  word(' ', 0x0F),  word('Z', 0x71),  word('-', 0x09),  word(' ', 0x2A),
};

class PresenterRandom : public ::testing::TestWithParam<int> {};

// Parameters: the terminal kinds, each with autowrap on (libvterm's default) and off (as the back-end
// runs). The presenter may count on neither, nor on what an unknown tty does to a line feed.
TEST_P(PresenterRandom, ShowsExactlyTheScreenAfterEachRender) {
    const int kind_count = static_cast<int>(std::size(kinds));
    const terminal_kind& kind = kinds[GetParam() % kind_count];
    const bool autowrap = GetParam() < kind_count;
    SCOPED_TRACE(testing::Message() << kind.name << (autowrap ? ", autowrap on" : ", autowrap off"));
    const terminal_caps caps = kind.caps();
    presenter p(caps);
    p.set_terminal_size(kind.told_columns, kind.rows);
    terminal t(caps.utf8, kind.rows, kind.columns);
    if (!autowrap) t.autowrap_off();
    // Where the presenter does not know what the tty does to a line feed, it must be right either way.
    using line_feed_output = terminal_caps::line_feed_output;
    t.carriage_return_with_line_feed(caps.line_feed == line_feed_output::with_carriage_return ||
                                     (caps.line_feed == line_feed_output::unknown && autowrap));
    t.prefill();
    const bool line_drawing = !caps.utf8 && !caps.exit_acs.empty();
    if (line_drawing) t.feed("\x1b(0");  // left on by someone: the first render must turn it off
    std::mt19937 random(1234u + static_cast<unsigned>(GetParam()));
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto any_word = [&] {
        return pick(3) == 0 ? static_cast<std::uint16_t>(random())
                            : palette[pick(static_cast<int>(std::size(palette)))];
    };

    cell_array cells{};
    written_array written{};
    text_pointer pointer = pointer_at(0, 0);
    pointer.visible = false;
    for (int round = 0; round < 250; ++round) {
        const int changes = pick(5) == 0 ? 300 : pick(12);
        for (int k = 0; k < changes; ++k) {
            const int row = pick(screen_rows);
            int column = pick(screen_columns);
            // Mostly single cells and runs of one word; now and then a run to the end of the row.
            int length = pick(3) == 0 ? 1 + pick(50) : 1;
            if (pick(20) == 0) length = screen_columns;
            const std::uint16_t w = any_word();
            const bool write = pick(8) != 0;
            for (; column < screen_columns && length > 0; ++column, --length) {
                cells[at(row, column)] = w;
                if (write) written[at(row, column)] = 1;  // a written cell stays written
            }
        }
        if (pick(30) == 0) {  // a whole row written
            const int row = pick(screen_rows);
            for (int column = 0; column < screen_columns; ++column) written[at(row, column)] = 1;
        }
        if (pick(3) == 0) {
            pointer.visible = pick(4) != 0;
            pointer.column = pick(screen_columns);
            pointer.row = pick(screen_rows);
        }
        if (pick(40) == 0) {
            p.invalidate();
            // Someone else wrote to the terminal meanwhile, and left an odd pen.
            t.feed(line_drawing ? "\x1b[0;1;4;33;41m\x1b(0\x1b[5;5H" : "\x1b[0;1;4;33;41m\x1b[5;5H");
        }
        std::string out;
        p.render(cells, written, pointer, out);
        t.feed(out);
        cell_array shown = cells;
        if (pointer.visible && written[at(pointer.row, pointer.column)] != 0)
            shown[at(pointer.row, pointer.column)] = static_cast<std::uint16_t>(
                (shown[at(pointer.row, pointer.column)] & pointer.screen_mask) ^ pointer.cursor_mask);
        ASSERT_TRUE(screen_matches(t, shown, written, caps)) << "round " << round << ", bytes " << visible(out);

        std::string again;
        p.render(cells, written, pointer, again);
        ASSERT_EQ(again, "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterRandom, ::testing::Range(0, 2 * static_cast<int>(std::size(kinds))));

}  // namespace
}  // namespace platform::terminal
