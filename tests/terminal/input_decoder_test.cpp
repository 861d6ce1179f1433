// The terminal input decoder: bytes with the time they came, in; PC keys and mouse events, out.
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace platform::terminal {

// How gtest shows an event.
inline void PrintTo(const input_event& e, std::ostream* os) {
    if (e.type == input_event::kind::key) *os << (e.key.extended ? "ext " : "ch ") << int(e.key.code);
    else if (e.type == input_event::kind::position) *os << "cursor at " << e.position.row << "," << e.position.column;
    else *os << "mouse " << e.mouse.column << "," << e.mouse.row << " buttons " << e.mouse.buttons;
}

namespace {

input_event key(bool extended, std::uint8_t code) {
    input_event e;
    e.key = pc_key{extended, code};
    return e;
}
input_event ext(std::uint8_t code) { return key(true, code); }
input_event ch(std::uint8_t code) { return key(false, code); }
input_event mouse(int column, int row, std::uint16_t buttons) {
    input_event e;
    e.type = input_event::kind::mouse;
    e.mouse = mouse_event{column, row, buttons};
    return e;
}
input_event cursor_at(int row, int column) {
    input_event e;
    e.type = input_event::kind::position;
    e.position = cursor_position{row, column};
    return e;
}
const input_event escape = ch(27);

std::vector<input_event> drain(input_decoder& d) {
    std::vector<input_event> out;
    input_event e;
    while (d.next(e)) out.push_back(e);
    return out;
}

// Bytes fed at one time each.
struct chunk {
    std::string bytes;
    std::uint64_t at = 0;
};

// Feeds the chunks, then lets the time-out pass, and returns every event.
std::vector<input_event> decode(const std::vector<chunk>& chunks, std::vector<key_string> terminfo = {}) {
    input_decoder d(std::move(terminfo));
    std::uint64_t last = 0;
    for (const chunk& c : chunks) {
        d.feed(c.bytes, c.at);
        last = c.at;
    }
    d.advance(last + input_decoder::escape_timeout_ms);
    EXPECT_FALSE(d.deadline().has_value());
    return drain(d);
}
std::vector<input_event> decode(const std::string& bytes, std::vector<key_string> terminfo = {}) {
    return decode(std::vector<chunk>{{bytes, 0}}, std::move(terminfo));
}

// Every byte on its own, `gap` ms apart.
std::vector<chunk> bytewise(const std::string& bytes, std::uint64_t gap) {
    std::vector<chunk> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) out.push_back({bytes.substr(i, 1), 1000 + i * gap});
    return out;
}

std::string x10(int b, int x, int y) {
    return std::string("\x1b[M") + static_cast<char>(b + 32) + static_cast<char>(x + 32) + static_cast<char>(y + 32);
}

std::string printable(const std::string& s) {
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0x1B) out += "ESC ";
        else if (u < 0x20 || u >= 0x7F) out += "\\x" + std::to_string(u) + " ";
        else out += c;
    }
    return out;
}

struct key_case {
    std::string bytes;
    input_event expected;
};

