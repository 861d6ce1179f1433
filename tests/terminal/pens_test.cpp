// Attribute bytes -> SGR on 16-colour, 8-colour and monochrome terminals, and the changes between pens.
#include "platform/terminal/pens.h"

#include <gtest/gtest.h>

#include <string>

#include "presenter_oracle.h"

namespace platform::terminal {
namespace {

using oracle::visible;

terminal_caps with_colours(int colors) {
    terminal_caps caps;
    caps.colors = colors;
    return caps;
}

TEST(Pens, FullFormOfEachAttribute) {
    // clang-format off
    const struct { int colors; int attr; const char* sgr; bool blank; bool erasable; } table[] = {
        {256, 0x07, "\x1b[0;37;40m",    false, true},   // light grey on black
        {256, 0x1F, "\x1b[0;97;44m",    false, true},   // PC blue is ANSI 4, bright white is 97
        {16,  0x14, "\x1b[0;31;44m",    false, true},   // PC red (4) is ANSI red (1)
        {16,  0x8F, "\x1b[0;97;100m",   false, true},   // bit 7: a bright background, not blink
        {16,  0x6E, "\x1b[0;93;43m",    false, true},   // yellow on brown
        {8,   0x0F, "\x1b[0;1;37;40m",  false, false},  // eight colours: bright text is bold
        {8,   0xF0, "\x1b[0;30;47m",    false, true},   // and a bright background is not bright
        {2,   0x07, "\x1b[0m",          false, true},   // monochrome: plain
        {2,   0x70, "\x1b[0;7m",        false, false},  // reverse
        {2,   0xF8, "\x1b[0;1;7m",      false, false},  // reverse, bright
        {2,   0x00, "\x1b[0m",          true,  true},   // no character shown
        {2,   0x88, "\x1b[0m",          true,  true},   // bits 3 and 7 do not matter to a blank
        {2,   0x01, "\x1b[0;4m",        false, false},  // underline
        {2,   0x09, "\x1b[0;1;4m",      false, false},  // underline, bright
        {2,   0x77, "\x1b[0m",          false, true},   // grey on grey is plain
        {0,   0x0F, "\x1b[0;1m",        false, false},  // no colours at all: monochrome rules
    };
    // clang-format on
    for (const auto& row : table) {
        const pens p(with_colours(row.colors));
        const pen& got = p.of(row.attr);
        SCOPED_TRACE(testing::Message() << row.colors << " colours, attribute " << std::hex << row.attr);
        EXPECT_EQ(visible(std::string(got.sgr.data(), got.size)), visible(row.sgr));
        EXPECT_EQ(got.blank, row.blank);
        EXPECT_EQ(got.erasable, row.erasable);
    }
}

TEST(Pens, ChangeSendsOnlyWhatDiffersAndResetsToTurnAttributesOff) {
    // clang-format off
    const struct { int colors; int from; int to; const char* bytes; } table[] = {
        {16, -1,   0x07, "\x1b[0;37;40m"},  // from an unknown pen: the full form
        {16, 0x07, 0x07, ""},
        {16, 0x07, 0x0F, "\x1b[97m"},
        {16, 0x07, 0x1F, "\x1b[97;44m"},
        {16, 0x1F, 0x17, "\x1b[37m"},
        {8,  0x08, 0x88, ""},                // the same look: bright backgrounds do not show
        {8,  0x07, 0x0F, "\x1b[1m"},
        {8,  0x0F, 0x1F, "\x1b[44m"},
        {8,  0x0F, 0x07, "\x1b[0;37;40m"},   // bold off: only a reset is sure to do it
        {2,  0x07, 0x70, "\x1b[7m"},
        {2,  0x07, 0x09, "\x1b[1;4m"},
        {2,  0x70, 0x07, "\x1b[0m"},
        {2,  0x00, 0x07, ""},                // a blank and plain text take the same pen
    };
    // clang-format on
    for (const auto& row : table) {
        const pens p(with_colours(row.colors));
        std::string out;
        p.append_change(row.from, row.to, out);
        SCOPED_TRACE(testing::Message() << row.colors << " colours, " << std::hex << row.from << " -> " << row.to);
        EXPECT_EQ(visible(out), visible(row.bytes));
    }
}

TEST(Pens, CostIsTheLengthOfTheChangeForEveryPair) {
    for (const int colors : {256, 8, 2}) {
        const pens p(with_colours(colors));
        for (int from = -1; from < 256; ++from)
            for (int to = 0; to < 256; ++to) {
                std::string out;
                p.append_change(from, to, out);
                ASSERT_EQ(p.change_cost(from, to), static_cast<int>(out.size()))
                    << colors << ": " << from << " -> " << to;
            }
    }
}

}  // namespace
}  // namespace platform::terminal
