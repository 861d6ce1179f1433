// The console's key records as the PC keys DOS character input gives: named keys by their virtual-key
// code with the shared table of modified codes, Alt keys by their place, characters in code page 437,
// and the records that give nothing.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

namespace platform::windows {
namespace {

using host::pc_key;
namespace held = control_state;

// The left-hand keys stand for Ctrl and Alt in most rows; right_ctrl and right_alt are written out
// where a row is about that side. These bits are or-ed together into the record's last field.
constexpr std::uint32_t ctrl = held::left_ctrl, alt = held::left_alt, shift = held::shift;
// Set only in the Down row, which must still give the plain arrow's 80.
constexpr std::uint32_t enhanced = 0x0100, num_lock = 0x0020;  // bits the translation must not mind

// A record holds the key-down flag, virtual-key code, character and held keys. Extended true marks
// a code DOS hands over after a zero byte; false marks the character itself. Left Alt outranks the
// character, so Alt+A gives 30 though the record carries 'a'; with Ctrl held as well the character
// wins, so AltGr+Q gives '@', while Ctrl+Alt+Home, having no character, takes the Alt code 151.
// The Alt digits run from 120 for 1 to 129 for 0, because 0 sits last in the row.
TEST(ConsoleKeys, RecordsAsPcKeys) {
    // clang-format off
    const struct { const char* what; key_record record; bool extended; int code; } table[] = {
        {"Down",             {true, 0x28, 0, enhanced | num_lock},   true,  80},
        {"Up",               {true, 0x26, 0, 0},                     true,  72},
        {"Shift+Up",         {true, 0x26, 0, shift},                 true,  72},
        {"Ctrl+Down",        {true, 0x28, 0, held::right_ctrl},      true, 145},
        {"Alt+Up",           {true, 0x26, 0, alt},                   true, 152},
        {"Ctrl+Alt+Home",    {true, 0x24, 0, ctrl | alt},            true, 151},
        {"F1",               {true, 0x70, 0, 0},                     true,  59},
        {"Shift+F1",         {true, 0x70, 0, shift},                 true,  84},
        {"F10",              {true, 0x79, 0, 0},                     true,  68},
        {"Ctrl+F12",         {true, 0x7B, 0, ctrl},                  true, 138},
        {"Escape",           {true, 0x1B, 27, 0},                    false, 27},
        {"Escape, no char",  {true, 0x1B, 0, 0},                     false, 27},
        {"a",                {true, 0x41, u'a', 0},                  false, 'a'},
        {"Enter",            {true, 0x0D, 13, 0},                    false, 13},
        {"Ctrl+C",           {true, 0x43, 3, ctrl},                  false, 3},
        {"Ctrl+2",           {true, 0x32, 0, ctrl},                  true,   3},
        {"e acute",          {true, 0x45, u'\u00E9', 0},             false, 0x82},
        {"AltGr+Q is @",     {true, 0x51, u'@', held::right_alt | ctrl}, false, '@'},
        {"Alt+A",            {true, 0x41, u'a', alt},                true,  30},
        {"Alt+Shift+M",      {true, 0x4D, u'M', alt | shift},        true,  50},
        {"Alt+1",            {true, 0x31, u'1', alt},                true, 120},
        {"Alt+0",            {true, 0x30, u'0', alt},                true, 129},
        {"Alt+-",            {true, 0xBD, u'-', alt},                true, 130},
        {"Alt+=",            {true, 0xBB, u'=', alt},                true, 131},
        {"Alt+;",            {true, 0xBA, u';', alt},                true,  39},
        {"Alt+'",            {true, 0xDE, u'\'', alt},               true,  40},
        {"Alt+\\",           {true, 0xDC, u'\\', alt},               true,  43},
        {"Alt+/",            {true, 0xBF, u'/', alt},                true,  53},
        {"Alt+Enter",        {true, 0x0D, 13, alt},                  true,  28},
        {"Alt+Backspace",    {true, 0x08, 8, alt},                   true,  14},
        {"Alt+Space",        {true, 0x20, u' ', alt},                false, ' '},
    };
    // clang-format on
    for (const auto& row : table) {
        const std::optional<pc_key> key = pc_key_of(row.record);
        // Must be an ASSERT: the next line dereferences the optional, which is undefined when it
        // is empty. A failure here ends the test, leaving the later rows unchecked.
        ASSERT_TRUE(key.has_value()) << row.what;
        // Flag and code are compared together, since Ctrl+C and Ctrl+2 both give 3 and differ only
        // in the flag. The codes run from 3 to 152, so the cast to a byte loses nothing. The outer
        // parentheses keep the macro from splitting its argument at the comma inside the braces.
        EXPECT_EQ(*key, (pc_key{row.extended, static_cast<std::uint8_t>(row.code)})) << row.what;
    }
}

// Some rows sit one step from a record that does give a key: the key-up has the virtual-key code
// of Down, and Alt+Escape carries 27 just as plain Escape does. The euro sign is sent with Ctrl
// and Alt so that its character is looked up, and code page 437 has no place for it; a surrogate
// half is no character by itself. Nothing is dereferenced here, so EXPECT lets the remaining rows
// run after a failure.
TEST(ConsoleKeys, RecordsThatGiveNoKey) {
    // clang-format off
    const struct { const char* what; key_record record; } table[] = {
        {"a key-up",         {false, 0x28, 0, 0}},
        {"Shift alone",      {true, 0x10, 0, shift}},
        {"Ctrl alone",       {true, 0x11, 0, ctrl}},
        {"right Alt alone",  {true, 0xA5, 0, held::right_alt}},
        {"Caps Lock",        {true, 0x14, 0, 0}},
        {"Windows key",      {true, 0x5B, 0, 0}},
        {"Alt+Escape",       {true, 0x1B, 27, alt}},
        {"Pause",            {true, 0x13, 0, 0}},
        {"a character past code page 437", {true, 0x45, u'\u20AC', ctrl | alt}},
        {"a surrogate half", {true, 0x00, u'\xD83D', 0}},
    };
    // clang-format on
    for (const auto& row : table) EXPECT_FALSE(pc_key_of(row.record).has_value()) << row.what;
}

}  // namespace
}  // namespace platform::windows