const std::vector<key_case> key_forms = {
    // Cursor keys, CSI and SS3.
    {"\x1b[A", ext(72)},
    {"\x1bOA", ext(72)},
    {"\x1b[B", ext(80)},
    {"\x1bOB", ext(80)},
    {"\x1b[C", ext(77)},
    {"\x1bOC", ext(77)},
    {"\x1b[D", ext(75)},
    {"\x1bOD", ext(75)},
    // Home and End in all their forms.
    {"\x1b[H", ext(71)},
    {"\x1bOH", ext(71)},
    {"\x1b[1~", ext(71)},
    {"\x1b[7~", ext(71)},
    {"\x1b[F", ext(79)},
    {"\x1bOF", ext(79)},
    {"\x1b[4~", ext(79)},
    {"\x1b[8~", ext(79)},
    // The editing keypad.
    {"\x1b[5~", ext(73)},
    {"\x1b[6~", ext(81)},
    {"\x1b[2~", ext(82)},
    {"\x1b[3~", ext(83)},
    // F1..F4: SS3, VT220 and the Linux console (which has F5 too).
    {"\x1bOP", ext(59)},
    {"\x1bOQ", ext(60)},
    {"\x1bOR", ext(61)},
    {"\x1bOS", ext(62)},
    {"\x1b[11~", ext(59)},
    {"\x1b[12~", ext(60)},
    {"\x1b[13~", ext(61)},
    {"\x1b[14~", ext(62)},
    {"\x1b[[A", ext(59)},
    {"\x1b[[B", ext(60)},
    {"\x1b[[C", ext(61)},
    {"\x1b[[D", ext(62)},
    {"\x1b[[E", ext(63)},
    // F5..F12.
    {"\x1b[15~", ext(63)},
    {"\x1b[17~", ext(64)},
    {"\x1b[18~", ext(65)},
    {"\x1b[19~", ext(66)},
    {"\x1b[20~", ext(67)},
    {"\x1b[21~", ext(68)},
    {"\x1b[23~", ext(133)},
    {"\x1b[24~", ext(134)},
    // Shift with a cursor or editing key is the key itself: xterm's 1;2 and n;2, rxvt's a..d and n $.
    {"\x1b[1;2A", ext(72)},
    {"\x1b[1;2B", ext(80)},
    {"\x1b[1;2H", ext(71)},
    {"\x1b[1;2F", ext(79)},
    {"\x1b[5;2~", ext(73)},
    {"\x1b[2;2~", ext(82)},
    {"\x1b[a", ext(72)},
    {"\x1b[b", ext(80)},
    {"\x1b[c", ext(77)},
    {"\x1b[d", ext(75)},
    {"\x1b[2$", ext(82)},
    {"\x1b[3$", ext(83)},
    {"\x1b[7$", ext(71)},
    // Ctrl: xterm's 1;5 and n;5, SS3 with the modifier alone, rxvt's SS3 a..d and n ^.
    {"\x1b[1;5A", ext(141)},
    {"\x1b[1;5B", ext(145)},
    {"\x1b[1;5C", ext(116)},
    {"\x1b[1;5D", ext(115)},
    {"\x1b[1;5H", ext(119)},
    {"\x1b[1;5F", ext(117)},
    {"\x1b[5;5~", ext(132)},
    {"\x1b[6;5~", ext(118)},
    {"\x1b[2;5~", ext(146)},
    {"\x1b[3;5~", ext(147)},
    {"\x1bO5A", ext(141)},
    {"\x1bO1;5B", ext(145)},
    {"\x1bOa", ext(141)},
    {"\x1bOb", ext(145)},
    {"\x1bOc", ext(116)},
    {"\x1bOd", ext(115)},
    {"\x1b[5^", ext(132)},
    {"\x1b[3^", ext(147)},
    {"\x1b[7^", ext(119)},
    {"\x1b[8^", ext(117)},
    // Alt: 1;3 and n;3, and ESC before the key's own sequence (rxvt, and terminals whose Alt sends ESC).
    {"\x1b[1;3A", ext(152)},
    {"\x1b[1;3B", ext(160)},
    {"\x1b[1;3C", ext(157)},
    {"\x1b[1;3D", ext(155)},
    {"\x1b[1;3H", ext(151)},
    {"\x1b[1;3F", ext(159)},
    {"\x1b[5;3~", ext(153)},
    {"\x1b[6;3~", ext(161)},
    {"\x1b[2;3~", ext(162)},
    {"\x1b[3;3~", ext(163)},
    {"\x1b\x1b[A", ext(152)},
    {"\x1b\x1b[B", ext(160)},
    {"\x1b\x1bOB", ext(160)},
    {"\x1b\x1b[6~", ext(161)},
    {"\x1b\x1b[a", ext(152)},
    {"\x1b\x1bOd", ext(155)},
    // Several held: Alt before Ctrl before Shift, and Meta is Alt.
    {"\x1b[1;4A", ext(152)},
    {"\x1b[1;6B", ext(145)},
    {"\x1b[1;7D", ext(155)},
    {"\x1b[1;8C", ext(157)},
    {"\x1b[1;9A", ext(152)},
    {"\x1b[1;16B", ext(160)},
    {"\x1b[3@", ext(147)},
    {"\x1b\x1b[1;5A", ext(152)},
    // F1..F12 with Shift, Ctrl and Alt.
    {"\x1b[1;2P", ext(84)},
    {"\x1bO2P", ext(84)},
    {"\x1bO1;2P", ext(84)},
    {"\x1b[1;5Q", ext(95)},
    {"\x1b[1;2R", ext(86)},
    {"\x1b[1;6S", ext(97)},
    {"\x1b[1;3S", ext(107)},
    {"\x1b[15;2~", ext(88)},
    {"\x1b[17;5~", ext(99)},
    {"\x1b[21;3~", ext(113)},
    {"\x1b[23;2~", ext(135)},
    {"\x1b[24;5~", ext(138)},
    {"\x1b[24;3~", ext(140)},
    // rxvt's and the Linux console's Shift+F3..F10 (the VT220's F13..F20), rxvt's Ctrl with ^ and
    // its Alt with ESC first.
    {"\x1b[25~", ext(86)},
    {"\x1b[28~", ext(88)},
    {"\x1b[31~", ext(90)},
    {"\x1b[34~", ext(93)},
    {"\x1b[23$", ext(135)},
    {"\x1b[11^", ext(94)},
    {"\x1b[24^", ext(138)},
    {"\x1b\x1b[11~", ext(104)},
    {"\x1b\x1bOP", ext(104)},
    {"\x1b\x1b[24~", ext(140)},
    // The keypad in application mode.
    {"\x1bOM", ch(13)},
    {"\x1bOp", ch('0')},
    {"\x1bOy", ch('9')},
    {"\x1bOk", ch('+')},
    {"\x1bOm", ch('-')},
    {"\x1bOj", ch('*')},
    {"\x1bOo", ch('/')},
    {"\x1bOn", ch('.')},
    // Single bytes.
    {"\r", ch(13)},
    {"\n", ch(13)},
    {"\t", ch(9)},
    {"\x7f", ch(8)},
    {"\b", ch(8)},
    {"\x03", ch(3)},
    {std::string(1, '\0'), ext(3)},
    {" ", ch(' ')},
    {"~", ch('~')},
    // Code page 437 characters typed as UTF-8.
    {"\xc3\xa9", ch(130)},
    {"\xc3\xbc", ch(129)},
    {"\xc3\x87", ch(128)},
    {"\xc2\xa3", ch(156)},
    {"\xce\xb1", ch(224)},
    {"\xe2\x96\x91", ch(176)},
    {"\xe2\x95\x94", ch(201)},
    {"\xc2\xb2", ch(253)},
};

