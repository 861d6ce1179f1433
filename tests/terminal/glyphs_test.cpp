// Code page 437 -> the bytes a terminal shows: UTF-8, the line-drawing set, ASCII stand-ins.
#include "platform/terminal/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "presenter_oracle.h"

namespace platform::terminal {
namespace {

using oracle::visible;

enum class kind { utf8, acs, ascii };

terminal_caps caps_of(kind k) {
    switch (k) {
        case kind::utf8: return oracle::utf8_caps();
        case kind::acs: return oracle::latin_caps_with_acs();
        case kind::ascii: break;
    }
    return oracle::latin_caps_without_acs();
}

TEST(Glyphs, BytesOfEachCodeOnEachKindOfTerminal) {
    // clang-format off
    const struct { kind k; int code; const char* bytes; bool line_drawing; bool blank; bool repeatable; } table[] = {
        {kind::utf8,  'A',  "A",            false, false, true},
        {kind::utf8,  0x00, " ",            false, true,  true},
        {kind::utf8,  0xFF, " ",            false, true,  true},
        {kind::utf8,  0x01, "\u263A",       false, false, false},   // the control codes' graphic glyphs
        {kind::utf8,  0x1B, "\u2190",       false, false, false},
        {kind::utf8,  0x7F, "\u2302",       false, false, false},
        {kind::utf8,  0xC9, "\u2554",       false, false, false},
        {kind::utf8,  0xE3, "\u03C0",       false, false, false},
        {kind::acs,   0xC4, "q",            true,  false, false},  // ─ from the line-drawing set
        {kind::acs,   0xB3, "x",            true,  false, false},
        {kind::acs,   0xC9, "l",            true,  false, false},  // ╔ as its single-line corner
        {kind::acs,   0xDB, "#",            false, false, true},   // █ is not in the set
        {kind::acs,   0x1B, "<",            false, false, true},
        {kind::ascii, 0xC4, "-",            false, false, true},
        {kind::ascii, 0xC9, "+",            false, false, true},
        {kind::ascii, 0x00, " ",            false, true,  true},
        {kind::ascii, 0x82, "e",            false, false, true},
    };
    // clang-format on
    for (const auto& row : table) {
        const glyphs g(caps_of(row.k));
        const glyph& got = g.of(row.code);
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(row.k) << ", code " << std::hex << row.code);
        EXPECT_EQ(visible(std::string(got.bytes.data(), got.size)), visible(row.bytes));
        EXPECT_EQ(got.line_drawing, row.line_drawing);
        EXPECT_EQ(got.blank, row.blank);
        EXPECT_EQ(got.repeatable, row.repeatable);
    }
}

TEST(Glyphs, NoControlByteEvenWhenTheLineDrawingSetNamesOne) {
    terminal_caps caps = oracle::latin_caps_with_acs();
    caps.acs_chars = "q\x0Ex\x9Bl\x1B";  // SO, CSI and ESC as the bytes for ─ │ ┌
    const glyphs g(caps);
    for (int code = 0; code < 256; ++code) {
        const glyph& got = g.of(code);
        for (std::size_t i = 0; i < got.size; ++i) {
            const auto b = static_cast<unsigned char>(got.bytes[i]);
            EXPECT_FALSE(b < 0x20 || (b >= 0x7F && b < 0xA0)) << "code " << code;
        }
    }
    EXPECT_EQ(std::string(g.of(0xC4).bytes.data(), 1), "-");
}

TEST(Glyphs, CodesThatShowTheSameShareALook) {
    const glyphs utf8(oracle::utf8_caps());
    EXPECT_EQ(utf8.look(0x00), utf8.look(' '));
    EXPECT_EQ(utf8.look(0xFF), utf8.look(' '));
    EXPECT_NE(utf8.look(0xC4), utf8.look('-'));
    const glyphs ascii(oracle::latin_caps_without_acs());
    EXPECT_EQ(ascii.look(0xC4), ascii.look('-'));
    EXPECT_EQ(ascii.look(0xCD), ascii.look('='));
    const glyphs acs(oracle::latin_caps_with_acs());
    EXPECT_EQ(acs.look(0xCD), acs.look(0xC4)) << "═ and ─ are one line-drawing glyph";
    EXPECT_NE(acs.look(0xC4), acs.look('q')) << "q in the line-drawing set is not the letter";
}

TEST(Glyphs, SetsSwitchOnlyWhenTheyChange) {
    const glyphs g(oracle::latin_caps_with_acs());
    ASSERT_TRUE(g.switches_sets());
    charset set = charset::unknown;
    std::string out;
    for (const int code : {int{'a'}, 0xC4, 0xC4, int{'b'}, 0xB3}) g.append_switch(set, g.of(code), out);
    g.append_leave(set, out);
    g.append_leave(set, out);
    EXPECT_EQ(visible(out), visible("\x1b(B\x1b(0\x1b(B\x1b(0\x1b(B"));
    EXPECT_EQ(g.switch_cost(charset::normal, g.of(0xC4)), 3);
    EXPECT_EQ(g.switch_cost(charset::line_drawing, g.of(0xC4)), 0);

    const glyphs utf8(oracle::utf8_caps());
    EXPECT_FALSE(utf8.switches_sets());
    set = charset::unknown;
    out.clear();
    utf8.append_switch(set, utf8.of(0xC4), out);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace platform::terminal
