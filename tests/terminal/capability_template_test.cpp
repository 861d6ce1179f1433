// Terminfo's parameterised strings, parsed once and filled by the program: the forms real entries
// use, and the strings that are refused because they ask for more than the numbers they are given.
#include "platform/terminal/capability_template.h"

#include <gtest/gtest.h>

#include <string>

#include "presenter_oracle.h"

namespace platform::terminal {
namespace {

using oracle::visible;

TEST(CapabilityTemplate, FillsTheFormsEntriesUse) {
    // clang-format off
    const struct { const char* text; int parameters; int first; int second; const char* filled; } table[] = {
        {"\x1b[%i%p1%d;%p2%dH",            2, 4, 9,   "\x1b[5;10H"},       // cup, 1-based
        {"\x1b[%i%p1%d;%p2%dH",            2, 0, 0,   "\x1b[1;1H"},
        {"\x1b[%i%p1%dG",                  1, 79, 0,  "\x1b[80G"},         // hpa
        {"\x1b[%p1%dC",                    1, 3, 0,   "\x1b[3C"},          // cuf: not incremented
        {"%p1%c\x1b[%p2%{1}%-%db",         2, 'x', 5, "x\x1b[4b"},         // rep
        {"\x1b=%p1%' '%+%c%p2%' '%+%c",    2, 7, 9,   "\x1b=')"},          // VT52-style cup, one byte each
        {"\x1b&a%p2%dc%p1%dY",             2, 3, 4,   "\x1b&a4c3Y"},       // the parameters in another order
        {"%p1%02d;%p1%3d;%p1%x;%p1%X",     1, 10, 0,  "10; 10;a;A"},
        {"%p1%:-3d|%p1%03d",               1, 5, 0,   "5  |005"},
        {"100%%",                          0, 0, 0,   "100%"},
        {"%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;", 1, 3, 0, "33"},         // setaf's way with 16 colours
        {"%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;", 1, 12, 0, "94"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", 1, 1, 0,  "a"},             // else-if chains
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", 1, 2, 0,  "b"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", 1, 3, 0,  "c"},
        {"%?%p1%t<%?%p2%tboth%;>%;",       2, 1, 1,   "<both>"},          // nested
        {"%?%p1%t<%?%p2%tboth%;>%;",       2, 1, 0,   "<>"},
        {"%p1%Pa%ga%ga%*%d",               1, 6, 0,   "36"},              // variables
        {"%p1%{0}%/%d,%p1%{0}%m%d",        1, 7, 0,   "0,0"},             // division by zero gives 0
        {"%p1%{3}%-%d",                    1, 1, 0,   "-2"},
        {"%p1%!%d%p1%~%d",                 1, 0, 0,   "1-1"},
        {"%p1%c",                          1, 0, 0,   "\x80"},            // never a NUL
        {"%p1%d",                          1, 0x7FFFFFFF, 0, "2147483647"},
        {"%p1%{1}%+%d",                    1, 0x7FFFFFFF, 0, "-2147483648"},  // wraps, never undefined
        {"\x1b[%i%p1%d;%p2%dH",            2, 0x7FFFFFFF, 0x7FFFFFFF, "\x1b[2147483647;2147483647H"},  // %i holds at the top
        {"%i%p1%Pa%ga%d",                  1, 0x7FFFFFFF, 0, "2147483647"},  // the same where the steps run
        {"%?%p1%t1",                       1, 1, 0,   "1"},               // left open at the end
        {"%p1%i%d;%p1%d",                  1, 4, 0,   "4;5"},             // %i counts for what comes after it
        {"%?%p1%ta%p2%tb%;c",              2, 1, 0,   "ac"},              // two %t in one part, found by fuzzing
        {"%?%p1%ta%p2%tb%;c",              2, 0, 1,   "c"},
        {"%p2%p1%-%d",                     2, 3, 10,  "7"},               // not a constant: the steps run
    };
    // clang-format on
    for (const auto& row : table) {
        const auto t = capability_template::parse(row.text, row.parameters);
        ASSERT_TRUE(t.has_value()) << visible(row.text);
        EXPECT_EQ(visible((*t)(row.first, row.second)), visible(row.filled)) << visible(row.text);
        EXPECT_EQ(t->size(row.first, row.second), std::string(row.filled).size()) << visible(row.text);
    }
}

TEST(CapabilityTemplate, RefusesWhatAsksForMoreThanNumbers) {
    // clang-format off
    const struct { const char* text; int parameters; } table[] = {
        {"\x1b[%p1%s;%p2%sH", 2},   // a string parameter: the number would be read as a pointer
        {"\x1b[%p1%lG", 1},         // a string's length
        {"\x1b[%p1%5sG", 1},
        {"\x1b[%p1%d;%p3%dH", 2},   // a parameter the capability does not take
        {"\x1b[%p2%dG", 1},
        {"\x1b[%p0%dG", 1},
        {"\x1b[%p1%dC", 0},
        {"%z", 1},                  // not terminfo
        {"%", 1},
        {"%p", 1},
        {"%{12", 1},
        {"%{}", 1},
        {"%{999999}%d", 1},
        {"%'x", 1},
        {"%Pz%g1", 1},
        {"%p1%99d", 1},             // a field wider than any move
        {"%p1%:--------------d", 1},
        {"%t1%;", 1},               // conditionals out of place
        {"%e%;", 1},
        {"1%;", 1},
        {"%?%?%?%?%?%?%?%?%?1", 1}, // nested too deep
        {"", 1},
    };
    // clang-format on
    for (const auto& row : table) {
        EXPECT_FALSE(capability_template::parse(row.text, row.parameters).has_value()) << visible(row.text);
        EXPECT_FALSE(capability_template::of(row.text, row.parameters)) << visible(row.text);
    }
}

TEST(CapabilityTemplate, StringsWithoutParametersAskForNone) {
    // clang-format off
    const struct { const char* text; bool asks; } table[] = {
        {"\x1b[?25l", false}, {"\x1b%G", false}, {"\x1b(0", false}, {"50%%s", false}, {"%p", false},
        {"\x1b[%p1%d", true}, {"%s", true}, {"\x1b]%l", true}, {"\x1b%%%s", true},
    };
    // clang-format on
    for (const auto& row : table)
        EXPECT_EQ(capability_template::asks_for_parameters(row.text), row.asks) << visible(row.text);
}

}  // namespace
}  // namespace platform::terminal