TEST(InputDecoder, EveryKeyForm) {
    for (const key_case& k : key_forms) {
        SCOPED_TRACE(printable(k.bytes));
        EXPECT_EQ(decode(k.bytes), std::vector{k.expected});
    }
}

TEST(InputDecoder, EveryKeyFormDecodedAtOnceWithoutWaiting) {
    // A complete sequence is an event at once: nothing waits for the time-out.
    for (const key_case& k : key_forms) {
        SCOPED_TRACE(printable(k.bytes));
        input_decoder d;
        d.feed(k.bytes, 5);
        EXPECT_EQ(drain(d), std::vector{k.expected});
        EXPECT_FALSE(d.deadline().has_value());
    }
}

TEST(InputDecoder, EveryKeyFormSplitByteByByte) {
    for (const key_case& k : key_forms) {
        SCOPED_TRACE(printable(k.bytes));
        EXPECT_EQ(decode(bytewise(k.bytes, 0)), std::vector{k.expected});
        EXPECT_EQ(decode(bytewise(k.bytes, 29)), std::vector{k.expected});
    }
}

TEST(InputDecoder, EveryKeyFormFollowedByAnother) {
    for (const key_case& k : key_forms) {
        SCOPED_TRACE(printable(k.bytes));
        EXPECT_EQ(decode(k.bytes + "x" + k.bytes), (std::vector{k.expected, ch('x'), k.expected}));
    }
}

TEST(InputDecoder, ControlLettersAndPrintableAscii) {
    for (int c = 1; c <= 26; ++c) {
        const std::uint8_t expected = c == 10 ? 13 : static_cast<std::uint8_t>(c);  // Ctrl-J is Enter
        EXPECT_EQ(decode(std::string(1, static_cast<char>(c))), std::vector{ch(expected)}) << c;
    }
    for (int c = 0x20; c <= 0x7E; ++c)
        EXPECT_EQ(decode(std::string(1, static_cast<char>(c))), std::vector{ch(static_cast<std::uint8_t>(c))}) << c;
}

TEST(InputDecoder, LoneEscapeAfterItsTimeOut) {
    input_decoder d;
    EXPECT_FALSE(d.deadline().has_value());
    d.feed("\x1b", 100);
    EXPECT_TRUE(drain(d).empty());
    ASSERT_TRUE(d.deadline().has_value());
    EXPECT_EQ(*d.deadline(), 130u);
    d.advance(110);
    d.advance(129);
    EXPECT_TRUE(drain(d).empty());
    EXPECT_EQ(*d.deadline(), 130u);
    d.advance(130);
    EXPECT_EQ(drain(d), std::vector{escape});
    EXPECT_FALSE(d.deadline().has_value());
    d.advance(1000);
    EXPECT_TRUE(drain(d).empty());
}

// ESC with a byte that starts no sequence, in time, is one Alt key: the PC's extended code for the
// key, shifted or not; what the PC has no Alt key for is swallowed with its ESC.
TEST(InputDecoder, AltKeys) {
    const std::vector<std::pair<std::string, std::vector<input_event>>> cases = {
        // The letters, row by row: Q..P 16..25, A..L 30..38, Z..M 44..50.
        {"\x1bq", {ext(16)}},
        {"\x1bw", {ext(17)}},
        {"\x1bi", {ext(23)}},
        {"\x1bp", {ext(25)}},
        {"\x1b"
         "a",
         {ext(30)}},
        {"\x1bh", {ext(35)}},
        {"\x1bl", {ext(38)}},
        {"\x1bz", {ext(44)}},
        {"\x1bx", {ext(45)}},
        {"\x1bm", {ext(50)}},
        {"\x1bH", {ext(35)}},
        {"\x1bQ", {ext(16)}},
        {"\x1bZ", {ext(44)}},
        // The digit row: 1..9, 0, -, = are 120..131, with Shift too.
        {"\x1b"
         "1",
         {ext(120)}},
        {"\x1b"
         "9",
         {ext(128)}},
        {"\x1b"
         "0",
         {ext(129)}},
        {"\x1b-", {ext(130)}},
        {"\x1b=", {ext(131)}},
        {"\x1b!", {ext(120)}},
        {"\x1b)", {ext(129)}},
        {"\x1b+", {ext(131)}},
        // Punctuation, as the enhanced keyboard gives it.
        {"\x1b{", {ext(26)}},
        {"\x1b}", {ext(27)}},
        {"\x1b;", {ext(39)}},
        {"\x1b:", {ext(39)}},
        {"\x1b'", {ext(40)}},
        {"\x1b\"", {ext(40)}},
        {"\x1b`", {ext(41)}},
        {"\x1b~", {ext(41)}},
        {"\x1b\\", {ext(43)}},
        {"\x1b|", {ext(43)}},
        {"\x1b,", {ext(51)}},
        {"\x1b<", {ext(51)}},
        {"\x1b.", {ext(52)}},
        {"\x1b>", {ext(52)}},
        {"\x1b/", {ext(53)}},
        {"\x1b?", {ext(53)}},
        // Backspace, Tab, Enter; Space is the space itself.
        {"\x1b\x7f", {ext(14)}},
        {"\x1b\b", {ext(14)}},
        {"\x1b\t", {ext(165)}},
        {"\x1b\r", {ext(28)}},
        {"\x1b\n", {ext(28)}},
        {"\x1b ", {ch(' ')}},
        // Alt+Ctrl+key, Alt with a character beyond ASCII, or with a byte that starts none: nothing.
        {std::string("\x1b\0", 2), {}},
        {"\x1b\x01", {}},
        {"\x1b\x03", {}},
        {"\x1b\x1a", {}},
        {"\x1b\x1c", {}},
        {"\x1b\x1f", {}},
        {"\x1b\xc3\xa9", {}},
        {"\x1b\xe2\x82\xac", {}},
        {"\x1b\xf0\x9f\x98\x80", {}},
        {"\x1b\x80", {}},
        {"\x1b\xff", {}},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(printable(bytes));
        EXPECT_EQ(decode(bytes), expected);
        // At once, with no wait for the time-out, and taking nothing that follows.
        input_decoder d;
        d.feed(bytes + "j", 0);
        std::vector<input_event> then = expected;
        then.push_back(ch('j'));
        EXPECT_EQ(drain(d), then);
        EXPECT_FALSE(d.deadline().has_value());
        // Its bytes one at a time, each in time.
        EXPECT_EQ(decode(bytewise(bytes, input_decoder::escape_timeout_ms - 1)), expected);
    }
    // An Alt key in the midst of others.
    EXPECT_EQ(decode("a\x1bh\x1b[B\x1bxb"), (std::vector{ch('a'), ext(35), ext(80), ext(45), ch('b')}));
    // A character cut short after its ESC goes with it; the byte that cut it is read afresh.
    EXPECT_EQ(decode("\x1b\xc3\x1b[A"), std::vector{ext(72)});
    EXPECT_EQ(decode("\x1b\xe2(z"), (std::vector{ch('('), ch('z')}));
}

// Whatever byte follows an ESC in time, the pair never acts as Escape, Up or Down.
TEST(InputDecoder, NoAltKeyActsInTheViewer) {
    for (int c = 0; c <= 0xFF; ++c) {
        if (c == 0x1B) continue;
        const std::string bytes = std::string("\x1b") + static_cast<char>(c);
        SCOPED_TRACE(printable(bytes));
        for (const input_event& e : decode(bytes + "j")) {
            EXPECT_NE(e, escape);
            EXPECT_NE(e, ext(72));
            EXPECT_NE(e, ext(80));
        }
    }
}

TEST(InputDecoder, EscapeWhoseNextByteCameTooLate) {
    // No advance() between: the later feed's time says the ESC was alone.
    EXPECT_EQ(decode({{"\x1b", 0}, {"x", 30}}), (std::vector{escape, ch('x')}));
    EXPECT_EQ(decode({{"\x1b", 0}, {"[A", 30}}), (std::vector{escape, ch('['), ch('A')}));
    input_decoder d;
    d.feed("\x1b", 0);
    d.feed("\x1b", 40);
    EXPECT_EQ(drain(d), std::vector{escape});
    EXPECT_EQ(*d.deadline(), 70u);
}

TEST(InputDecoder, EscapeEscape) {
    // The second ESC may start a key the first makes an Alt key: both wait for the time-out.
    input_decoder d;
    d.feed("\x1b\x1b", 0);
    EXPECT_TRUE(drain(d).empty());
    EXPECT_EQ(*d.deadline(), 30u);
    d.advance(30);
    EXPECT_EQ(drain(d), (std::vector{escape, escape}));
    EXPECT_EQ(decode("\x1b\x1b\x1b"), (std::vector{escape, escape, escape}));
    EXPECT_EQ(decode(bytewise("\x1b\x1b\x1b[B", 10)), (std::vector{escape, ext(160)}));
    // Before what is no key of the PC's, the first ESC is Escape and the rest is read afresh.
    EXPECT_EQ(decode("\x1b\x1b[<0;1;1M"), (std::vector{escape, mouse(0, 0, 1)}));
    EXPECT_EQ(decode("\x1b\x1b[200~x"), (std::vector{escape, ch('x')}));
    EXPECT_EQ(decode("\x1b\x1bx"), (std::vector{escape, ext(45)}));
    EXPECT_EQ(decode("\x1b\x1bOp"), (std::vector{escape, ch('0')}));
    EXPECT_EQ(decode({{"\x1b\x1b[", 0}, {"A", 30}}), (std::vector{escape, ch('A')}));
}

// A reader busy elsewhere (a write held up by a slow terminal) reads bytes long after they came.
// They still complete the ESC before them when they may have come in time: when the terminal was
// last seen holding nothing before the ESC's time-out. What they leave unfinished waits from the
// moment they were read.
TEST(InputDecoder, BytesAreTimedByTheirArrivalNotTheirReading) {
    input_decoder d;
    d.feed("\x1b", 0, 100);
    d.feed("[B", 50, 9300);
    EXPECT_EQ(drain(d), std::vector{ext(80)});
    d.feed("\x1b", 9400, 9400);
    d.feed("[B", 9430, 9500);  // seen empty at the time-out: the ESC was alone
    EXPECT_EQ(drain(d), (std::vector{escape, ch('['), ch('B')}));
    d.feed("\x1b[1;", 9500, 9900);
    EXPECT_EQ(*d.deadline(), 9930u);
    d.advance(9929);
    d.feed("5A", 9929, 20000);
    EXPECT_EQ(drain(d), std::vector{ext(141)});
}

// A slow link, played through the clock arguments: the terminal sends Downs whose bytes come in
// pieces a few ms apart, and the reader takes what has come only between writes that are held up
// for up to two seconds. Each read is told when the terminal was last seen empty (the read before)
// and when it reads; every Down is one Down, and no ESC is ever an Escape.
TEST(InputDecoder, ASlowLinkReaderCountsEveryDownWhateverItsPauses) {
    struct link {
        const char* what;
        std::size_t piece;              // bytes the terminal sends at a time (cutting Downs anywhere)
        std::uint64_t piece_gap_ms;     // between its pieces
        std::uint64_t longest_busy_ms;  // the longest the reader is away writing
    };
    const link links[] = {
        {"halves 5 ms apart, reads up to 2 s late", 2, 5, 2000},
        {"30-byte writes, reads up to 2 s late", 30, 15, 2000},
        {"single bytes 29 ms apart, reads at once", 1, 29, 0},
        {"7-byte pieces 20 ms apart, reads up to 100 ms late", 7, 20, 100},
    };
    constexpr int downs = 10000;
    std::string stream;
    for (int i = 0; i < downs; ++i) stream += "\x1b[B";
    for (const link& l : links) {
        input_decoder d;
        std::uint32_t random = 12345;  // the reader's pauses, the same every run
        const auto busy = [&] {
            random = random * 1103515245u + 12345u;
            return l.longest_busy_ms == 0 ? 0 : (random >> 8) % (l.longest_busy_ms + 1);
        };
        std::uint64_t last_read = 0, next_read = 0;
        std::size_t sent = 0, read = 0;
        for (std::uint64_t now = 0; read < stream.size(); now += l.piece_gap_ms) {
            sent = std::min(stream.size(), sent + l.piece);  // arrives at `now`
            while (next_read <= now || sent == stream.size()) {
                const std::uint64_t at = std::max(next_read, now);
                d.feed(std::string_view(stream).substr(read, sent - read), last_read, at);
                read = sent;
                last_read = at;
                next_read = at + 1 + busy();
                if (read == stream.size()) break;
            }
        }
        d.advance(last_read + input_decoder::escape_timeout_ms);
        const std::vector<input_event> events = drain(d);
        EXPECT_EQ(events.size(), std::size_t{downs}) << l.what;
        EXPECT_EQ(std::count(events.begin(), events.end(), ext(80)), downs) << l.what;
    }
}

TEST(InputDecoder, SequenceSplitAcrossFeeds) {
    EXPECT_EQ(decode({{"\x1b[", 0}, {"1;5", 10}, {"A", 20}}), std::vector{ext(141)});
    EXPECT_EQ(decode({{"\x1b[2", 0}, {"4~", 5}}), std::vector{ext(134)});
    EXPECT_EQ(decode({{"a\x1b", 0}, {"OP", 5}, {"b", 6}}), (std::vector{ch('a'), ext(59), ch('b')}));
    // The time-out runs from the latest byte, so a sequence trickling in steadily still decodes.
    EXPECT_EQ(decode(bytewise("\x1b[1;5A", 25)), std::vector{ext(141)});
    EXPECT_EQ(decode(bytewise("\x1b[<0;10;5M", 25)), std::vector{mouse(9, 4, 1)});
}

TEST(InputDecoder, DeadlineFollowsTheLatestByte) {
    input_decoder d;
    d.feed("\x1b[", 5);
    EXPECT_EQ(*d.deadline(), 35u);
    d.feed("1", 20);
    EXPECT_EQ(*d.deadline(), 50u);
    d.feed("", 40);  // no bytes: nothing arrived
    EXPECT_EQ(*d.deadline(), 50u);
    d.feed("~", 45);
    EXPECT_EQ(drain(d), std::vector{ext(71)});
    EXPECT_FALSE(d.deadline().has_value());
}

TEST(InputDecoder, UnfinishedSequenceThatTimesOutIsDropped) {
    for (const std::string s : {"\x1b[", "\x1bO", "\x1b[1;5", "\x1b[<0;10;5", "\x1b[M", "\x1b[M !", "\x1b[[",
                                "\x1b]0;title", "\x1bP", "\x1b]0;x\x1b", "\x1bO1;"}) {
        SCOPED_TRACE(printable(s));
        input_decoder d;
        d.feed(s, 0);
        EXPECT_EQ(*d.deadline(), 30u);
        d.advance(29);
        EXPECT_TRUE(drain(d).empty());
        d.advance(30);
        EXPECT_TRUE(drain(d).empty());
        EXPECT_FALSE(d.deadline().has_value());
        d.feed("q", 31);  // what follows is read afresh
        EXPECT_EQ(drain(d), std::vector{ch('q')});
    }
}

TEST(InputDecoder, UnknownSequencesAreSwallowedWhole) {
    for (const std::string s : {"\x1b[200~",
                                "\x1b[201~",
                                "\x1b[?1;2c",
                                "\x1b[>0;276;0c",
                                "\x1b[1;1R",
                                "\x1b[?2026;2$y",
                                "\x1b[4;1$y",
                                "\x1b[I",
                                "\x1b[O",
                                "\x1b[27;5;9~",
                                "\x1b[E",
                                "\x1b[G",
                                "\x1bOE",
                                "\x1b[99~",
                                "\x1b[3 q",
                                "\x1b[2A",
                                "\x1b[5;1;1A",
                                "\x1b[1:2A",
                                "\x1b[8;25;80t",
                                "\x1b[[Z",
                                "\x1b]11;rgb:ffff/ffff/ffff\x07",
                                "\x1b]11;rgb:0000/0000/0000\x1b\\",
                                "\x1bP>|xterm(367)\x1b\\",
                                "\x1bP1$r0m\x1b\\",
                                "\x1b_Gi=1;OK\x1b\\",
                                "\x1b^x\x07",
                                "\x1bXy\x07",
                                "\x1b[<0;1M",
                                "\x1b[<1;2;3;4M",
                                "\x1b[<0;1;1x",
                                "\x1b[?1;1;1M",
                                "\x1b[2 @",
                                "\x1bO~",
                                "\x1b[1;17A",
                                "\x1b[3;99~",
                                "\x1bO3;5A"}) {
        SCOPED_TRACE(printable(s));
        EXPECT_EQ(decode("a" + s + "b"), (std::vector{ch('a'), ch('b')}));
        EXPECT_EQ(decode(bytewise("a" + s + "b", 3)), (std::vector{ch('a'), ch('b')}));
    }
}

// The terminal's answer to CSI 6n, from row 2 on: on row 1 it reads as F3 with a modifier, which it
// also is, and the viewer never asks there. Never a key.
TEST(InputDecoder, CursorPositionReportsAreTheirOwnEvents) {
    struct row {
        const char* bytes;
        std::vector<input_event> events;
    };
    for (const row& r : {row{"\x1b[12;40R", {cursor_at(11, 39)}}, row{"\x1b[2;5R", {cursor_at(1, 4)}},
                         row{"\x1b[25;1R\x1b[B", {cursor_at(24, 0), ext(80)}}, row{"\x1b[2;0R", {}},
                         row{"\x1b[?12;40R", {}}, row{"\x1b[12;40;1R", {}}}) {
        SCOPED_TRACE(printable(r.bytes));
        std::vector<input_event> want{ch('a')};
        want.insert(want.end(), r.events.begin(), r.events.end());
        want.push_back(ch('b'));
        EXPECT_EQ(decode(std::string("a") + r.bytes + "b"), want);
        EXPECT_EQ(decode(bytewise(std::string("a") + r.bytes + "b", 3)), want);
    }
}

TEST(InputDecoder, BrokenOffSequenceLetsTheNextByteThrough) {
    EXPECT_EQ(decode("\x1b[1\x03"), std::vector{ch(3)});
    EXPECT_EQ(decode("\x1b[1;\x1b[B"), std::vector{ext(80)});
    EXPECT_EQ(decode("\x1bO\r"), std::vector{ch(13)});
    EXPECT_EQ(decode("\x1b[[\t"), std::vector{ch(9)});
    // A control string cut short by another sequence.
    EXPECT_EQ(decode("\x1b]0;title\x1b[A"), std::vector{ext(72)});
}

TEST(InputDecoder, OverLongSequencesAreSkippedNotKept) {
    const std::string digits(5000, '1');
    EXPECT_EQ(decode("a\x1b[" + digits + "Ab"), (std::vector{ch('a'), ch('b')}));
    EXPECT_EQ(decode("a\x1b[" + digits + "\x1b[Bb"), (std::vector{ch('a'), ext(80), ch('b')}));
    EXPECT_EQ(decode("a\x1bO" + digits + "Pb"), (std::vector{ch('a'), ch('b')}));
    const std::string text(5000, 'z');
    EXPECT_EQ(decode("a\x1b]0;" + text +
                     "\x07"
                     "b"),
              (std::vector{ch('a'), ch('b')}));
    EXPECT_EQ(decode("a\x1b]0;" + text + "\x1b\\b"), (std::vector{ch('a'), ch('b')}));
    EXPECT_EQ(decode("a\x1b]0;" + text + "\x1b[Cb"), (std::vector{ch('a'), ext(77), ch('b')}));
    EXPECT_EQ(decode(bytewise("a\x1b]0;" + text.substr(0, 100) + "\x1b\\b", 1)), (std::vector{ch('a'), ch('b')}));
    // The ESC that may end it falls exactly on the limit.
    for (std::size_t n = 55; n < 70; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(decode("\x1b]" + std::string(n, 'z') + "\x1b\\b"), std::vector{ch('b')});
        EXPECT_EQ(decode("\x1b]" + std::string(n, 'z') + "\x1b[Db"), (std::vector{ext(75), ch('b')}));
        EXPECT_EQ(decode("\x1b[" + std::string(n, '1') + "\x03"), std::vector{ch(3)});
    }
    // A skipped sequence that stops coming times out like any other.
    input_decoder d;
    d.feed("\x1b[" + digits, 0);
    EXPECT_EQ(*d.deadline(), 30u);
    d.advance(30);
    EXPECT_FALSE(d.deadline().has_value());
    d.feed("A", 31);
    EXPECT_EQ(drain(d), std::vector{ch('A')});
}

TEST(InputDecoder, SgrMouse) {
    EXPECT_EQ(decode("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;6M\x1b[<0;12;6m\x1b[<35;13;6M"),
              (std::vector{mouse(9, 4, 1), mouse(10, 4, 1), mouse(11, 5, 1), mouse(11, 5, 0), mouse(12, 5, 0)}));
    // Right is bit 1 and middle bit 2, though they are buttons 2 and 1 in the report.
    EXPECT_EQ(decode("\x1b[<2;1;1M\x1b[<2;1;1m"), (std::vector{mouse(0, 0, 2), mouse(0, 0, 0)}));
    EXPECT_EQ(decode("\x1b[<1;1;1M\x1b[<1;1;1m"), (std::vector{mouse(0, 0, 4), mouse(0, 0, 0)}));
    // Two held at once, let go one by one.
    EXPECT_EQ(decode("\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<34;2;1M\x1b[<0;2;1m\x1b[<2;2;1m"),
              (std::vector{mouse(0, 0, 1), mouse(0, 0, 3), mouse(1, 0, 3), mouse(1, 0, 2), mouse(1, 0, 0)}));
    // Motion with a button held that was never seen pressed: it is held.
    EXPECT_EQ(decode("\x1b[<33;4;4M"), std::vector{mouse(3, 3, 4)});
    // Modifier bits (shift 4, meta 8, ctrl 16) do not change the button.
    EXPECT_EQ(decode("\x1b[<4;1;1M\x1b[<24;1;1m\x1b[<18;1;1M\x1b[<50;2;1M"),
              (std::vector{mouse(0, 0, 1), mouse(0, 0, 0), mouse(0, 0, 2), mouse(1, 0, 2)}));
    // Corners.
    EXPECT_EQ(decode("\x1b[<0;1;1M"), std::vector{mouse(0, 0, 1)});
    EXPECT_EQ(decode("\x1b[<0;80;25M"), std::vector{mouse(79, 24, 1)});
}

TEST(InputDecoder, ReleaseWithoutPressIsAllButtonsUp) {
    EXPECT_EQ(decode("\x1b[<0;3;3m"), std::vector{mouse(2, 2, 0)});
    // Right held, a release of left nobody pressed: all up.
    EXPECT_EQ(decode("\x1b[<2;3;3M\x1b[<0;3;3m"), (std::vector{mouse(2, 2, 2), mouse(2, 2, 0)}));
    EXPECT_EQ(decode(x10(3, 3, 3)), std::vector{mouse(2, 2, 0)});
}

TEST(InputDecoder, HugeAndZeroCoordinatesAreClamped) {
    EXPECT_EQ(decode("\x1b[<0;0;0M"), std::vector{mouse(0, 0, 1)});
    EXPECT_EQ(decode("\x1b[<0;;M"), std::vector{mouse(0, 0, 1)});
    EXPECT_EQ(decode("\x1b[<0;81;26M"), std::vector{mouse(79, 24, 1)});
    EXPECT_EQ(decode("\x1b[<0;300;200m"), std::vector{mouse(79, 24, 0)});
    EXPECT_EQ(decode("\x1b[<0;99999999999999999999;4294967297M"), std::vector{mouse(79, 24, 1)});
    EXPECT_EQ(decode("\x1b[<0;2147483648;2147483647M"), std::vector{mouse(79, 24, 1)});
    EXPECT_EQ(decode(x10(0, 0, 0)), std::vector{mouse(0, 0, 1)});
    EXPECT_EQ(decode(x10(0, 223, 223)), std::vector{mouse(79, 24, 1)});
    EXPECT_EQ(decode("\x1b[M \x01\x02"), std::vector{mouse(0, 0, 1)});  // below the offset
    // A button number no terminal sends is ignored, not taken apart.
    EXPECT_EQ(decode("\x1b[<99999999;1;1M"), std::vector<input_event>{});
    EXPECT_EQ(decode("\x1b[<256;1;1M"), std::vector<input_event>{});
}

TEST(InputDecoder, X10Mouse) {
    EXPECT_EQ(decode(x10(0, 10, 5) + x10(32, 11, 5) + x10(3, 11, 5)),
              (std::vector{mouse(9, 4, 1), mouse(10, 4, 1), mouse(10, 4, 0)}));
    EXPECT_EQ(decode(x10(2, 1, 1) + x10(1, 2, 2) + x10(3, 2, 2)),
              (std::vector{mouse(0, 0, 2), mouse(1, 1, 6), mouse(1, 1, 0)}));
    EXPECT_EQ(decode(x10(35, 40, 12)), std::vector{mouse(39, 11, 0)});  // motion, nothing held
    EXPECT_EQ(decode(x10(0, 80, 25)), std::vector{mouse(79, 24, 1)});
    // Coordinates past 95 come as bytes of 128 and more: not UTF-8.
    EXPECT_EQ(decode(x10(0, 150, 100)), std::vector{mouse(79, 24, 1)});
    EXPECT_EQ(decode(bytewise(x10(0, 10, 5), 5)), std::vector{mouse(9, 4, 1)});
    // Its coordinate bytes may be anything, ESC included.
    EXPECT_EQ(decode(x10(0, 0x1B - 32, 0x1B - 32) + "a"), (std::vector{mouse(0, 0, 1), ch('a')}));
}

TEST(InputDecoder, WheelIsIgnored) {
    EXPECT_EQ(decode("\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<66;5;5M\x1b[<67;5;5M\x1b[<80;5;5M\x1b[<96;5;5M"),
              std::vector<input_event>{});
    EXPECT_EQ(decode(x10(64, 5, 5) + x10(65, 5, 5)), std::vector<input_event>{});
    // Extra buttons (8 and up) likewise.
    EXPECT_EQ(decode("\x1b[<128;5;5M\x1b[<129;5;5m"), std::vector<input_event>{});
    // The wheel changes nothing held.
    EXPECT_EQ(decode("\x1b[<0;1;1M\x1b[<64;1;1M\x1b[<65;2;2M\x1b[<32;3;3M"),
              (std::vector{mouse(0, 0, 1), mouse(2, 2, 1)}));
}

TEST(InputDecoder, InvalidUtf8IsDropped) {
    for (const std::string s :
         {"\xff", "\xfe", "\x80", "\xbf", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
          "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\x80\x80\x80\x80\x80\x80", "\xc3\xa9\xa9"}) {
        SCOPED_TRACE(printable(s));
        const std::vector<input_event> got = decode("a" + s + "b");
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.front(), ch('a'));
        EXPECT_EQ(got.back(), ch('b'));
        for (std::size_t i = 1; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], ch(130));  // only the valid é
    }
    // Resynchronised on the next byte that can start something.
    EXPECT_EQ(decode("\xe2(\xa1"), std::vector{ch('(')});
    EXPECT_EQ(decode("\xc3\x1b[A"), std::vector{ext(72)});
    EXPECT_EQ(decode("\xe2\x96\xc3\xa9"), std::vector{ch(130)});
    // A character cut short by the time-out is dropped; its tail, coming later, too.
    EXPECT_EQ(decode({{"\xc3", 0}, {"\xa9", 30}}), std::vector<input_event>{});
    EXPECT_EQ(decode({{"\xc3", 0}, {"\xa9", 29}}), std::vector{ch(130)});
}

TEST(InputDecoder, CharactersWithoutACodePage437CodeAreDropped) {
    EXPECT_EQ(decode("a\xe2\x82\xac"
                     "b"),
              (std::vector{ch('a'), ch('b')}));  // €
    EXPECT_EQ(decode("a\xf0\x9f\x98\x80"
                     "b"),
              (std::vector{ch('a'), ch('b')}));  // 😀
    EXPECT_EQ(decode("a\xe2\x98\xba"
                     "b"),
              (std::vector{ch('a'), ch('b')}));                                        // ☺ is code 1's glyph
    EXPECT_EQ(decode("\xc3\xa9t\xc3\xa9"), (std::vector{ch(130), ch('t'), ch(130)}));  // été
}

TEST(InputDecoder, EventsKeepTheirOrder) {
    EXPECT_EQ(decode("a\x1b[Ab\x1b[<0;1;1Mc\r\x1b[<0;1;1m\xc3\xa9\x1b[6~\t"),
              (std::vector{ch('a'), ext(72), ch('b'), mouse(0, 0, 1), ch('c'), ch(13), mouse(0, 0, 0), ch(130), ext(81),
                           ch(9)}));
    std::string many;
    std::vector<input_event> expected;
    for (int i = 0; i < 1000; ++i) {
        many += i % 2 ? "\x1b[B" : "j";
        expected.push_back(i % 2 ? ext(80) : ch('j'));
    }
    EXPECT_EQ(decode(many), expected);
    EXPECT_EQ(decode(bytewise(many, 0)), expected);
}

TEST(InputDecoder, TerminfoStringsComeFirst) {
    const std::vector<key_string> terminfo = {
        {"\x1bOw", {true, 71}},     // ka1: the keypad's 7 as Home, not '7'
        {"\x1b[Z", {true, 15}},     // kcbt: Shift-Tab
        {"\x1b[1;2P", {true, 84}},  // kf13: Shift-F1
        {"\x1b[3~", {true, 83}},    // kdch1: the same as the built-in form
        {"\x1b[M", {true, 1}},      // kmous: ignored, X10 reports stay mouse reports
        {"\x1b", {true, 2}},        // ignored
        {"", {true, 2}},            // ignored
        {"\x1b[[2", {true, 90}},    // an odd one longer than a built-in form's start
    };
    EXPECT_EQ(decode("\x1bOw", terminfo), std::vector{ext(71)});
    EXPECT_EQ(decode("\x1bOx", terminfo), std::vector{ch('8')});
    EXPECT_EQ(decode("\x1b[Z", terminfo), std::vector{ext(15)});
    EXPECT_EQ(decode("\x1b[1;2P\x1b[1;5P", terminfo), (std::vector{ext(84), ext(94)}));
    EXPECT_EQ(decode("\x1b[3~", terminfo), std::vector{ext(83)});
    EXPECT_EQ(decode(x10(0, 1, 1), terminfo), std::vector{mouse(0, 0, 1)});
    EXPECT_EQ(decode("\x1b[[2\x1b[[A", terminfo), (std::vector{ext(90), ext(59)}));
    EXPECT_EQ(decode(bytewise("\x1b[[2\x1b[[A\x1b[1;2P", 10), terminfo), (std::vector{ext(90), ext(59), ext(84)}));
    // Escape still times out alone.
    EXPECT_EQ(decode("\x1b", terminfo), std::vector{escape});
    EXPECT_EQ(decode("\x1b\x1b", terminfo), (std::vector{escape, escape}));
}

TEST(InputDecoder, TerminfoStringThatCouldGrowWaits) {
    const std::vector<key_string> terminfo = {
        {"\x1bOA", {true, 72}}, {"\x1bOAB", {true, 99}}, {"q", {false, 1}}, {"qq", {false, 2}}};
    input_decoder d(terminfo);
    d.feed("\x1bOA", 0);
    EXPECT_TRUE(drain(d).empty());
    EXPECT_EQ(*d.deadline(), 30u);
    d.advance(30);
    EXPECT_EQ(drain(d), std::vector{ext(72)});
    d.feed("\x1bOAB", 40);
    EXPECT_EQ(drain(d), std::vector{ext(99)});
    d.feed("\x1bOAx", 50);
    EXPECT_EQ(drain(d), (std::vector{ext(72), ch('x')}));
    d.feed("qqq", 60);
    EXPECT_EQ(drain(d), std::vector{ch(2)});
    d.advance(90);
    EXPECT_EQ(drain(d), std::vector{ch(1)});
}

}  // namespace
}  // namespace platform::terminal
